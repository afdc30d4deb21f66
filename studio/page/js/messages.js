// Every message between the page, its AudioWorklet and its measuring
// worker: small named records, listed here and nowhere else.
//
// Page -> worklet (node.port):
//   {type: Message.Set, id, value}            SetParam(id, value) on the live effect
//   {type: Message.Block, block}              SetParamsBlock with a 76-byte block
//   {type: Message.Source, left, right}       the audio to play, Float32Arrays, transferred
//   {type: Message.Transport, playing, loop}  start or stop, and whether the end wraps to the start
//   {type: Message.Seek, frame}               the frame to play next
//   {type: Message.Bypass, on}                dry signal out (the effect keeps running, for A/B)
//   {type: Message.Automate, id, times, values}  breakpoints of one setting; none removes them
// Worklet -> page:
//   {type: Message.Ready}                     the module is instantiated and the effect made
//   {type: Message.Problem, text}             a refused request, for the status line
// Worklet -> page, without messages: the play position and peak levels sit in
// a SharedArrayBuffer the page hands over at the start (statusLayout), which
// the worklet writes about 30 times a second and the page reads per frame.
// Page -> measuring worker:
//   {type: Message.Measure, module, block, sampleRate, points, serial}
// Measuring worker -> page:
//   {type: Message.Curves, serial, frequencyHz, midDb, sideDb} or {type: Message.Problem, serial, text}

export const Message = Object.freeze({
  Set: 'set',
  Block: 'block',
  Source: 'source',
  Transport: 'transport',
  Seek: 'seek',
  Bypass: 'bypass',
  Automate: 'automate',
  Ready: 'ready',
  Problem: 'problem',
  Measure: 'measure',
  Curves: 'curves',
});

export const processorName = 'quorbel-processor';

// The shared status: Float64 slots.
export const statusLayout = Object.freeze({
  frame: 0, // the frame to play next
  playing: 1, // 1 while playing
  levels: 2, // four peaks from here: left, right, mid, side
  updates: 6, // counts the worklet's writes
  length: 7,
});
