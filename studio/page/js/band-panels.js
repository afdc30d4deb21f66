// A panel per band: enable, mid or side, the Butterworth type, and every
// value as exact text. Typed text is read by the module the way `--set`
// reads it, so what is typed is what the plug-in gets, bit for bit.

import { BandField, bandTitle, gainActs } from './settings-layout.js';

function make(tag, attributes = {}, parent = null, text = null) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  if (text !== null) node.textContent = text;
  if (parent) parent.appendChild(node);
  return node;
}

const fieldLabels = {
  [BandField.FrequencyHz]: ['Frequency', 'Hz'],
  [BandField.GainDb]: ['Gain', 'dB'],
  [BandField.Q]: ['Q', ''],
};

export class BandPanels {
  // onValue(id, value): a value chosen from a list or a box.
  // onText(id, text, input): typed text, to be read by the module.
  // onSolo(bandNumber): the band's solo button, pressed.
  // names: id -> setting name, for the fields' ids and names.
  constructor(container, bands, names, onValue, onText, onSolo) {
    this.controls = new Map(); // id -> {input, kind}
    this.notes = new Map(); // band number -> its note
    this.panels = new Map();
    this.soloButtons = new Map();
    this.qSliders = new Map();
    const naming = (id) => ({ id: `setting-${names[id]}`, name: names[id] });
    // Left to right as the handles sit at the defaults.
    for (const band of [...bands].sort((a, b) => a.label - b.label)) {
      const panel = make('fieldset', { class: 'band', 'data-band': band.number, 'data-label': band.label }, container);
      this.panels.set(band.number, panel);
      const legend = make('legend', { title: `Its settings are named band${band.number}… in presets, blocks and the game` }, panel,
        `${bandTitle(band)} · ${band.butterworth ? 'Butterworth' : 'peaking'} · `);
      make('code', {}, legend, `band${band.number}`);

      const head = make('div', { class: 'band-head' }, panel);
      const enabledLabel = make('label', { class: 'inline' }, head);
      const enabled = make('input', { type: 'checkbox', 'data-setting': band.ids.Enabled, ...naming(band.ids.Enabled) }, enabledLabel);
      enabledLabel.append(' on');
      const solo = make('button', {
        type: 'button',
        class: 'solo',
        'aria-pressed': 'false',
        title: `Solo ${bandTitle(band).toLowerCase()}: hear only what it changes`,
      }, head, 'Solo');
      solo.addEventListener('click', () => onSolo(band.number));
      this.soloButtons.set(band.number, solo);
      enabled.addEventListener('change', () => onValue(band.ids.Enabled, enabled.checked ? 1 : 0));
      this.controls.set(band.ids.Enabled, { input: enabled, kind: 'flag' });

      const channel = this.select(panel, 'Channel', band.ids.Channel, band.channels, onValue, naming(band.ids.Channel));
      this.controls.set(band.ids.Channel, { input: channel, kind: 'choice', choices: band.channels, meaning: () => 'mid' });
      if (band.butterworth) {
        const type = this.select(panel, 'Type', band.ids.Type, band.filterTypes, onValue, naming(band.ids.Type));
        this.controls.set(band.ids.Type, {
          input: type,
          kind: 'choice',
          choices: band.filterTypes,
          meaning: (value) => band.shapeName(value),
        });
      }
      for (const field of [BandField.FrequencyHz, BandField.GainDb, BandField.Q]) {
        const id = band.ids[field];
        const [name, unit] = fieldLabels[field];
        const label = make('label', { class: 'value' }, panel);
        make('span', {}, label, name);
        const input = make('input', {
          type: 'text',
          inputmode: 'decimal',
          spellcheck: 'false',
          autocomplete: 'off',
          'data-setting': id,
          'aria-label': `${bandTitle(band)} ${name}`,
          ...naming(id),
        }, label);
        make('span', { class: 'unit' }, label, unit);
        const commit = () => {
          if (input.value !== input.dataset.shown) onText(id, input.value, input);
        };
        input.addEventListener('change', commit);
        input.addEventListener('keydown', (event) => {
          if (event.key === 'Enter') commit();
          if (event.key === 'Escape') {
            input.value = input.dataset.shown;
            input.select();
          }
        });
        this.controls.set(id, { input, kind: 'text' });
        if (field === BandField.Q && !band.butterworth) {
          // For touch: Q on a slider, a tenth of an octave of bandwidth a step.
          const slider = make('input', {
            type: 'range', min: '0', max: '1', step: '0.005', class: 'q-slider',
            id: `q-slider-${band.number}`, name: `q-slider-${band.number}`,
            'aria-label': `${bandTitle(band)} Q slider`,
          }, panel);
          slider.addEventListener('input', () => onValue(id, qOfSlider(Number(slider.value)), { live: true }));
          slider.addEventListener('change', () => onValue(id, qOfSlider(Number(slider.value))));
          this.qSliders.set(band.number, { slider, id });
        }
      }
      this.notes.set(band.number, make('p', { class: 'band-note' }, panel));
    }
    this.bands = bands;
  }

