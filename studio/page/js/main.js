// Quorbel Studio: the page. It holds the settings as the 76-byte block the
// parameter object holds, sends every change to the worklet's live effect
// as the engine would (SetParam, or SetParamsBlock for a whole preset), and
// draws the curves the module computes from the coefficients the effect
// runs, at most once per animation frame. Once the settings rest, the
// measuring worker runs the impulse through the plug-in as `quorbel
// response` does, and its curves, the check of the computed ones, replace
// the sums (they differ only where the measurement meets its noise floor,
// far below the plot, and in the nulls of a pass filter).

import { Analyser, speeds } from './analyser.js';
import { AudioEngine } from './audio-engine.js';
import { decodeFile, demoAudio } from './audio-files.js';
import { AutomationEditor } from './automation.js';
import { BandEditor } from './band-editor.js';
import { BandMenu } from './band-menu.js';
import { BandPanels } from './band-panels.js';
import { CurveView } from './curve-view.js';
import { chosenFile, download } from './downloads.js';
import { shortestFloatText } from './float-text.js';
import { Listen, Message } from './messages.js';
import { Meters } from './meters.js';
import { renderOffline } from './offline-render.js';
import { HistoryView } from './history-view.js';
import { PresetBrowser } from './preset-browser.js';
import { PresetLibrary } from './preset-library.js';
import { exportBlock, exportPreset, readBlock, readPreset } from './presets.js';
import { QuorbelModule } from './quorbel-module.js';
import { sameBytes } from './settings-history.js';
import { BandField, bandsOf, bandTitle, isSide } from './settings-layout.js';
import { SettingsSlots } from './settings-slots.js';
import { formatDb, formatHz } from './value-text.js';

const curvePoints = 1024; // what `quorbel response` measures

const $ = (id) => document.getElementById(id);

