// Quorbel Studio: the page. It holds the settings as the 76-byte block the
// parameter object holds, sends every change to the worklet's live effect
// as the engine would (SetParam, or SetParamsBlock for a whole preset), and
// asks the measuring worker for the curves of each new block.

import { AudioEngine } from './audio-engine.js';
import { decodeFile, demoAudio } from './audio-files.js';
import { AutomationEditor } from './automation.js';
import { BandPanels } from './band-panels.js';
import { CurveView } from './curve-view.js';
import { chosenFile, download } from './downloads.js';
import { Message } from './messages.js';
import { Meters } from './meters.js';
import { renderOffline } from './offline-render.js';
import { exportBlock, exportPreset, readBlock, readPreset } from './presets.js';
import { QuorbelModule } from './quorbel-module.js';
import { BandField, bandsOf } from './settings-layout.js';

const fullPoints = 1024; // what `quorbel response` measures
const dragPoints = 192; // while a handle moves

const $ = (id) => document.getElementById(id);

class Studio {
  async start() {
    this.compiled = await QuorbelModule.compile(new URL('../quorbel.wasm', import.meta.url));
    this.quorbel = QuorbelModule.instantiate(this.compiled);
    this.bands = bandsOf(this.quorbel.params);
    this.block = this.quorbel.defaultBlock();
    // Undo and redo: the settings after each finished change.
    this.history = [this.block];
    this.future = [];
    this.curves = null;
    this.measureSerial = 0;
    this.measuring = false;
    this.pendingMeasure = null;
    this.playing = false;
    this.audio = demoAudio(this.quorbel);

    this.worker = new Worker(new URL('./measure-worker.js', import.meta.url), { type: 'module' });
    this.worker.onmessage = (event) => this.curvesArrived(event.data);

    this.view = new CurveView($('curve'), this.bands, (band, change, how) => this.moveBand(band, change, how));
    this.panels = new BandPanels(
      $('bands'),
      this.bands,
      (id, value) => this.change(id, value),
      (id, text, input) => this.typed(id, text, input),
    );
    this.meters = new Meters($('meters'));
    this.automation = new AutomationEditor(
      {
        setting: $('automation-setting'),
        lane: $('automation-lane'),
        table: $('automation-points'),
        add: $('automation-add'),
        clear: $('automation-clear'),
        summary: $('automation-summary'),
        command: $('automation-command'),
      },
      this.quorbel,
      (id, times, values) => this.automationChanged(id, times, values),
      (text) => this.problem(text),
    );
    this.automation.currentValueOf = (id) => this.quorbel.value(this.block, id);

    this.engine = new AudioEngine(
      this.compiled,
      (status) => this.statusArrived(status),
      (text) => this.problem(text),
    );
    await this.engine.use(this.audio.sampleRate, this.block);
    this.engine.setSource(this.audio.left, this.audio.right);
    this.wireControls();
    this.updateUndo();
    this.audioChanged();
    this.settingsChanged();
    document.body.dataset.ready = 'yes';
    this.say('Ready: the demo signal is loaded. Drag a band handle, or load your own audio.');
  }

