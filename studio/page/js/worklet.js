// The AudioWorklet processor: the plug-in's effect, instantiated once from
// the compiled module the page hands over, playing the loaded audio through
// it. Each render quantum is one Execute on views into the module's memory
// (two at the loop point, so that every block starts where the audio is);
// automation is sent before each block at the block's first frame, as
// `quorbel render --automate` sends it. What is heard is made from the
// effect's output by the module's monitor (bypass, solo, mid or side only,
// trim, each change a crossfade); a band's solo is the effect's output less
// that of a second effect with the same settings but that band off. There is
// one such effect per band, made at the start and always running, so that a
// solo starts from a filter memory as warm as the effect's own and a solo
// can move from band to band in one crossfade. process() allocates nothing
// and posts nothing: position, levels and the serial of the last transport
// command go to the page through shared memory.
//
// Outputs: 0, the heard stereo; 1, four channels for the analyser: mid and
// side after the effect, then before it.

import { Listen, Message, processorName, statusLayout } from './messages.js';
import { QuorbelModule } from './quorbel-module.js';

const statusEverySeconds = 1 / 30;

class QuorbelProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { module, block, status } = options.processorOptions;
    this.status = new Float64Array(status);
    this.quorbel = QuorbelModule.instantiate(module);
    this.block = block;
    this.effect = this.quorbel.createEffect(sampleRate, block);
    this.monitor = this.quorbel.createMonitor(sampleRate);
    // Per band: the effect without it, and the id of its Enabled setting.
    this.soloEnabledIds = Array.from({ length: this.quorbel.bandCount }, (_, band) => band).map((band) => this.quorbel.paramOf(band, 'Enabled').id);
    this.soloEffects = this.soloEnabledIds.map((id) => this.quorbel.createEffect(sampleRate, this.quorbel.store(block, id, 0)));
    this.levelsAddress = this.quorbel.exports.malloc(16 + 8);
    this.refreshViews();
    this.left = new Float32Array(0);
    this.right = new Float32Array(0);
    this.frame = 0;
    this.playing = false;
    this.loop = true;
    this.serial = 0;
    this.sinceStatus = 0;
    this.statusEvery = Math.round(sampleRate * statusEverySeconds);
    this.monitorSettings = { bypass: false, matched: false, solo: 0, listen: Listen.Stereo, trimDb: 0 };
    this.port.onmessage = (event) => this.receive(event.data);
    // A state to start from, as the messages would set it: {left, right,
    // monitor, loop}; it starts playing. For an offline context, whose
    // rendering would not wait for messages.
    const initial = options.processorOptions.initial;
    if (initial) {
      this.receive({ type: Message.Source, left: initial.left, right: initial.right });
      if (initial.monitor) this.receive({ type: Message.Monitor, serial: 0, ...initial.monitor });
      this.receive({ type: Message.Transport, serial: 0, playing: true, loop: initial.loop ?? false });
    }
    this.port.postMessage({ type: Message.Ready });
  }

  refreshViews() {
    this.effect.refreshViews();
    for (const solo of this.soloEffects) solo.refreshViews();
    this.monitor.refreshViews();
    const buffer = this.quorbel.memory.buffer;
    if (this.viewBuffer === buffer) return;
    this.viewBuffer = buffer;
    this.levels = new Float32Array(buffer, this.levelsAddress, 4);
    this.overs = new Float64Array(buffer, this.levelsAddress + 16, 1);
  }

  problem(text) {
    this.port.postMessage({ type: Message.Problem, text });
  }

  receive(message) {
    switch (message.type) {
      case Message.Set:
        this.block = this.quorbel.store(this.block, message.id, message.value);
        this.effect.set(message.id, message.value);
        this.soloEffects.forEach((solo, b) => {
          if (message.id !== this.soloEnabledIds[b]) solo.set(message.id, message.value);
        });
        break;
      case Message.Block: {
        this.block = message.block;
        const result = this.effect.loadBlock(message.block);
        if (result !== 1) this.problem(`the plug-in refused the block (${result})`);
        this.soloEffects.forEach((solo, b) => solo.loadBlock(this.quorbel.store(message.block, this.soloEnabledIds[b], 0)));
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
        this.serial = message.serial;
        this.writeStatus();
        break;
      case Message.Seek:
        this.frame = Math.max(0, Math.min(message.frame, this.left.length));
        this.serial = message.serial;
        this.writeStatus();
        break;
      case Message.Monitor:
        this.monitorSettings = message;
        this.quorbel.setMonitor(this.monitor, message);
        // Says that the monitor took it (a test waits for this).
        this.writeStatus();
        break;
      case Message.Automate: {
        const problem = this.effect.automate(message.id, message.times, message.values);
        if (problem !== null) this.problem(problem);
        this.soloEffects.forEach((solo, b) => {
          if (message.id !== this.soloEnabledIds[b]) solo.automate(message.id, message.times, message.values);
        });
        break;
      }
      default:
        break;
    }
  }

  // Frames [from, from + count) of the source through the effect, and what
  // is heard of it into output[offset...].
  runBlock(output, analysis, offset, from, count) {
    this.refreshViews();
    const left = this.effect.left;
    const right = this.effect.right;
    const dry = this.monitor.dry;
    const dryRight = this.monitor.dryRight;
    for (let i = 0; i < count; i++) {
      left[i] = this.left[from + i];
      right[i] = this.right[from + i];
      dry[i] = left[i];
      dryRight[i] = right[i];
    }
    for (let b = 0; b < this.soloEffects.length; b++) {
      const solo = this.soloEffects[b];
      for (let i = 0; i < count; i++) {
        solo.left[i] = left[i];
        solo.right[i] = right[i];
      }
      solo.process(count, from);
      this.refreshViews();
      const alternative = this.monitor.alternatives[b][0];
      const alternativeRight = this.monitor.alternatives[b][1];
      for (let i = 0; i < count; i++) {
        alternative[i] = solo.left[i];
        alternativeRight[i] = solo.right[i];
      }
    }
    this.effect.process(count, from);
    this.refreshViews();
    // In place: the heard signal replaces the effect's output in its buffer.
    this.monitor.process(this.effect, count);
    this.refreshViews();
    const heardLeft = this.effect.left;
    const heardRight = this.effect.right;
    for (let i = 0; i < count; i++) {
      output[0][offset + i] = heardLeft[i];
      output[1][offset + i] = heardRight[i];
    }
    if (analysis && analysis.length === 4) {
      const channels = this.monitor.analysis;
      for (let c = 0; c < 4; c++) {
        const from = channels[c];
        const to = analysis[c];
        for (let i = 0; i < count; i++) to[offset + i] = from[i];
      }
    }
  }

  writeStatus() {
    const status = this.status;
    this.quorbel.takeMonitorLevels(this.monitor, this.levelsAddress);
    this.refreshViews();
    status[statusLayout.frame] = this.frame;
    status[statusLayout.playing] = this.playing ? 1 : 0;
    for (let c = 0; c < 4; c++) status[statusLayout.levels + c] = this.levels[c];
    status[statusLayout.overs] = this.overs[0];
    status[statusLayout.matchDb] = this.quorbel.monitorMatchDb(this.monitor);
    status[statusLayout.serial] = this.serial;
    status[statusLayout.updates] += 1;
  }

  process(inputs, outputs) {
    const output = outputs[0];
    const analysis = outputs[1];
    const quantum = output[0].length;
    let written = 0;
    const wasPlaying = this.playing;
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
        this.runBlock(output, analysis, written, this.frame, count);
        this.frame += count;
        written += count;
      }
    }
    for (let i = written; i < quantum; i++) {
      output[0][i] = 0;
      output[1][i] = 0;
      if (analysis) for (let c = 0; c < analysis.length; c++) analysis[c][i] = 0;
    }
    this.sinceStatus += quantum;
    if (this.sinceStatus >= this.statusEvery || wasPlaying !== this.playing) {
      this.sinceStatus = 0;
      this.writeStatus();
    }
    return true;
  }
}

registerProcessor(processorName, QuorbelProcessor);
