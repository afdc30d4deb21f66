// The measuring worker: the module's response measurement, the tool's own
// code, off the page's thread. The page sends one request at a time and
// keeps only the newest while one runs.

import { Message } from './messages.js';
import { QuorbelModule } from './quorbel-module.js';

let quorbel = null;

self.onmessage = (event) => {
  const request = event.data;
  if (request.type !== Message.Measure) return;
  try {
    if (quorbel === null) quorbel = QuorbelModule.instantiate(request.module);
    const curves = quorbel.measureResponse(request.block, request.sampleRate, request.points);
    self.postMessage({ type: Message.Curves, serial: request.serial, ...curves });
  } catch (error) {
    self.postMessage({ type: Message.Problem, serial: request.serial, text: String(error.message || error) });
  }
};
