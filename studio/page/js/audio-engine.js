// Playback: an AudioContext at the audio's own sample rate, and the
// Quorbel processor in its AudioWorklet, handed the compiled module. The
// context is made anew when audio of another rate is loaded, so what plays
// is designed at the rate the offline render and `quorbel render` use.
//
// Every transport command carries a serial that the worklet echoes in the
// shared status; status older than the last command is not taken as the
// worklet's answer to it. Whatever the page changes while the worklet is
// still loading is not lost: when it is ready, it gets the whole state (the
// settings, the automation, the monitor, the source, the transport). A
// stopped engine suspends its context and stops reading the status.

import { Listen, Message, processorName, statusLayout } from './messages.js';
import { everyFrame, stopFrames } from './frame-clock.js';

export class AudioEngine {
  // currentBlock() gives the settings to start a worklet with;
  // onStatus({frame, playing, levels, overs, matchDb, current}), onProblem(text).
  constructor(compiled, currentBlock, onStatus, onProblem) {
    this.compiled = compiled;
    this.currentBlock = currentBlock;
    this.onStatus = onStatus;
    this.onProblem = onProblem;
    this.context = null;
    this.node = null;
    this.ready = false;
    this.source = null;
    this.lanes = new Map();
    this.loop = true;
    this.playing = false;
    this.serial = 0;
    this.monitor = { bypass: false, matched: false, solo: 0, listen: Listen.Stereo, trimDb: 0 };
    this.analysers = null;
    // Shared with the worklet; the page is served cross-origin isolated for it.
    this.statusMemory = new SharedArrayBuffer(8 * statusLayout.length);
    this.status = new Float64Array(this.statusMemory);
    this.seenUpdates = 0;
    this.polling = false;
    this.poll = () => this.readStatus();
  }

  get sampleRate() {
    return this.context ? this.context.sampleRate : null;
  }

  // Reads the status while the context runs, in the page's frames.
  startPolling() {
    if (this.polling) return;
    this.polling = true;
    everyFrame(this.poll);
  }

  readStatus() {
    const status = this.status;
    if (status[statusLayout.updates] === this.seenUpdates) return;
    this.seenUpdates = status[statusLayout.updates];
    this.onStatus({
      frame: status[statusLayout.frame],
      playing: status[statusLayout.playing] === 1,
      levels: [0, 1, 2, 3].map((c) => status[statusLayout.levels + c]),
      overs: status[statusLayout.overs],
      matchDb: status[statusLayout.matchDb],
      // Whether the worklet had taken the last transport command.
      current: status[statusLayout.serial] === this.serial,
    });
  }

  // The rate the next context runs at. An open context at another rate is
  // made anew at once; otherwise the context waits for the first Play, the
  // gesture a browser wants before it makes sound.
  async use(sampleRate) {
    this.wantedRate = sampleRate;
    if (this.context && this.context.sampleRate !== sampleRate) await this.open(sampleRate);
  }

  // A context at `sampleRate` with the processor running the current settings.
  async open(sampleRate) {
    if (this.opening) await this.opening;
    if (this.context && this.context.sampleRate === sampleRate) return;
    if (this.context) await this.close();
    if (this.opening) return this.opening;
    this.opening = this.openContext(sampleRate);
    try {
      await this.opening;
    } finally {
      this.opening = null;
    }
  }

  async openContext(sampleRate) {
    const context = new AudioContext({ sampleRate, latencyHint: 'interactive' });
    this.context = context;
    await context.audioWorklet.addModule(new URL('./worklet.js', import.meta.url));
    const node = new AudioWorkletNode(context, processorName, {
      numberOfInputs: 0,
      numberOfOutputs: 2,
      outputChannelCount: [2, 4],
      processorOptions: { module: this.compiled, block: this.currentBlock(), status: this.statusMemory },
    });
    const ready = new Promise((resolve) => {
      node.port.onmessage = (event) => {
        const message = event.data;
        if (message.type === Message.Ready) resolve();
        else if (message.type === Message.Problem) this.onProblem(message.text);
      };
    });
    node.onprocessorerror = () => this.onProblem('the audio processor stopped with an error');
    node.connect(context.destination, 0);
    this.makeAnalysers(context, node);
    await ready;
    this.node = node;
    this.ready = true;
    // Everything as it is now, whatever changed while the worklet loaded.
    this.post({ type: Message.Block, block: this.currentBlock() });
    for (const [id, lane] of this.lanes) this.post({ type: Message.Automate, id, ...lane });
    this.post({ type: Message.Monitor, serial: this.serial, ...this.monitor });
    if (this.source) this.post({ type: Message.Source, left: this.source.left, right: this.source.right });
    if (this.startFrame) this.post({ type: Message.Seek, serial: this.serial, frame: this.startFrame });
    this.post({ type: Message.Transport, serial: this.serial, playing: this.playing, loop: this.loop });
    // A context made for audio of another rate while stopped waits for Play.
    if (!this.playing) await context.suspend();
  }

  // Four analysers on the worklet's second output: mid and side after the
  // effect, then before it. Smoothing is the page's own, per octave band.
  makeAnalysers(context, node) {
    const splitter = context.createChannelSplitter(4);
    node.connect(splitter, 1);
    this.analysers = [0, 1, 2, 3].map((channel) => {
      const analyser = context.createAnalyser();
      analyser.fftSize = 8192;
      analyser.smoothingTimeConstant = 0;
      analyser.minDecibels = -140;
      analyser.maxDecibels = 20;
      splitter.connect(analyser, channel);
      return analyser;
    });
  }

  async close() {
    const context = this.context;
    this.node = null;
    this.ready = false;
    this.analysers = null;
    this.context = null;
    await context.close();
  }

  post(message, transfer = []) {
    if (this.ready) this.node.port.postMessage(message, transfer);
  }

  // The source is shared with the worklet, not copied: Float32Arrays over
  // SharedArrayBuffers.
  setSource(left, right) {
    this.source = { left, right };
    this.startFrame = 0;
    this.post({ type: Message.Source, left, right });
  }

  transport(playing) {
    this.serial += 1;
    this.playing = playing;
    this.post({ type: Message.Transport, serial: this.serial, playing, loop: this.loop });
  }

  async play() {
    this.transport(true);
    if (!this.context || this.context.sampleRate !== this.wantedRate) await this.open(this.wantedRate);
    // Stopped while the worklet loaded.
    if (!this.playing) return;
    await this.context.resume();
    this.startPolling();
  }

  // Stops, goes back to the start and suspends the context.
  async stop() {
    this.transport(false);
    this.serial += 1;
    this.post({ type: Message.Seek, serial: this.serial, frame: 0 });
    this.startFrame = 0;
    this.readStatus();
    this.polling = false;
    stopFrames(this.poll);
    if (this.context && this.context.state === 'running') await this.context.suspend();
  }

  setLoop(loop) {
    this.loop = loop;
    this.transport(this.playing);
  }

  setMonitor(changes) {
    Object.assign(this.monitor, changes);
    this.post({ type: Message.Monitor, serial: this.serial, ...this.monitor });
  }

  seek(frame) {
    this.serial += 1;
    this.post({ type: Message.Seek, serial: this.serial, frame });
    this.startFrame = frame;
  }

  set(id, value) {
    this.post({ type: Message.Set, id, value });
  }

  loadBlock(block) {
    this.post({ type: Message.Block, block });
  }

  automate(id, times, values) {
    if (times.length === 0) this.lanes.delete(id);
    else this.lanes.set(id, { times, values });
    this.post({ type: Message.Automate, id, times, values });
  }
}