  select(panel, name, id, choices, onValue, attributes) {
    const label = make('label', { class: 'value' }, panel);
    make('span', {}, label, name);
    const select = make('select', { 'data-setting': id, ...attributes }, label);
    for (const choice of choices) make('option', { value: choice.value }, select, choice.label);
    select.addEventListener('change', () => onValue(id, Number(select.value)));
    return select;
  }

  // solo: the soloed band's number, or 0.
  showSolo(solo) {
    for (const [number, button] of this.soloButtons) button.setAttribute('aria-pressed', String(number === solo));
  }

  // preset: the decoded preset object (exact values and words);
  // values: id -> number; automated: Set of ids.
  show(preset, params, values, automated) {
    this.values = values;
    for (const { slider, id } of this.qSliders.values()) {
      if (document.activeElement !== slider) slider.value = String(sliderOfQ(values.get(id)));
      slider.disabled = automated.has(id);
    }
    for (const [id, control] of this.controls) {
      const param = params[id];
      const shown = preset[param.name];
      control.input.disabled = automated.has(id);
      control.input.closest('label')?.classList.toggle('automated', automated.has(id));
      if (control.kind === 'flag') {
        control.input.checked = values.get(id) !== 0;
      } else if (control.kind === 'choice') {
        const value = values.get(id);
        const select = control.input;
        for (const option of [...select.options]) if (option.dataset.extra) option.remove();
        if (!control.choices.some((c) => c.value === value)) {
          // A value from a block that has no word: shown as the number it is.
          const meaning = control.meaning(value);
          make('option', { value, 'data-extra': 'yes' }, select, `${value} (${meaning})`);
        }
        select.value = String(value);
      } else {
        const text = String(shown);
        control.input.value = text;
        control.input.dataset.shown = text;
      }
    }
    this.showStates(this.states);
  }

  // The notes under the bands: states per band {enabled, runs, reason} from
  // the module, which tell a band the effect passes the signal by.
  showStates(states) {
    this.states = states;
    for (const band of this.bands) {
      const type = band.butterworth ? this.values?.get(band.ids.Type) : null;
      const notes = [];
      const state = states?.[band.number - 1];
      const passing = Boolean(state && state.enabled && !state.runs);
      if (passing) notes.push(`passes the signal through: ${state.reason}`);
      if (band.butterworth) {
        notes.push('Q has no effect on Butterworth bands');
        if (Number.isInteger(type) && !gainActs(band, type)) notes.push('gain acts only on shelves');
      }
      this.panels.get(band.number).classList.toggle('passing', passing);
      const text = notes.join('; ');
      const note = this.notes.get(band.number);
      if (note.textContent !== text) note.textContent = text;
    }
  }
}

// The Q slider: 0.1 to 40 on a log scale.
const lowestQ = 0.1;
const highestQ = 40;

function qOfSlider(position) {
  const q = lowestQ * Math.pow(highestQ / lowestQ, position);
  return Math.round(q * 100) / 100;
}

function sliderOfQ(q) {
  if (!Number.isFinite(q) || q <= 0) return 0;
  return Math.max(0, Math.min(1, Math.log(q / lowestQ) / Math.log(highestQ / lowestQ)));
}
