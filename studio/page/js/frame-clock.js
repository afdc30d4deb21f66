// One clock for everything on the page that moves by itself while the audio
// plays (the status and meters, the analyser): 20 animation frames a
// second, each calling every client in turn. Each frame the page asks for
// costs the renderer and the compositor a frame's work whatever it changes,
// so that clients sharing frames halves what two loops of their own cost.
// With no client left, no frame is asked for.

const frameMilliseconds = 1000 / 20;

const clients = new Set();
let scheduled = false;
let last = -Infinity;

function schedule() {
  if (scheduled || clients.size === 0) return;
  scheduled = true;
  // The timer ends a little before the frame wanted; the frame waits for the display.
  const wait = Math.max(0, last + frameMilliseconds - performance.now() - 10);
  setTimeout(() => requestAnimationFrame(tick), wait);
}

function tick(now) {
  scheduled = false;
  // Not the frame's own time stamp, which may lie most of a frame back.
  last = performance.now();
  for (const client of [...clients]) client(now);
  schedule();
}

// Calls client(now) in each frame until stopFrames(client).
export function everyFrame(client) {
  clients.add(client);
  schedule();
}

export function stopFrames(client) {
  clients.delete(client);
}
