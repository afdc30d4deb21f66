// The band handles over the response view: one per band, at its frequency
// and gain. Drag a handle for frequency and gain (Shift: fine); the wheel,
// Alt- or Ctrl-drag or PageUp/PageDown for Q; Alt- or Ctrl-click resets the
// band; a double click or Enter turns it on or off; arrow keys step frequency
// (a twelfth of an octave) and gain (0.5 dB). While a handle moves, a pop-up
// beside it gives its values. A click opens the band's editing pop-up, a
// right click (or the context-menu key, or Shift+F10) its menu. Where hit
// circles overlap, a press takes the nearest handle.
//
// The view gives the mapping between data and the drawing: x(hz), y(db),
// hzAt(x), dbAt(y), bounds(), toDrawing(event), its size, range and Nyquist
// frequency, and the curves on screen.

import { shortestFloatText } from './float-text.js';
import { bandTitle, gainActs, isSide } from './settings-layout.js';
import { formatDb, formatHz, noteName } from './value-text.js';

const svgNamespace = 'http://www.w3.org/2000/svg';
// 36 pixels to aim at with a finger.
const hitRadius = 18;

function element(name, attributes = {}, parent = null) {
  const node = document.createElementNS(svgNamespace, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  if (parent) parent.appendChild(node);
  return node;
}

export class BandHandles {
  // onChange(bandNumber, {frequencyHz?, gainDb?, q?, enabled?}, {live}) moves
  // a band; live is true while a drag goes on, false when it ends.
  // onReset(bandNumber) puts a band back to its defaults.
  // actions: {onOpen(bandNumber), onMenu(bandNumber, clientX, clientY)}.
  constructor(view, parent, bands, onChange, onReset, actions = {}) {
    this.view = view;
    this.bands = bands;
    this.onChange = onChange;
    this.onReset = onReset;
    this.actions = actions;
    this.positions = new Map();
    this.begins = new Map();
    this.layer = element('g', { class: 'handles' }, parent);
    this.popup = element('g', { class: 'popup', visibility: 'hidden' }, parent);
    this.popupBox = element('rect', { rx: 4, ry: 4 }, this.popup);
    this.popupLines = [0, 1].map((i) => element('text', { x: 8, y: 16 + 15 * i }, this.popup));
    this.nodes = new Map();
    for (const band of bands) this.makeHandle(band);
  }

  // The pop-up beside a band's handle while it moves.
  showPopup(band, settings, x, y) {
    const parts = [formatHz(settings.frequencyHz), noteName(settings.frequencyHz)];
    const second = [];
    if (gainActs(band, settings.type)) second.push(formatDb(settings.gainDb));
    if (!band.butterworth) second.push(`Q ${shortestFloatText(settings.q)}`);
    this.popupLines[0].textContent = parts.filter(Boolean).join(' · ');
    this.popupLines[1].textContent = second.join(' · ') || (isSide(settings.channel) ? 'side' : 'mid');
    const width = 8 + Math.max(...this.popupLines.map((line) => line.getComputedTextLength())) + 8;
    const height = 40;
    this.popupBox.setAttribute('width', width);
    this.popupBox.setAttribute('height', height);
    const px = x + 22 + width > this.view.width ? x - 22 - width : x + 22;
    let py = Math.max(0, Math.min(this.view.height - height, y - height - 8));
    // Above the handle unless that covers the readouts (a finger on a
    // narrow screen would hide the handle below it, a pop-up there the values).
    const covers = (box) => px < box.x + box.width && box.x < px + width && py < box.y + box.height && box.y < py + height;
    const readouts = [this.view.readout, this.view.levelReadout].filter((node) => node?.textContent).map((node) => node.getBBox());
    if (readouts.some(covers)) py = Math.max(0, Math.min(this.view.height - height, y + 22));
    this.popup.setAttribute('transform', `translate(${px} ${py})`);
    this.popup.setAttribute('visibility', 'visible');
  }

  hidePopup() {
    clearTimeout(this.popupTimer);
    this.popup.setAttribute('visibility', 'hidden');
  }

  // The pop-up for a moment, after a step of the wheel or a key.
  flashPopup(band) {
    const view = this.view;
    const s = this.settings.get(band.number);
    const hz = Number.isFinite(s.frequencyHz) && s.frequencyHz > 0 ? s.frequencyHz : view.lowestHz;
    const db = gainActs(band, s.type) && Number.isFinite(s.gainDb) ? s.gainDb : 0;
    this.showPopup(band, s, view.x(hz), view.y(Math.max(-view.rangeDb, Math.min(view.rangeDb, db))));
    clearTimeout(this.popupTimer);
    this.popupTimer = setTimeout(() => this.hidePopup(), 1200);
  }

  makeHandle(band) {
    const view = this.view;
    const group = element('g', {
      class: 'handle',
      tabindex: 0,
      role: 'slider',
      'data-band': band.number,
      'data-label': band.label,
      'aria-label': `${bandTitle(band)}, frequency`,
      'aria-valuemin': view.lowestHz,
    }, this.layer);
    // The ring drawn is smaller than the circle that takes a press.
    element('circle', { r: hitRadius, class: 'hit' }, group);
    // A circle on mid, a square on side, in the band's colour; a halo
    // around either while the handle has the focus.
    element('circle', { r: 15, class: 'halo' }, group);
    element('circle', { r: 11, class: 'ring mid-shape' }, group);
    element('rect', { x: -10, y: -10, width: 20, height: 20, rx: 3, class: 'ring side-shape' }, group);
    element('text', { 'text-anchor': 'middle', y: 4 }, group).textContent = String(band.label);
    this.nodes.set(band.number, group);

    let drag = null;
    group.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      event.preventDefault();
      this.begins.get(this.nearestTo(event) ?? band.number)(event);
    });
    this.begins.set(band.number, (event) => {
      group.focus();
      group.setPointerCapture(event.pointerId);
      const settings = this.settings.get(band.number);
      const start = view.toDrawing(event);
      const anchorX = view.x(Math.max(view.lowestHz, Number.isFinite(settings.frequencyHz) ? settings.frequencyHz : view.lowestHz));
      const anchorY = view.y(gainActs(band, settings.type) && Number.isFinite(settings.gainDb) ? settings.gainDb : 0);
      drag = {
        anchorX,
        anchorY,
        startX: event.clientX,
        startY: event.clientY,
        startQ: settings.q,
        startHzX: view.x(Math.max(view.lowestHz, settings.frequencyHz)),
        startDbY: view.y(gainActs(band, settings.type) && Number.isFinite(settings.gainDb) ? settings.gainDb : 0),
        pointX: start.x,
        pointY: start.y,
        fine: 1,
        modified: event.altKey || event.ctrlKey || event.metaKey,
        moved: false,
      };
    });
    group.addEventListener('contextmenu', (event) => {
      event.preventDefault();
      this.actions.onMenu?.(band.number, event.clientX, event.clientY);
    });
    group.addEventListener('pointermove', (event) => {
      if (!drag) return;
      if (Math.hypot(event.clientX - drag.startX, event.clientY - drag.startY) > 3) drag.moved = true;
      if (!drag.moved) return;
      const settings = this.settings.get(band.number);
      const fine = event.shiftKey ? 0.1 : 1;
      if (drag.modified) {
        // Alt- or Ctrl-drag: Q, doubling every 60 pixels up (600 with Shift).
        if (band.butterworth) return;
        const q = drag.startQ * Math.pow(2, ((drag.startY - event.clientY) * fine) / 60);
        this.onChange(band.number, { q: roundQ(q) }, { live: true });
        this.showPopup(band, { ...settings, q: roundQ(q) }, drag.startHzX, drag.startDbY);
        return;
      }
      // Shift: a tenth of the pointer's movement, from where Shift took over.
      const point = view.toDrawing(event);
      if (drag.fine !== fine) {
        drag.fine = fine;
        drag.anchorX = view.x(Math.max(view.lowestHz, settings.frequencyHz));
        drag.anchorY = view.y(gainActs(band, settings.type) ? settings.gainDb : 0);
        drag.pointX = point.x;
        drag.pointY = point.y;
      }
      const x = drag.anchorX + (point.x - drag.pointX) * fine;
      const y = drag.anchorY + (point.y - drag.pointY) * fine;
      const change = { frequencyHz: roundHz(clampHz(view.hzAt(x), view.lowestHz, view.nyquistHz), fine) };
      if (gainActs(band, settings.type)) change.gainDb = roundDb(Math.max(-view.rangeDb, Math.min(view.rangeDb, view.dbAt(y))), fine);
      this.onChange(band.number, change, { live: true });
      this.showPopup(band, { ...settings, ...change }, view.x(change.frequencyHz), view.y(change.gainDb ?? 0));
    });
    const end = (event) => {
      if (!drag) return;
      const finished = drag;
      drag = null;
      this.hidePopup();
      group.releasePointerCapture?.(event.pointerId);
      if (finished.modified && !finished.moved && event.type === 'pointerup') {
        this.onReset(band.number);
        return;
      }
      this.onChange(band.number, {}, { live: false });
      if (!finished.moved && !finished.modified && event.type === 'pointerup') this.actions.onOpen?.(band.number);
    };
    group.addEventListener('pointerup', end);
    group.addEventListener('dblclick', () => {
      const settings = this.settings.get(band.number);
      this.onChange(band.number, { enabled: settings.enabled ? 0 : 1 }, { live: false });
    });
    group.addEventListener('pointercancel', end);
    group.addEventListener(
      'wheel',
      (event) => {
        if (band.butterworth) return;
        event.preventDefault();
        const settings = this.settings.get(band.number);
        const q = settings.q * Math.pow(2, -Math.sign(event.deltaY) / (event.shiftKey ? 40 : 8));
        this.onChange(band.number, { q: roundQ(q) }, { live: false });
        this.flashPopup(band);
      },
      { passive: false },
    );
    group.addEventListener('keydown', (event) => {
      const settings = this.settings.get(band.number);
      const step = { ArrowLeft: -1, ArrowRight: 1 }[event.key];
      const gainStep = { ArrowDown: -0.5, ArrowUp: 0.5 }[event.key];
      const qStep = { PageDown: -1, PageUp: 1 }[event.key];
      if (step !== undefined) {
        this.onChange(band.number, { frequencyHz: roundHz(clampHz(settings.frequencyHz * Math.pow(2, step / 12), view.lowestHz, view.nyquistHz)) }, { live: false });
      } else if (gainStep !== undefined && gainActs(band, settings.type)) {
        this.onChange(band.number, { gainDb: roundDb(settings.gainDb + gainStep) }, { live: false });
      } else if (qStep !== undefined && !band.butterworth) {
        this.onChange(band.number, { q: roundQ(settings.q * Math.pow(2, qStep / 8)) }, { live: false });
      } else if (event.key === 'Enter') {
        this.onChange(band.number, { enabled: settings.enabled ? 0 : 1 }, { live: false });
      } else if (event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)) {
        const box = group.getBoundingClientRect();
        this.actions.onMenu?.(band.number, box.left + box.width / 2, box.top + box.height / 2);
        event.preventDefault();
        return;
      } else {
        return;
      }
      event.preventDefault();
      if (event.key !== 'Enter') this.flashPopup(band);
    });
  }

  // The band whose handle is nearest the pointer, among those whose hit
  // circle holds it.
  nearestTo(event) {
    const point = this.view.toDrawing(event);
    let nearest = null;
    let best = hitRadius;
    for (const [number, at] of this.positions) {
      const distance = Math.hypot(point.x - at.x, point.y - at.y);
      if (distance <= best) {
        best = distance;
        nearest = number;
      }
    }
    return nearest;
  }

  // settings: Map band number -> {enabled, channel, type, frequencyHz, gainDb, q, automated}.
  show(settings) {
    const view = this.view;
    this.settings = settings;
    const bounds = view.bounds();
    for (const band of this.bands) {
      const s = settings.get(band.number);
      const node = this.nodes.get(band.number);
      const hz = Number.isFinite(s.frequencyHz) && s.frequencyHz > 0 ? s.frequencyHz : view.lowestHz;
      const state = view.bandStates?.[band.number - 1];
      const passing = Boolean(state && state.enabled && !state.runs);
      let db = gainActs(band, s.type) && Number.isFinite(s.gainDb) ? s.gainDb : 0;
      // A band the effect passes by sits on the curve of its signal.
      if (passing && view.lastCurves) db = view.curveAt(isSide(s.channel) ? view.lastCurves.sideDb : view.lastCurves.midDb, hz);
      const x = Math.max(bounds.left, Math.min(bounds.right, view.x(Math.max(view.lowestHz, hz))));
      const y = Math.max(bounds.top, Math.min(bounds.bottom, view.y(db)));
      node.setAttribute('transform', `translate(${x} ${y})`);
      this.positions.set(band.number, { x, y });
      node.classList.toggle('off', !s.enabled);
      node.classList.toggle('passing', passing);
      node.classList.toggle('side', isSide(s.channel));
      node.classList.toggle('mid', !isSide(s.channel));
      const parts = [`${formatHz(s.frequencyHz)}`];
      if (gainActs(band, s.type)) parts.push(`${formatDb(s.gainDb)}`);
      if (!band.butterworth) parts.push(`Q ${shortestFloatText(s.q)}`);
      parts.push(isSide(s.channel) ? 'side' : 'mid');
      if (!s.enabled) parts.push('off');
      if (passing) parts.push(`passes through: ${state.reason}`);
      node.setAttribute('aria-valuetext', parts.join(', '));
      node.setAttribute('aria-valuenow', String(hz));
      node.setAttribute('aria-valuemax', String(view.nyquistHz));
    }
  }
}

function clampHz(hz, lowestHz, nyquistHz) {
  return Math.max(lowestHz, Math.min(nyquistHz, hz));
}

// Dragged values land on round numbers a designer would type.
// A fine drag keeps a digit more.
function roundHz(hz, fine = 1) {
  const digits = (hz < 100 ? 1 : 0) + (fine < 1 ? 1 : 0);
  return Number(hz.toFixed(digits));
}

function roundDb(db, fine = 1) {
  const steps = fine < 1 ? 100 : 10;
  return Math.round(db * steps) / steps;
}

function roundQ(q) {
  return Math.max(0.05, Math.min(40, Math.round(q * 100) / 100));
}
