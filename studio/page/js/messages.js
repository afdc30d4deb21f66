// Every message between the page, its AudioWorklet and its measuring
// worker: small named records, listed here and nowhere else.
//
// Page -> worklet (node.port):
//   {type: Message.Set, id, value}            SetParam(id, value) on the live effect
//   {type: Message.Block, block}              SetParamsBlock with a 76-byte block
//   {type: Message.Source, left, right}       the audio to play, Float32Arrays over SharedArrayBuffers
//   {type: Message.Transport, serial, playing, loop}  start or stop, and whether the end wraps to the start
//   {type: Message.Seek, serial, frame}       the frame to play next
//   {type: Message.Monitor, serial, bypass, matched, solo, listen, trimDb}
//                                             what is heard: dry (matched or not), the solo of a band
//                                             (0 none, 1 to 4), mid or side only, the trim; the effect
//                                             itself keeps running on the settings alone
//   {type: Message.Automate, id, times, values}  breakpoints of one setting; none removes them
// Worklet -> page:
//   {type: Message.Ready}                     the module is instantiated and the effect made
//   {type: Message.Problem, text}             a refused request, for the status line
// Worklet -> page, without messages: the play position, the serial of the
// last transport command it took, peak levels, overs and the loudness match
// sit in a SharedArrayBuffer the page hands over at the start
// (statusLayout), which the worklet writes about 30 times a second while it
// plays and the page reads per frame. The page trusts the playing flag only
// when the serial is its own last command's: a status written before the
// worklet saw a command says nothing about it.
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
  Monitor: 'monitor',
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
  serial: 7, // the serial of the last transport command taken
  overs: 8, // samples past full scale since the last write
  matchDb: 9, // the effect's output less its input, in dB, over the last seconds
  length: 10,
});

// Listening modes.
export const Listen = Object.freeze({ Stereo: 0, Mid: 1, Side: 2 });
