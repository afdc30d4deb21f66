// Playback: an AudioContext at the audio's own sample rate, and the
// Quorbel processor in its AudioWorklet, handed the compiled module. The
// context is made anew when audio of another rate is loaded, so what plays
// is designed at the rate the offline render and `quorbel render` use.

import { Message, processorName, statusLayout } from './messages.js';

export class AudioEngine {
  // onStatus({frame, playing, levels}), onProblem(text).
  constructor(compiled, onStatus, onProblem) {
    this.compiled = compiled;
    this.onStatus = onStatus;
    this.onProblem = onProblem;
    this.context = null;
    this.node = null;
    this.source = null;
    this.lanes = new Map();
    this.loop = true;
    this.bypass = false;
    // Shared with the worklet; the page is served cross-origin isolated for it.
    this.statusMemory = new SharedArrayBuffer(8 * statusLayout.length);
    this.status = new Float64Array(this.statusMemory);
    this.seenUpdates = 0;
    const poll = () => {
      if (this.status[statusLayout.updates] !== this.seenUpdates) {
        this.seenUpdates = this.status[statusLayout.updates];
        this.onStatus({
          frame: this.status[statusLayout.frame],
          playing: this.status[statusLayout.playing] === 1,
          levels: [0, 1, 2, 3].map((c) => this.status[statusLayout.levels + c]),
        });
      }
      requestAnimationFrame(poll);
    };
    requestAnimationFrame(poll);
  }

  get sampleRate() {
    return this.context ? this.context.sampleRate : null;
  }

  // The rate the next context runs at. An open context at another rate is
  // made anew at once; otherwise the context waits for the first Play, the
  // gesture a browser wants before it makes sound.
  async use(sampleRate, block) {
    this.wantedRate = sampleRate;
    if (this.context && this.context.sampleRate !== sampleRate) await this.open(sampleRate, block);
  }

  // A context at `sampleRate` with the processor running the block's settings.
  async open(sampleRate, block) {
    if (this.context && this.context.sampleRate === sampleRate) return;
    if (this.context) await this.context.close();
    this.context = new AudioContext({ sampleRate, latencyHint: 'interactive' });
    await this.context.audioWorklet.addModule(new URL('./worklet.js', import.meta.url));
    this.node = new AudioWorkletNode(this.context, processorName, {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [2],
      processorOptions: { module: this.compiled, block, status: this.statusMemory },
    });
    const ready = new Promise((resolve) => {
      this.node.port.onmessage = (event) => {
        const message = event.data;
        if (message.type === Message.Ready) resolve();
        else if (message.type === Message.Problem) this.onProblem(message.text);
      };
    });
    this.node.onprocessorerror = () => this.onProblem('the audio processor stopped with an error');
    this.node.connect(this.context.destination);
    await ready;
    this.post({ type: Message.Bypass, on: this.bypass });
    if (this.source) this.sendSource();
    for (const [id, lane] of this.lanes) this.post({ type: Message.Automate, id, ...lane });
  }

  post(message, transfer = []) {
    this.node?.port.postMessage(message, transfer);
  }

  setSource(left, right) {
    this.source = { left, right };
    if (this.node) this.sendSource();
  }

  sendSource() {
    // The worklet gets copies; the page keeps the originals for the render.
    const left = this.source.left.slice();
    const right = this.source.right === this.source.left ? left.slice() : this.source.right.slice();
    this.post({ type: Message.Source, left, right }, [left.buffer, right.buffer]);
  }

  async play(block) {
    if (!this.context) await this.open(this.wantedRate, block);
    await this.context.resume();
    this.post({ type: Message.Transport, playing: true, loop: this.loop });
  }

  stop() {
    this.post({ type: Message.Transport, playing: false, loop: this.loop });
    this.post({ type: Message.Seek, frame: 0 });
  }

  setLoop(loop, playing) {
    this.loop = loop;
    this.post({ type: Message.Transport, playing, loop });
  }

  setBypass(on) {
    this.bypass = on;
    this.post({ type: Message.Bypass, on });
  }

  seek(frame) {
    this.post({ type: Message.Seek, frame });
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
