// The pop-up at a band's handle for everything the band has: on or off,
// solo, mid or side, the Butterworth type, and frequency, gain and Q as
// typed text, read by the module the way `--set` reads it. It stays open
// while the band is edited anywhere, following its settings, until Escape,
// its close button or a click outside it.

import { BandField, bandTitle, gainActs } from './settings-layout.js';

function make(tag, attributes = {}, parent = null, text = null) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  if (text !== null) node.textContent = text;
  if (parent) parent.appendChild(node);
  return node;
}

const typedFields = [
  [BandField.FrequencyHz, 'Frequency', 'Hz'],
  [BandField.GainDb, 'Gain', 'dB'],
  [BandField.Q, 'Q', ''],
];

export class BandEditor {
  // onValue(id, value), onText(id, text, input), onSolo(bandNumber): as
  // the panels' own;
  // onClose(bandNumber) when Escape or the close button shuts it.
  constructor(container, bands, { onValue, onText, onSolo, onClose }) {
    this.container = container;
    this.bands = bands;
    this.actions = { onValue, onText, onSolo, onClose };
    this.band = null;
    this.node = make('div', { class: 'band-editor', role: 'dialog', hidden: '' }, container);
    this.node.addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && !event.target.matches('input[type=text]')) {
        event.preventDefault();
        this.close();
      }
    });
    document.addEventListener('pointerdown', (event) => {
      if (this.band && !this.node.contains(event.target) && !event.target.closest?.('.handle')) this.close(false);
    });
  }

  get openBand() {
    return this.band?.number ?? 0;
  }

  // Opens band `number`'s pop-up beside its handle node; focus: the first
  // typed value takes the focus.
  open(number, handleNode, { focus = false } = {}) {
    const band = this.bands.find((b) => b.number === number);
    this.band = band;
    this.build(band);
    this.node.hidden = false;
    this.place(handleNode);
    if (this.lastShown) this.show(...this.lastShown);
    if (focus) this.controls.get(band.ids.FrequencyHz)?.input.select();
  }

  // restoreFocus: the band's handle takes the focus back.
  close(restoreFocus = true) {
    if (!this.band) return;
    const number = this.band.number;
    this.band = null;
    this.node.hidden = true;
    this.node.replaceChildren();
    if (restoreFocus) this.actions.onClose?.(number);
  }

  build(band) {
    const { onValue, onText, onSolo } = this.actions;
    const title = bandTitle(band);
    this.node.setAttribute('aria-label', `${title}: its settings`);
    this.node.dataset.band = String(band.number);
    this.node.replaceChildren();
    this.controls = new Map();
    const head = make('div', { class: 'editor-head' }, this.node);
    this.title = make('strong', {}, head, title);
    const close = make('button', { type: 'button', class: 'editor-close', 'aria-label': `Close the pop-up of ${title.toLowerCase()}` }, head, '×');
    close.addEventListener('click', () => this.close());

    const row = make('div', { class: 'editor-row' }, this.node);
    const enabledLabel = make('label', { class: 'inline' }, row);
    const enabled = make('input', { type: 'checkbox', 'aria-label': `${title} on, at the handle` }, enabledLabel);
    enabledLabel.append(' on');
    enabled.addEventListener('change', () => onValue(band.ids.Enabled, enabled.checked ? 1 : 0));
    this.controls.set(band.ids.Enabled, { input: enabled, kind: 'flag' });
    this.solo = make('button', { type: 'button', class: 'solo', 'aria-pressed': 'false', title: `Solo ${title.toLowerCase()}: hear only what it changes (S)` }, row, 'Solo');
    this.solo.addEventListener('click', () => onSolo(band.number));

    const choice = (name, id, options) => {
      const label = make('label', { class: 'editor-value' }, this.node);
      make('span', {}, label, name);
      const select = make('select', { 'aria-label': `${title} ${name}, at the handle` }, label);
      for (const option of options) make('option', { value: option.value }, select, option.label);
      select.addEventListener('change', () => onValue(id, Number(select.value)));
      this.controls.set(id, { input: select, kind: 'choice', choices: options });
    };
    choice('Channel', band.ids.Channel, band.channels);
    if (band.butterworth) choice('Type', band.ids.Type, band.filterTypes);
    for (const [field, name, unit] of typedFields) {
      const id = band.ids[field];
      if (id === undefined || (field === BandField.Q && band.butterworth)) continue;
      const label = make('label', { class: 'editor-value' }, this.node);
      make('span', {}, label, name);
      const input = make('input', {
        type: 'text', inputmode: 'decimal', spellcheck: 'false', autocomplete: 'off',
        'aria-label': `${title} ${name}, at the handle`,
      }, label);
      make('span', { class: 'unit' }, label, unit);
      const commit = () => {
        if (input.value !== input.dataset.shown) onText(id, input.value, input);
      };
      input.addEventListener('change', commit);
      input.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') commit();
        if (event.key === 'Escape') {
          event.preventDefault();
          if (input.value !== input.dataset.shown) {
            input.value = input.dataset.shown;
            input.select();
          } else {
            this.close();
          }
        }
      });
      this.controls.set(id, { input, kind: 'text', field });
    }
  }

  // Beside the handle, on the side with room, inside the container.
  place(handleNode) {
    if (!handleNode || getComputedStyle(this.node).position !== 'absolute') {
      this.node.style.left = '';
      this.node.style.top = '';
      return;
    }
    const frame = this.container.getBoundingClientRect();
    const handle = handleNode.getBoundingClientRect();
    const width = this.node.offsetWidth;
    const height = this.node.offsetHeight;
    const right = handle.right - frame.left + 6;
    const left = handle.left - frame.left - 6 - width;
    const x = right + width <= frame.width || left < 0 ? Math.min(right, frame.width - width) : left;
    const y = Math.max(0, Math.min(frame.height - height, handle.top - frame.top + handle.height / 2 - height / 2));
    this.node.style.left = `${Math.max(0, x)}px`;
    this.node.style.top = `${y}px`;
  }

  // The settings now (as the panels take them) and the soloed band.
  show(preset, params, values, automated, solo) {
    this.lastShown = [preset, params, values, automated, solo];
    const band = this.band;
    if (!band) return;
    const type = band.butterworth ? values.get(band.ids.Type) : undefined;
    this.title.textContent = `${bandTitle(band)} · ${band.butterworth ? band.shapeName(type) ?? `type ${type}` : 'peaking'} · band${band.number}`;
    this.solo.setAttribute('aria-pressed', String(solo === band.number));
    for (const [id, control] of this.controls) {
      const input = control.input;
      input.disabled = automated.has(id);
      if (control.kind === 'flag') {
        input.checked = values.get(id) !== 0;
      } else if (control.kind === 'choice') {
        const value = values.get(id);
        for (const option of [...input.options]) if (option.dataset.extra) option.remove();
        if (!control.choices.some((c) => c.value === value)) make('option', { value, 'data-extra': 'yes' }, input, String(value));
        input.value = String(value);
      } else {
        const text = String(preset[params[id].name]);
        if (document.activeElement !== input || input.dataset.shown !== text) input.value = text;
        input.dataset.shown = text;
        // Gain that does not act (a Butterworth pass) stays typed but is marked.
        if (control.field === BandField.GainDb) input.closest('label').classList.toggle('idle', !gainActs(band, type));
      }
    }
  }
}