class Studio {
  async start() {
    this.compiled = await QuorbelModule.compile(new URL('../quorbel.wasm', import.meta.url));
    this.quorbel = QuorbelModule.instantiate(this.compiled);
    this.bands = bandsOf(this.quorbel.params, this.quorbel);
    this.block = this.quorbel.defaultBlock();
    // Slots A and B, each with the settings after each finished change.
    this.slots = new SettingsSlots(this.block);
    this.curves = null;
    this.curveBlock = null;
    this.curveFrames = 0;
    this.measureSerial = 0;
    this.measuring = false;
    this.pendingMeasure = null;
    this.worker = new Worker(new URL('./measure-worker.js', import.meta.url), { type: 'module' });
    this.worker.onmessage = (event) => this.curvesArrived(event.data);
    this.playing = false;
    this.solo = 0;
    this.audio = shared(demoAudio(this.quorbel));

    const names = this.quorbel.params.map((p) => p.name);
    this.view = new CurveView($('curve'), this.bands, (band, change, how) => this.moveBand(band, change, how),
      (band) => this.resetBand(band), {
        onOpen: (band) => this.openEditor(band),
        onMenu: (band, x, y) => this.openMenu(band, x, y),
      });
    this.editor = new BandEditor($('curve'), this.bands, {
      onValue: (id, value, how) => this.change(id, value, how),
      onText: (id, text, input) => this.typed(id, text, input),
      onSolo: (band) => this.toggleSolo(band),
      onClose: (band) => this.handleNode(band)?.focus(),
    });
    this.menu = new BandMenu($('curve'));
    // The band keys 1-4 picked, which S solos.
    this.pickedBand = 0;
    this.panels = new BandPanels(
      $('bands'),
      this.bands,
      names,
      (id, value, how) => this.change(id, value, how),
      (id, text, input) => this.typed(id, text, input),
      (band) => this.toggleSolo(band),
    );
    this.historyView = new HistoryView(
      { slots: { A: $('slot-a'), B: $('slot-b') }, copy: $('slot-copy'), swap: $('slot-swap'), list: $('history') },
      {
        onChoose: (name) => this.chooseSlot(name),
        onCopy: () => this.copySlot(),
        onSwap: () => this.swapSlots(),
        onStep: (index) => this.stepTo(index),
      },
    );
    this.presets = new PresetLibrary(this.quorbel);
    this.presetBrowser = new PresetBrowser(
      { list: $('preset-list'), name: $('preset-name'), save: $('preset-save') },
      {
        onRecall: (preset) => this.recallPreset(preset),
        onExport: (preset) => this.exportNamed(preset),
        onDelete: (preset) => this.deletePreset(preset),
        onSave: (name) => this.savePreset(name),
      },
    );
    this.presetBrowser.show(this.presets.list());
    this.presetProblem = this.presets.problem();
    this.meters = new Meters($('meters'));
    this.analyser = new Analyser((frequencyHz, spectra) => this.view.showSpectra(frequencyHz, spectra));
    this.view.levelsAt = (hz) => {
      const mid = this.analyser.levelAt(0, hz);
      return mid === null ? null : { mid, side: this.analyser.levelAt(1, hz) };
    };
    this.view.peakNear = (hz) => this.analyser.peakNear(hz);
    this.view.onPlace = (peak) => this.placeBand(peak);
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
      () => this.block,
      (status) => this.statusArrived(status),
      (text) => this.problem(text),
    );
    await this.engine.use(this.audio.sampleRate);
    this.engine.setSource(this.audio.left, this.audio.right);
    this.wireControls();
    this.monitorChanged();
    this.updateUndo();
    this.audioChanged();
    this.settingsChanged();
    document.body.dataset.ready = 'yes';
    this.say('Ready: the demo mix is loaded, mid and side both sounding. Press Play (Space) and drag a band handle, or load your own audio.');
    if (this.presetProblem) this.problem(`Saved presets not shown: ${this.presetProblem}.`);
  }

  wireControls() {
    $('play').addEventListener('click', () => (this.playing ? this.stop() : this.play()));
    $('stop').addEventListener('click', () => this.stop());
    $('loop').addEventListener('change', () => this.engine.setLoop($('loop').checked));
    $('bypass').addEventListener('change', () => {
      this.monitorChanged();
      this.say($('bypass').checked ? 'Bypass: you hear the dry signal (B).' : 'Effect on: you hear Quorbel (A).');
    });
    $('matched').addEventListener('change', () => this.monitorChanged());
    $('listen').addEventListener('change', () => this.monitorChanged());
    $('trim').addEventListener('input', () => this.monitorChanged());
    $('monitor-off').addEventListener('click', () => {
      this.solo = 0;
      $('listen').value = String(Listen.Stereo);
      this.monitorChanged();
    });
    $('range').addEventListener('change', () => this.view.setRange(Number($('range').value)));
    $('analyser-slope').addEventListener('change', () => {
      const slope = Number($('analyser-slope').value);
      this.analyser.setSlope(slope);
      this.view.setSpectrumSlope(slope);
    });
    $('analyser-resolution').addEventListener('change', () => this.analyser.setResolution(Number($('analyser-resolution').value)));
    $('analyser-range').addEventListener('change', () => this.view.setSpectrumRange(Number($('analyser-range').value)));
    $('analyser-speed').addEventListener('change', () => this.analyser.setSpeed(speeds[$('analyser-speed').value]));
    $('analyser-freeze').addEventListener('change', () => this.analyser.setFrozen($('analyser-freeze').checked));
    $('load-audio').addEventListener('change', async () => {
      const file = await chosenFile($('load-audio'));
      if (file) await this.loadAudio(file);
    });
    $('demo-audio').addEventListener('click', () => this.useAudio(shared(demoAudio(this.quorbel))));
    $('import-preset').addEventListener('change', async () => {
      const file = await chosenFile($('import-preset'));
      if (file) this.importResult(readPreset(this.quorbel, file), `preset '${file.name}'`);
    });
    $('import-block').addEventListener('change', async () => {
      const file = await chosenFile($('import-block'));
      if (file) this.importResult(readBlock(this.quorbel, file), `block '${file.name}'`);
    });
    $('export-preset').addEventListener('click', () => {
      exportPreset(this.quorbel, this.block);
      this.sayExported('preset quorbel-preset.json');
    });
    $('export-block').addEventListener('click', () => {
      exportBlock(this.block);
      this.sayExported('block quorbel-preset.bin');
    });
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
      this.showPosition(frame);
    });
    document.addEventListener('keydown', (event) => {
      // Text boxes keep their own undo.
      const inText = event.target.closest('input[type=text], input[type=number], textarea');
      if ((event.ctrlKey || event.metaKey) && !inText && (event.key === 'z' || event.key === 'Z' || event.key === 'y')) {
        event.preventDefault();
        if (event.key === 'y' || event.shiftKey) this.redo();
        else this.undo();
        return;
      }
      // Space and B work wherever the focus is, except where text is typed.
      if (inText || event.target.closest('select') || event.ctrlKey || event.metaKey || event.altKey) return;
      if (event.key === ' ') {
        event.preventDefault();
        if (!event.repeat) this.playing ? this.stop() : this.play();
      } else if (event.key === 'b' || event.key === 'B') {
        event.preventDefault();
        $('bypass').click();
      } else if (this.bands.some((b) => String(b.label) === event.key)) {
        event.preventDefault();
        this.pickBand(this.bands.find((b) => String(b.label) === event.key).number);
      } else if (event.key === 's' || event.key === 'S') {
        event.preventDefault();
        const focused = Number(event.target.closest?.('.handle, .band-editor, .band')?.dataset.band) || this.pickedBand;
        if (focused) this.toggleSolo(focused);
        else this.say('Pick a band with the keys 1 to 4 first, then S solos it.');
      }
    });
    // A focused button or box would take the Space as a click of its own.
    document.addEventListener('keyup', (event) => {
      if (event.key === ' ' && !event.target.closest('input[type=text], textarea, select')) event.preventDefault();
    });
  }

  // --- editing at the handles ---------------------------------------------

  // The page's name of the plug-in's band `number`.
  title(number) {
    return bandTitle(this.bands.find((b) => b.number === number));
  }

  handleNode(number) {
    return this.view.bandHandles.nodes.get(number) ?? null;
  }

  // Keys 1-4: the band's handle takes the focus, for the arrows and S.
  pickBand(number) {
    this.pickedBand = number;
    this.handleNode(number).focus();
    if (this.editor.openBand) this.openEditor(number);
    this.say(`${this.title(number)} picked: arrows move it, Enter turns it on or off, S solos it, the context-menu key opens its menu.`);
  }

  openEditor(number, focus = false) {
    this.pickedBand = number;
    this.menu.close(false);
    this.editor.open(number, this.handleNode(number), { focus });
  }

  openMenu(number, clientX, clientY) {
    this.pickedBand = number;
    const band = this.bands.find((b) => b.number === number);
    const s = this.bandSettings().get(number);
    // Automated settings follow their lanes; their items are there but off.
    const automated = this.automation.automatedIds();
    const items = [
      { label: 'Edit values…', act: () => this.openEditor(number, true) },
      { label: s.enabled ? 'Turn off' : 'Turn on', act: () => this.change(band.ids.Enabled, s.enabled ? 0 : 1), disabled: automated.has(band.ids.Enabled) },
      { label: this.solo === number ? 'End solo' : 'Solo', act: () => this.toggleSolo(number) },
      { label: isSide(s.channel) ? 'Move to mid' : 'Move to side', act: () => this.change(band.ids.Channel, isSide(s.channel) ? 0 : 1), disabled: automated.has(band.ids.Channel) },
    ];
    if (band.butterworth) {
      for (const type of band.filterTypes) {
        if (type.value !== s.type) items.push({ label: `Make it a ${type.label}`, act: () => this.change(band.ids.Type, type.value), disabled: automated.has(band.ids.Type) });
      }
    }
    items.push({ label: 'Reset to defaults', act: () => this.resetBand(number) });
    this.menu.open(this.title(number), items, clientX, clientY, this.handleNode(number));
  }

  // --- named presets ------------------------------------------------------

  recallPreset(preset) {
    const result = this.presets.recall(preset);
    if (result.error) {
      this.problem(`Not loaded: ${result.error}. The settings are unchanged.`);
      return;
    }
    this.loadBlock(result.block, `${preset.factory ? 'factory ' : ''}preset '${preset.name}'`);
    $('preset-name').value = preset.factory ? '' : preset.name;
    this.presetBrowser.show(this.presets.list(), preset);
  }

  savePreset(name) {
    const result = this.presets.save(name, this.block);
    if (result.error) {
      this.problem(`Not saved: ${result.error}.`);
      return;
    }
    this.presetBrowser.show(this.presets.list(), { name: result.name, factory: false });
    this.say(`${result.replaced ? 'Replaced' : 'Saved'} preset '${result.name}' in this browser.${this.listeningNote()}`);
  }

  deletePreset(preset) {
    const error = this.presets.remove(preset.name);
    if (error) {
      this.problem(`Not deleted: ${error}.`);
      return;
    }
    this.presetBrowser.show(this.presets.list());
    this.say(`Deleted preset '${preset.name}' from this browser.`);
  }

  // A named preset as the tool's JSON, in a file of its name.
  exportNamed(preset) {
    const file = `${preset.name.replace(/[^\w.-]+/g, '-').replace(/^-+|-+$/g, '') || 'preset'}.json`;
    download(new Blob([preset.text], { type: 'application/json' }), file);
    this.say(`Exported preset '${preset.name}' as ${file}.`);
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
  change(id, value, { live = false } = {}) {
    this.block = this.quorbel.store(this.block, id, value);
    this.engine.set(id, value);
    this.settingsChanged();
    if (!live) {
      const name = this.quorbel.params[id].name;
      this.remember(`${name} ${this.shownPreset[name]}`);
      this.sayBand(id);
    }
  }

  // The status line after a change: the band's values as they are now.
  sayBand(id) {
    const param = this.quorbel.params[id];
    if (!(param?.band >= 0)) return;
    const number = param.band + 1;
    const preset = JSON.parse(this.quorbel.presetText(this.block));
    const settings = this.quorbel.params.filter((p) => p.band === param.band);
    this.say(`${this.title(number)} (band${number}): ${settings.map((p) => `${p.role} ${preset[p.name]}`).join(', ')}`);
  }

  // A band back to its defaults (Alt- or Ctrl-click on its handle).
  resetBand(number) {
    const band = this.bands.find((b) => b.number === number);
    const automated = this.automation.automatedIds();
    for (const id of Object.values(band.ids)) {
      if (automated.has(id)) continue;
      const value = this.quorbel.params[id].defaultValue;
      this.block = this.quorbel.store(this.block, id, value);
      this.engine.set(id, value);
    }
    this.settingsChanged();
    this.remember(`${this.title(number)} defaults`);
    this.say(`${this.title(number)} is back at its defaults.`);
  }

  // The settings now as a step of the chosen slot's history, named by what made them.
  remember(what) {
    if (this.slots.history.record(this.block, what)) this.updateUndo();
  }

  undo() {
    const undone = this.slots.history.steps[this.slots.history.position].what;
    const block = this.slots.history.undo();
    if (block) this.restore(block, `Undone: ${undone}`);
  }

  redo() {
    const block = this.slots.history.redo();
    if (block) this.restore(block, `Redone: ${this.slots.history.steps[this.slots.history.position].what}`);
  }

  // A step of the history list, chosen.
  stepTo(index) {
    const history = this.slots.history;
    if (index === history.position) return;
    const block = history.goTo(index);
    if (block) this.restore(block, `Back at step ${index + 1} of slot ${this.slots.active}: ${history.steps[index].what}`);
  }

  chooseSlot(name) {
    if (name === this.slots.active) return;
    this.restore(this.slots.choose(name), `Slot ${name}: its settings are running`);
  }

  copySlot() {
    const from = this.slots.active;
    const to = this.slots.other;
    const copied = this.slots.copy();
    this.updateUndo();
    this.say(copied ? `Copied slot ${from} to slot ${to}.` : `Slot ${to} already holds slot ${from}'s settings.`);
  }

  swapSlots() {
    this.restore(this.slots.swap(), `Swapped slots A and B: slot ${this.slots.active} runs what the other held`);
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
    $('undo').disabled = !this.slots.history.canUndo();
    $('redo').disabled = !this.slots.history.canRedo();
    this.historyView.show(this.slots);
  }

  typed(id, text, input) {
    const parsed = this.quorbel.parseValue(id, text.trim());
    if (parsed.error) {
      this.problem(`${parsed.error}; ${this.quorbel.params[id].name} stays ${input.dataset.shown}.`);
      input.value = input.dataset.shown;
      return;
    }
    this.change(id, parsed.value);
  }

  // The free band (off, and not automated) nearest a peak of the spectrum,
  // turned on there, on the signal whose peak it is.
  placeBand(peak) {
    const automated = this.automation.automatedIds();
    const free = this.bands.filter((band) => this.quorbel.value(this.block, band.ids[BandField.Enabled]) === 0 &&
      ![BandField.Enabled, BandField.FrequencyHz, BandField.Channel].some((field) => automated.has(band.ids[field])));
    if (free.length === 0) {
      this.say('No free band to place at the peak: turn a band off first.');
      return;
    }
    const distance = (band) => Math.abs(Math.log(Math.max(1e-3, this.quorbel.value(this.block, band.ids[BandField.FrequencyHz])) / peak.frequencyHz));
    const band = free.reduce((best, b) => (distance(b) < distance(best) ? b : best));
    const frequencyHz = Number(peak.frequencyHz.toFixed(peak.frequencyHz < 100 ? 1 : 0));
    const channel = peak.side ? 1 : 0;
    this.block = this.quorbel.store(this.block, band.ids[BandField.Channel], channel);
    this.engine.set(band.ids[BandField.Channel], channel);
    this.moveBand(band.number, { frequencyHz, enabled: 1 }, { live: false });
    this.say(`${this.title(band.number)} placed at the ${peak.side ? 'side' : 'mid'} peak, ${frequencyHz} Hz.`);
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
    if (!live) {
      this.remember(this.bandStep(number));
      if (band.ids.FrequencyHz !== undefined) this.sayBand(band.ids.FrequencyHz);
    }
  }

  // A handle's finished move, as the history names it.
  bandStep(number) {
    const s = this.bandSettings().get(number);
    const band = this.bands.find((b) => b.number === number);
    const parts = [this.title(number), formatHz(s.frequencyHz)];
    if (band.ids.GainDb !== undefined) parts.push(formatDb(s.gainDb));
    if (!band.butterworth) parts.push(`Q ${shortestFloatText(s.q)}`);
    if (!s.enabled) parts.push('off');
    return parts.join(' · ');
  }

  // A whole block, as the engine loads stored effect data.
  loadBlock(block, what) {
    this.block = block;
    this.engine.loadBlock(block);
    this.settingsChanged();
    // Automated settings keep moving: the block is what they start from.
    for (const lane of this.automation.lanesForRender()) this.engine.automate(lane.id, lane.times, lane.values);
    this.remember(`Loaded ${what}`);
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
    this.settledBlock = live ? null : block;
    const preset = JSON.parse(this.quorbel.presetText(block));
    const values = new Map(this.quorbel.params.map((p) => [p.id, this.quorbel.value(block, p.id)]));
    this.shownBlock = block;
    this.shownPreset = preset;
    this.shownValues = values;
    this.panels.show(preset, this.quorbel.params, values, this.automation.automatedIds());
    this.editor.show(preset, this.quorbel.params, values, this.automation.automatedIds(), this.solo);
    this.view.showSettings(this.bandSettings(block));
    this.requestCurves(block);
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

  // The curves of `block`, drawn at the next animation frame: however fast
  // a handle moves, each frame draws the newest settings once.
  requestCurves(block = this.block) {
    this.curveBlock = block.slice();
    document.body.dataset.curves = 'drawing';
    if (this.curveFrame) return;
    this.curveFrame = requestAnimationFrame(() => {
      this.curveFrame = null;
      this.drawCurves();
    });
  }

  drawCurves() {
    const block = this.curveBlock;
    if (!block) return;
    this.curveBlock = null;
    const sampleRate = this.audio.sampleRate;
    let curves;
    try {
      curves = this.quorbel.bandResponse(block, sampleRate, curvePoints);
    } catch (error) {
      this.problem(`The response could not be computed: ${error.message}`);
      return;
    }
    this.curves = { ...curves, sampleRate, points: curvePoints };
    this.curveFrames += 1;
    this.view.setNyquist(sampleRate / 2);
    this.view.showCurves(curves);
    this.panels.showStates(curves.bands);
    const passing = this.bands.filter((band) => {
      const state = curves.bands[band.number - 1];
      return state && state.enabled && !state.runs;
    }).map((band) => band.label).sort();
    this.passingNote = passing.length ? ` · band ${passing.join(', ')} passes through` : '';
    $('curve-note').textContent = `Computed from the coefficients the plug-in runs at ${sampleRate} Hz${this.passingNote}`;
    if (this.settledBlock === block || (this.settledBlock && sameBytes(this.settledBlock, block))) {
      this.measureSettled(block, sampleRate);
    }
  }

  // The impulse measurement of settings at rest, one at a time, the newest kept.
  measureSettled(block, sampleRate) {
    document.body.dataset.curves = 'measuring';
    this.pendingMeasure = { block: block.slice(), sampleRate, points: curvePoints };
    this.sendMeasure();
  }

  sendMeasure() {
    if (this.measuring || !this.pendingMeasure) return;
    const request = this.pendingMeasure;
    this.pendingMeasure = null;
    this.measuring = true;
    this.worker.postMessage({ type: Message.Measure, module: this.compiled, serial: ++this.measureSerial, ...request });
    this.lastRequest = request;
  }

  curvesArrived(message) {
    this.measuring = false;
    const request = this.lastRequest;
    // Only the measurement of what is on screen now replaces the computed sums.
    const current = !this.pendingMeasure && !this.curveBlock && this.curves &&
      request.sampleRate === this.curves.sampleRate && this.settledBlock && sameBytes(request.block, this.settledBlock);
    if (message.type === Message.Curves && current) {
      this.curves = { ...this.curves, frequencyHz: message.frequencyHz, midDb: message.midDb, sideDb: message.sideDb, measured: true };
      this.view.showCurves(this.curves);
      $('curve-note').textContent = `Measured through the plug-in at ${request.sampleRate} Hz, ${request.points} points${this.passingNote}`;
    } else if (message.type !== Message.Curves) {
      this.problem(`The response could not be measured: ${message.text}`);
    }
    if (this.pendingMeasure) this.sendMeasure();
    else if (current || message.type !== Message.Curves) document.body.dataset.curves = 'ready';
  }

  // --- listening ----------------------------------------------------------

  // What a listener might take for part of an export is said with it.
  listeningNote() {
    const notes = [];
    if (this.solo) notes.push(`${this.title(this.solo).toLowerCase()} soloed`);
    const listen = Number($('listen').value);
    if (listen !== Listen.Stereo) notes.push(listen === Listen.Mid ? 'mid only' : 'side only');
    if ($('bypass').checked) notes.push('bypassed');
    if (Number($('trim').value) !== 0) notes.push('a monitor trim');
    return notes.length ? ` It holds the settings alone, not what you hear (${notes.join(', ')}).` : '';
  }

  sayExported(what) {
    this.say(`Exported the ${what}.${this.listeningNote()}`);
  }

  toggleSolo(band) {
    this.solo = this.solo === band ? 0 : band;
    this.monitorChanged();
  }

  monitorChanged() {
    const bypass = $('bypass').checked;
    const matched = $('matched').checked;
    const listen = Number($('listen').value);
    const trimDb = Number($('trim').value);
    $('trim-value').textContent = `${trimDb > 0 ? '+' : ''}${trimDb.toFixed(1)} dB`;
    this.engine.setMonitor({ bypass, matched, solo: this.solo, listen, trimDb });
    this.panels.showSolo(this.solo);
    if (this.shownPreset) this.editor.show(this.shownPreset, this.quorbel.params, this.shownValues, this.automation.automatedIds(), this.solo);
    document.body.classList.toggle('bypassed', bypass);
    const notes = [];
    if (this.solo) {
      const title = this.title(this.solo).toLowerCase();
      notes.push(`SOLO ${title}`);
    }
    $('monitor-badge').title = this.solo ? `You hear only what ${this.title(this.solo).toLowerCase()} changes.` : '';
    if (listen === Listen.Mid) notes.push('MID ONLY');
    if (listen === Listen.Side) notes.push('SIDE ONLY');
    const monitoring = notes.length > 0;
    document.body.classList.toggle('monitoring', monitoring);
    $('monitor-badge').hidden = !monitoring;
    $('monitor-text').textContent = `${notes.join(' · ')}: listening only, not in presets or renders`;
  }

  // --- audio ------------------------------------------------------------

  async loadAudio(file) {
    let audio;
    try {
      audio = await decodeFile(this.quorbel, file);
    } catch (error) {
      this.problem(`${error.message}. The audio is unchanged.`);
      return;
    }
    await this.useAudio(shared(audio));
  }

  async useAudio(audio) {
    const wasPlaying = this.playing;
    if (wasPlaying) await this.stop();
    this.audio = audio;
    await this.engine.use(audio.sampleRate);
    this.engine.setSource(audio.left, audio.right);
    this.audioChanged();
    this.requestCurves();
    const seconds = (audio.left.length / audio.sampleRate).toFixed(2);
    const mono = audio.channels === 1 ? ' Mono: played and rendered as centred stereo (the engine leaves mono untouched).' : '';
    const wide = audio.channels > 2
      ? ` ${audio.channels} channels: the engine leaves blocks of more than two channels untouched, so Quorbel would not change this file; the studio plays and renders channels 1 and 2 as a stereo pair.`
      : '';
    this.say(`Loaded ${audio.name}: ${seconds} s at ${audio.sampleRate} Hz.${mono}${wide}`);
    if (wasPlaying) await this.play();
  }

  audioChanged() {
    const seconds = this.audio.left.length / this.audio.sampleRate;
    $('audio-name').textContent = `${this.audio.name} · ${seconds.toFixed(2)} s · ${this.audio.sampleRate} Hz`;
    this.automation.setDuration(seconds);
    this.automation.setNyquist(this.audio.sampleRate / 2);
  }

  async play() {
    this.playing = true;
    $('play').setAttribute('aria-pressed', 'true');
    try {
      await this.engine.play();
    } catch (error) {
      this.playing = false;
      $('play').setAttribute('aria-pressed', 'false');
      this.problem(`Cannot play: ${error.message}`);
      return;
    }
    if (this.playing) this.analyser.start(this.engine.analysers);
  }

  async stop() {
    this.playing = false;
    $('play').setAttribute('aria-pressed', 'false');
    this.analyser.stop();
    this.meters.rest();
    this.showPosition(0);
    // Back to the settings themselves.
    if (this.automation.automatedIds().size > 0) this.settingsChanged();
    await this.engine.stop();
  }

  showPosition(frame) {
    const seconds = frame / this.audio.sampleRate;
    const text = `${seconds.toFixed(2)} s`;
    if ($('position').textContent !== text) $('position').textContent = text;
    $('seek').value = String(frame / Math.max(1, this.audio.left.length));
    this.automation.showPosition(seconds);
  }

  statusArrived({ frame, playing, levels, overs, matchDb, current }) {
    // Status written before the worklet took the last command says nothing of it.
    if (!current || !this.playing) return;
    this.meters.show(levels, overs);
    // The position ten times a second: its text, slider and lane cursor
    // cost a frame's layout each time they move.
    const now = performance.now();
    if (!(now - this.positionShownAt < 100)) {
      this.positionShownAt = now;
      this.showPosition(frame);
    }
    const match = `${matchDb > 0 ? '+' : ''}${matchDb.toFixed(1)} dB`;
    if ($('match-value').textContent !== match) $('match-value').textContent = match;
    if (!playing) {
      // The end of the audio, without Loop.
      this.stop();
      return;
    }
    if (this.automation.automatedIds().size > 0) this.showAutomationAt(frame / this.audio.sampleRate);
  }

  async render() {
    const button = $('render');
    button.disabled = true;
    const progress = $('render-progress');
    try {
      const { wav, left, right, peak, overs } = await renderOffline(this.quorbel, this.audio, this.block,
        this.automation.lanesForRender(), (fraction) => {
          progress.value = fraction;
        });
      this.lastRender = { left, right, sampleRate: this.audio.sampleRate, peak, overs };
      const base = this.audio.name.replace(/\.[^.]*$/, '').replace(/[^\w.-]+/g, '-') || 'audio';
      download(wav, `${base}-quorbel.wav`);
      const peakDb = 20 * Math.log10(peak);
      const peakText = peak > 0 ? `${peakDb > 0 ? '+' : ''}${peakDb.toFixed(1)} dBFS` : 'silence';
      const report = `Rendered ${this.audio.name} through Quorbel: ${base}-quorbel.wav (32-bit float, ${this.audio.sampleRate} Hz), peak ${peakText}`;
      if (overs > 0) {
        this.problem(`${report}, ${overs} samples over 0 dBFS: they clip in any fixed-point file or output; lower a gain.${this.listeningNote()}`);
      } else {
        this.say(`${report}, no sample over 0 dBFS.${this.listeningNote()}`);
      }
    } catch (error) {
      this.problem(`The render failed: ${error.message}`);
    } finally {
      button.disabled = false;
    }
  }
}

// The audio in SharedArrayBuffers, which the worklet reads without a copy.
function shared(audio) {
  const copy = (samples) => {
    const array = new Float32Array(new SharedArrayBuffer(4 * Math.max(1, samples.length)), 0, samples.length);
    array.set(samples);
    return array;
  };
  const left = copy(audio.left);
  const right = audio.right === audio.left ? left : copy(audio.right);
  return { ...audio, left, right };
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
