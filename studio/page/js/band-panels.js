// A panel per band: enable, mid or side, the Butterworth type, and every
// value as exact text. Typed text is read by the module the way `--set`
// reads it, so what is typed is what the plug-in gets, bit for bit.

import { BandField, channels, filterTypes } from './settings-layout.js';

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
  constructor(container, bands, onValue, onText) {
    this.controls = new Map(); // id -> {input, kind}
    this.notes = new Map(); // band number -> its note
    for (const band of bands) {
      const panel = make('fieldset', { class: 'band', 'data-band': band.number }, container);
      make('legend', {}, panel, `Band ${band.number} · ${band.butterworth ? 'Butterworth' : 'peaking'}`);

      const enabledLabel = make('label', { class: 'inline' }, panel);
      const enabled = make('input', { type: 'checkbox', 'data-setting': band.ids.Enabled }, enabledLabel);
      enabledLabel.append(' on');
      enabled.addEventListener('change', () => onValue(band.ids.Enabled, enabled.checked ? 1 : 0));
      this.controls.set(band.ids.Enabled, { input: enabled, kind: 'flag' });

      const channel = this.select(panel, 'Channel', band.ids.Channel, channels, onValue);
      this.controls.set(band.ids.Channel, { input: channel, kind: 'choice', choices: channels });
      if (band.butterworth) {
        const type = this.select(panel, 'Type', band.ids.Type, filterTypes, onValue);
        this.controls.set(band.ids.Type, { input: type, kind: 'choice', choices: filterTypes });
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
          'aria-label': `Band ${band.number} ${name}`,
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
      }
      this.notes.set(band.number, make('p', { class: 'band-note' }, panel));
    }
    this.bands = bands;
  }

  select(panel, name, id, choices, onValue) {
    const label = make('label', { class: 'value' }, panel);
    make('span', {}, label, name);
    const select = make('select', { 'data-setting': id }, label);
    for (const choice of choices) make('option', { value: choice.value }, select, choice.label);
    select.addEventListener('change', () => onValue(id, Number(select.value)));
    return select;
  }

  // preset: the decoded preset object (exact values and words);
  // values: id -> number; automated: Set of ids.
  show(preset, params, values, automated) {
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
          const meaning = control.choices === channels ? 'mid' : 'high shelf';
          make('option', { value, 'data-extra': 'yes' }, select, `${value} (${meaning})`);
        }
        select.value = String(value);
      } else {
        const text = String(shown);
        control.input.value = text;
        control.input.dataset.shown = text;
      }
    }
    for (const band of this.bands) {
      const type = band.butterworth ? values.get(band.ids.Type) : null;
      const notes = [];
      if (band.butterworth) {
        notes.push('Q has no effect on Butterworth bands');
        if (type === 0 || type === 2) notes.push('gain acts only on shelves');
      }
      this.notes.get(band.number).textContent = notes.join('; ');
    }
  }
}