  wireControls() {
    $('play').addEventListener('click', () => this.play());
    $('stop').addEventListener('click', () => this.stop());
    $('loop').addEventListener('change', () => this.engine.setLoop($('loop').checked, this.playing));
    $('bypass').addEventListener('change', () => {
      this.engine.setBypass($('bypass').checked);
      document.body.classList.toggle('bypassed', $('bypass').checked);
      this.say($('bypass').checked ? 'Bypass: you hear the dry signal (B).' : 'Effect on: you hear Quorbel (A).');
    });
    $('range').addEventListener('change', () => this.view.setRange(Number($('range').value)));
    $('load-audio').addEventListener('change', async () => {
      const file = await chosenFile($('load-audio'));
      if (file) await this.loadAudio(file);
    });
    $('demo-audio').addEventListener('click', () => this.useAudio(demoAudio(this.quorbel)));
    $('import-preset').addEventListener('change', async () => {
      const file = await chosenFile($('import-preset'));
      if (file) this.importResult(readPreset(this.quorbel, file), `preset '${file.name}'`);
    });
    $('import-block').addEventListener('change', async () => {
      const file = await chosenFile($('import-block'));
      if (file) this.importResult(readBlock(this.quorbel, file), `block '${file.name}'`);
    });
    $('export-preset').addEventListener('click', () => exportPreset(this.quorbel, this.block));
    $('export-block').addEventListener('click', () => exportBlock(this.block));
    $('defaults').addEventListener('click', () => this.loadBlock(this.quorbel.defaultBlock(), 'the defaults'));
    $('demo-preset').addEventListener('click', () => {
      const result = this.quorbel.presetToBlock(this.quorbel.demoPreset(), 'demo preset');
      this.importResult(result, 'the demo preset');
    });
    $('render').addEventListener('click', () => this.render());
    $('undo').addEventListener('click', () => this.undo());
    $('redo').addEventListener('click', () => this.redo());
    $('seek').addEventListener('input', () => {
      const frame = Math.round(Number($('seek').value) * this.audio.left.length);
      this.engine.seek(frame);
    });
    document.addEventListener('keydown', (event) => {
      // Text boxes keep their own undo.
      const inText = event.target.closest('input[type=text], textarea');
      if ((event.ctrlKey || event.metaKey) && !inText && (event.key === 'z' || event.key === 'Z' || event.key === 'y')) {
        event.preventDefault();
        if (event.key === 'y' || event.shiftKey) this.redo();
        else this.undo();
        return;
      }
      if (event.target.closest('input, select, textarea, [role=slider]')) return;
      if (event.key === ' ') {
        event.preventDefault();
        this.playing ? this.stop() : this.play();
      } else if (event.key === 'b' || event.key === 'B') {
        $('bypass').click();
      }
    });
  }

  // --- messages ---------------------------------------------------------

  say(text) {
    const status = $('status');
    status.textContent = text;
    status.classList.remove('problem');
  }

  problem(text) {
    const status = $('status');
    status.textContent = text;
    status.classList.add('problem');
  }

  // --- settings ---------------------------------------------------------

  bandSettings(block = this.block) {
    const settings = new Map();
    const automated = this.automation.automatedIds();
    for (const band of this.bands) {
      const value = (field) => (band.ids[field] === undefined ? undefined : this.quorbel.value(block, band.ids[field]));
      settings.set(band.number, {
        enabled: value(BandField.Enabled) !== 0,
        channel: value(BandField.Channel),
        type: value(BandField.Type),
        frequencyHz: value(BandField.FrequencyHz),
        gainDb: value(BandField.GainDb),
        q: value(BandField.Q),
        automated: Object.values(band.ids).some((id) => automated.has(id)),
      });
    }
    return settings;
  }

  // One setting, as SetParam sends it.
  change(id, value) {
    this.block = this.quorbel.store(this.block, id, value);
    this.engine.set(id, value);
    this.settingsChanged();
    this.remember();
  }

  remember() {
    const last = this.history[this.history.length - 1];
    if (last.every((byte, i) => byte === this.block[i])) return;
    this.history.push(this.block);
    if (this.history.length > 500) this.history.shift();
    this.future = [];
    this.updateUndo();
  }

  undo() {
    if (this.history.length < 2) return;
    this.future.push(this.history.pop());
    this.restore(this.history[this.history.length - 1], 'Undone');
  }

  redo() {
    if (this.future.length === 0) return;
    const block = this.future.pop();
    this.history.push(block);
    this.restore(block, 'Redone');
  }

  // A remembered block, sent as a whole as the engine loads stored settings.
  restore(block, what) {
    this.block = block;
    this.engine.loadBlock(block);
    for (const lane of this.automation.lanesForRender()) this.engine.automate(lane.id, lane.times, lane.values);
    this.settingsChanged();
    this.updateUndo();
    this.say(`${what}.`);
  }

