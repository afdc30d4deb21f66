// The AudioWorklet processor: the plug-in's effect, instantiated once from
// the compiled module the page hands over, playing the loaded audio through
// it. Each render quantum is one Execute on views into the module's memory
// (two at the loop point, so that every block starts where the audio is);
// automation is sent before each block at the block's first frame, as
// `quorbel render --automate` sends it. process() allocates nothing and
// posts nothing: position and levels go to the page through shared memory.

import { Message, processorName, statusLayout } from './messages.js';
import { QuorbelModule } from './quorbel-module.js';

const statusEveryFrames = 1600; // about 30 times a second at 48 kHz

class QuorbelProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { module, block, status } = options.processorOptions;
    this.status = new Float64Array(status);
    this.quorbel = QuorbelModule.instantiate(module);
    this.effect = this.quorbel.createEffect(sampleRate, block);
    this.levelsAddress = this.quorbel.exports.malloc(16);
    this.dryAddress = this.quorbel.exports.malloc(2 * 4 * 128);
    this.refreshViews();
    this.left = new Float32Array(0);
    this.right = new Float32Array(0);
    this.frame = 0;
    this.playing = false;
    this.loop = true;
    this.bypass = false;
    this.peaks = new Float32Array(4);
    this.sinceStatus = 0;
    this.port.onmessage = (event) => this.receive(event.data);
    this.port.postMessage({ type: Message.Ready });
  }

  refreshViews() {
    this.effect.refreshViews();
    const buffer = this.quorbel.memory.buffer;
    if (this.viewBuffer === buffer) return;
    this.viewBuffer = buffer;
    this.levels = new Float32Array(buffer, this.levelsAddress, 4);
    this.dryLeft = new Float32Array(buffer, this.dryAddress, 128);
    this.dryRight = new Float32Array(buffer, this.dryAddress + 4 * 128, 128);
  }

  receive(message) {
    switch (message.type) {
      case Message.Set:
        this.effect.set(message.id, message.value);
        break;
      case Message.Block: {
        const result = this.effect.loadBlock(message.block);
        if (result !== 1) this.port.postMessage({ type: Message.Problem, text: `the plug-in refused the block (${result})` });
        break;
      }
      case Message.Source:
        this.left = message.left;
        this.right = message.right;
        this.frame = 0;
        break;
      case Message.Transport:
        this.playing = message.playing;
        this.loop = message.loop;
        break;
      case Message.Seek:
        this.frame = Math.max(0, Math.min(message.frame, this.left.length));
        break;
      case Message.Bypass:
        this.bypass = message.on;
        break;
      case Message.Automate: {
        const problem = this.effect.automate(message.id, message.times, message.values);
        if (problem !== null) this.port.postMessage({ type: Message.Problem, text: problem });
        break;
      }
      default:
        break;
    }
  }

  // Frames [from, from + count) of the source through the effect into
  // output[offset...].
  runBlock(output, offset, from, count) {
    this.refreshViews();
    const { left, right } = this.effect;
    for (let i = 0; i < count; i++) {
      left[i] = this.left[from + i];
      right[i] = this.right[from + i];
      this.dryLeft[i] = left[i];
      this.dryRight[i] = right[i];
    }
    this.effect.process(count, from);
    this.refreshViews();
    const outLeft = this.bypass ? this.dryLeft : this.effect.left;
    const outRight = this.bypass ? this.dryRight : this.effect.right;
    for (let i = 0; i < count; i++) {
      output[0][offset + i] = outLeft[i];
      output[1][offset + i] = outRight[i];
    }
    this.quorbel.peakLevels(
      this.bypass ? this.dryAddress : this.effect.samplesAddress,
      this.bypass ? this.dryAddress + 4 * 128 : this.effect.samplesAddress + 4 * this.effect.maxFrames,
      count,
      this.levelsAddress,
    );
    for (let c = 0; c < 4; c++) this.peaks[c] = Math.max(this.peaks[c], this.levels[c]);
  }

  process(inputs, outputs) {
    const output = outputs[0];
    const quantum = output[0].length;
    let written = 0;
    if (this.playing && this.left.length > 0) {
      while (written < quantum) {
        if (this.frame >= this.left.length) {
          if (!this.loop) {
            this.playing = false;
            break;
          }
          this.frame = 0;
        }
        const count = Math.min(quantum - written, this.left.length - this.frame);
        this.runBlock(output, written, this.frame, count);
        this.frame += count;
        written += count;
      }
    }
    for (let i = written; i < quantum; i++) {
      output[0][i] = 0;
      output[1][i] = 0;
    }
    this.sinceStatus += quantum;
    if (this.sinceStatus >= statusEveryFrames) {
      this.sinceStatus = 0;
      const status = this.status;
      status[statusLayout.frame] = this.frame;
      status[statusLayout.playing] = this.playing ? 1 : 0;
      for (let c = 0; c < 4; c++) status[statusLayout.levels + c] = this.peaks[c];
      status[statusLayout.updates] += 1;
      this.peaks.fill(0);
    }
    return true;
  }
}

registerProcessor(processorName, QuorbelProcessor);