  updateUndo() {
    $('undo').disabled = this.history.length < 2;
    $('redo').disabled = this.future.length === 0;
  }

  typed(id, text, input) {
    const parsed = this.quorbel.parseValue(id, text.trim());
    if (parsed.error) {
      this.problem(`${parsed.error}; ${this.quorbel.params[id].name} stays ${input.dataset.shown}.`);
      input.value = input.dataset.shown;
      return;
    }
    this.change(id, parsed.value);
    this.say(`${this.quorbel.params[id].name} = ${input.value}`);
  }

  moveBand(number, change, { live }) {
    const band = this.bands.find((b) => b.number === number);
    const automated = this.automation.automatedIds();
    const fields = { frequencyHz: BandField.FrequencyHz, gainDb: BandField.GainDb, q: BandField.Q, enabled: BandField.Enabled };
    for (const [key, value] of Object.entries(change)) {
      const id = band.ids[fields[key]];
      if (id === undefined || automated.has(id)) continue;
      this.block = this.quorbel.store(this.block, id, value);
      this.engine.set(id, value);
    }
    this.settingsChanged(live);
    if (!live) this.remember();
  }

  // A whole block, as the engine loads stored effect data.
  loadBlock(block, what) {
    this.block = block;
    this.engine.loadBlock(block);
    this.settingsChanged();
    // Automated settings keep moving: the block is what they start from.
    for (const lane of this.automation.lanesForRender()) this.engine.automate(lane.id, lane.times, lane.values);
    this.remember();
    this.say(`Loaded ${what}.`);
  }

  importResult(result, what) {
    if (result.error) {
      this.problem(`Not loaded: ${result.error}. The settings are unchanged.`);
      return;
    }
    this.loadBlock(result.block, what);
  }

  // Shows `block` (the settings, or what automation makes of them while it
  // plays) in the panels, the handles and the curves.
  settingsChanged(live = false, block = this.block) {
    const preset = JSON.parse(this.quorbel.presetText(block));
    const values = new Map(this.quorbel.params.map((p) => [p.id, this.quorbel.value(block, p.id)]));
    this.panels.show(preset, this.quorbel.params, values, this.automation.automatedIds());
    this.view.showSettings(this.bandSettings(block));
    this.requestCurves(live ? dragPoints : fullPoints, block);
    this.shownBlock = block;
  }

  // While automation plays, the settings as the worklet has them now.
  showAutomationAt(seconds) {
    let block = this.block;
    for (const lane of this.automation.lanesForRender()) {
      block = this.quorbel.store(block, lane.id, this.quorbel.automationValue(lane.id, lane.times, lane.values, seconds));
    }
    if (this.shownBlock && block.every((byte, i) => byte === this.shownBlock[i])) return;
    this.settingsChanged(true, block);
  }

  automationChanged(id, times, values) {
    this.engine.automate(id, times, values);
    if (times.length === 0) {
      // Back to the setting's own value once its automation is gone.
      this.engine.set(id, this.quorbel.value(this.block, id));
      this.say(`${this.quorbel.params[id].name} is no longer automated.`);
    } else {
      this.say(`${this.quorbel.params[id].name}: ${times.length} breakpoint${times.length > 1 ? 's' : ''}; press Play to hear it move.`);
    }
    this.settingsChanged();
  }

  // --- curves -----------------------------------------------------------

  requestCurves(points, block = this.block) {
    const sampleRate = this.audio.sampleRate;
    this.pendingMeasure = { block: block.slice(), sampleRate, points };
    this.sendMeasure();
  }

  sendMeasure() {
    if (this.measuring || !this.pendingMeasure) return;
    const request = this.pendingMeasure;
    this.pendingMeasure = null;
    this.measuring = true;
    document.body.dataset.curves = 'measuring';
    this.worker.postMessage({ type: Message.Measure, module: this.compiled, serial: ++this.measureSerial, ...request });
    this.lastRequest = request;
  }

  curvesArrived(message) {
    this.measuring = false;
    if (message.type === Message.Curves) {
      this.curves = { ...message, sampleRate: this.lastRequest.sampleRate, points: this.lastRequest.points };
      this.view.setNyquist(this.lastRequest.sampleRate / 2);
      this.view.showCurves(message);
      $('curve-note').textContent = `Measured through the plug-in at ${this.lastRequest.sampleRate} Hz, ${this.lastRequest.points} points`;
    } else {
      this.problem(`The response could not be measured: ${message.text}`);
    }
    if (this.pendingMeasure) this.sendMeasure();
    else document.body.dataset.curves = this.curves && this.curves.points === fullPoints ? 'ready' : 'measuring';
  }

  // --- audio ------------------------------------------------------------

  async loadAudio(file) {
    let audio;
    try {
      audio = await decodeFile(file);
    } catch (error) {
      this.problem(`${error.message}. The audio is unchanged.`);
      return;
    }
    await this.useAudio(audio);
  }

  async useAudio(audio) {
    const wasPlaying = this.playing;
    if (wasPlaying) this.stop();
    this.audio = audio;
    await this.engine.use(audio.sampleRate, this.block);
    this.engine.setSource(audio.left, audio.right);
    this.audioChanged();
    this.requestCurves(fullPoints);
    const seconds = (audio.left.length / audio.sampleRate).toFixed(2);
    const mono = audio.channels === 1 ? ' Mono: played and rendered as centred stereo (the engine leaves mono untouched).' : '';
    this.say(`Loaded ${audio.name}: ${seconds} s at ${audio.sampleRate} Hz.${mono}`);
    if (wasPlaying) await this.play();
  }

  audioChanged() {
    const seconds = this.audio.left.length / this.audio.sampleRate;
    $('audio-name').textContent = `${this.audio.name} · ${seconds.toFixed(2)} s · ${this.audio.sampleRate} Hz`;
    this.automation.setDuration(seconds);
    this.automation.setNyquist(this.audio.sampleRate / 2);
  }

  async play() {
    try {
      await this.engine.play(this.block);
    } catch (error) {
      this.problem(`Cannot play: ${error.message}`);
      return;
    }
    this.playing = true;
    $('play').setAttribute('aria-pressed', 'true');
  }

  stop() {
    this.engine.stop();
    this.playing = false;
    $('play').setAttribute('aria-pressed', 'false');
    // Back to the settings themselves.
    if (this.automation.automatedIds().size > 0) this.settingsChanged();
  }

  statusArrived({ frame, playing, levels }) {
    this.meters.show(levels);
    const seconds = frame / this.audio.sampleRate;
    $('position').textContent = `${seconds.toFixed(2)} s`;
    $('seek').value = String(frame / Math.max(1, this.audio.left.length));
    this.automation.showPosition(seconds);
    if (!playing && this.playing) this.stop();
    if (this.playing && this.automation.automatedIds().size > 0) this.showAutomationAt(seconds);
  }

  async render() {
    const button = $('render');
    button.disabled = true;
    const progress = $('render-progress');
    try {
      const { wav, left, right } = await renderOffline(this.quorbel, this.audio, this.block, this.automation.lanesForRender(),
        (fraction) => {
          progress.value = fraction;
        });
      this.lastRender = { left, right, sampleRate: this.audio.sampleRate };
      const base = this.audio.name.replace(/\.[^.]*$/, '').replace(/[^\w.-]+/g, '-') || 'audio';
      download(wav, `${base}-quorbel.wav`);
      this.say(`Rendered ${this.audio.name} through Quorbel: ${base}-quorbel.wav (32-bit float, ${this.audio.sampleRate} Hz).`);
    } catch (error) {
      this.problem(`The render failed: ${error.message}`);
    } finally {
      button.disabled = false;
    }
  }
}

const studio = new Studio();
// For the browser tests and the curious: the page's state, read-only use.
window.quorbelStudio = studio;
studio.start().catch((error) => {
  document.body.dataset.ready = 'failed';
  const status = $('status');
  status.textContent = `Quorbel Studio could not start: ${error.message}`;
  status.classList.add('problem');
});
