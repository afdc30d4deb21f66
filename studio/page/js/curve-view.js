// The response view: the mid and side curves and each band's own curve, as
// the module computes them from the coefficients the effect runs, on a log
// frequency axis and a dB axis, with a handle per band and the analyser's
// spectra behind them. Drag a handle for frequency and gain (Shift: fine);
// the wheel, Alt- or Ctrl-drag or PageUp/PageDown for Q; Alt- or Ctrl-click
// resets the band; arrow keys step frequency (a twelfth of an octave) and
// gain (0.5 dB). While a handle moves, a pop-up beside it gives its values.
//
// The curves are drawn in data coordinates (log10 of the frequency, dB)
// inside one transform, so the points in the drawing are the computed values.

import { shortestFloatText } from './float-text.js';
import { gainActs, isSide } from './settings-layout.js';

const svgNamespace = 'http://www.w3.org/2000/svg';
const lowestHz = 10;
const margin = { left: 44, right: 34, top: 14, bottom: 30 };
// The analyser's own scale, on the right: dBFS from the bottom to the top.
const spectrumFloorDb = -96;
const spectrumTopDb = 0;
const noteNames = ['C', 'C♯', 'D', 'D♯', 'E', 'F', 'F♯', 'G', 'G♯', 'A', 'A♯', 'B'];
const gridHz = [20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000];

function element(name, attributes = {}, parent = null) {
  const node = document.createElementNS(svgNamespace, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  if (parent) parent.appendChild(node);
  return node;
}

function hzText(hz) {
  return hz >= 1000 ? `${hz / 1000}k` : `${hz}`;
}

export class CurveView {
  // onChange(bandNumber, {frequencyHz?, gainDb?, q?}, {live}) moves a band;
  // live is true while a drag goes on, false when it ends.
  // onReset(bandNumber) puts a band back to its defaults.
  constructor(container, bands, onChange, onReset) {
    this.bands = bands;
    this.onChange = onChange;
    this.onReset = onReset;
    this.rangeDb = 24;
    this.nyquistHz = 24000;
    // The drawing is as many units as the view has pixels, so text keeps its size.
    this.width = 1000;
    this.height = 400;
    this.svg = element('svg', {
      viewBox: `0 0 ${this.width} ${this.height}`,
      class: 'curve-view',
      role: 'group',
      'aria-label': 'Mid and side response with band handles',
    });
    container.appendChild(this.svg);
    this.area = element('rect', { class: 'plot-area', x: margin.left, y: margin.top }, this.svg);
    const clip = element('clipPath', { id: 'plot-clip' }, element('defs', {}, this.svg));
    this.clipRect = element('rect', { x: margin.left, y: margin.top }, clip);
    this.grid = element('g', { class: 'grid' }, this.svg);
    this.plot = element('g', { class: 'curves', 'clip-path': 'url(#plot-clip)' }, this.svg);
    this.spectra = element('g', { class: 'spectra' }, this.plot);
    this.spectrumLines = ['pre mid', 'pre side', 'post mid', 'post side'].map((kind) =>
      element('polyline', { class: `spectrum ${kind}`, 'vector-effect': 'non-scaling-stroke', points: '' }, this.spectra));
    this.data = element('g', {}, this.plot);
    this.bandCurves = bands.map((band) =>
      element('polyline', { class: 'band-curve', 'data-band': band.number, 'vector-effect': 'non-scaling-stroke', points: '' }, this.data));
    this.midCurve = element('polyline', { class: 'curve mid', 'vector-effect': 'non-scaling-stroke', points: '' }, this.data);
    this.sideCurve = element('polyline', { class: 'curve side', 'vector-effect': 'non-scaling-stroke', points: '' }, this.data);
    this.readout = element('text', { class: 'readout', 'text-anchor': 'end' }, this.svg);
    this.handles = element('g', { class: 'handles' }, this.svg);
    this.popup = element('g', { class: 'popup', visibility: 'hidden' }, this.svg);
    this.popupBox = element('rect', { rx: 4, ry: 4 }, this.popup);
    this.popupLines = [0, 1].map((i) => element('text', { x: 8, y: 16 + 15 * i }, this.popup));
    // Under the pointer: the frequency and both curves' measured values there.
    this.svg.addEventListener('pointermove', (event) => {
      this.pointer = this.toDrawing(event);
      this.showReadout(this.pointer);
    });
    this.svg.addEventListener('pointerleave', () => {
      this.pointer = null;
      this.readout.textContent = '';
    });
    this.handleNodes = new Map();
    for (const band of bands) this.makeHandle(band);
    this.layout();
    new ResizeObserver(() => this.fit(container)).observe(container);
  }

  fit(container) {
    const width = Math.max(280, Math.round(container.clientWidth));
    const height = Math.max(200, Math.round(Math.min(width * 0.42, window.innerHeight * 0.45)));
    if (width === this.width && height === this.height) return;
    this.width = width;
    this.height = height;
    this.svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
    this.svg.setAttribute('width', String(width));
    this.svg.setAttribute('height', String(height));
    this.layout();
  }

  plotWidth() {
    return this.width - margin.left - margin.right;
  }

  plotHeight() {
    return this.height - margin.top - margin.bottom;
  }

  setRange(rangeDb) {
    this.rangeDb = rangeDb;
    this.layout();
  }

  setNyquist(nyquistHz) {
    this.nyquistHz = nyquistHz;
    this.layout();
  }

  // The mapping between data and the drawing.
  x(hz) {
    const l0 = Math.log10(lowestHz);
    const l1 = Math.log10(this.nyquistHz);
    return margin.left + ((Math.log10(hz) - l0) / (l1 - l0)) * this.plotWidth();
  }

  y(db) {
    return margin.top + ((this.rangeDb - db) / (2 * this.rangeDb)) * this.plotHeight();
  }

  hzAt(x) {
    const l0 = Math.log10(lowestHz);
    const l1 = Math.log10(this.nyquistHz);
    return Math.pow(10, l0 + ((x - margin.left) / this.plotWidth()) * (l1 - l0));
  }

  dbAt(y) {
    return this.rangeDb - ((y - margin.top) / this.plotHeight()) * 2 * this.rangeDb;
  }

  layout() {
    const l0 = Math.log10(lowestHz);
    const l1 = Math.log10(this.nyquistHz);
    const sx = this.plotWidth() / (l1 - l0);
    const sy = this.plotHeight() / (2 * this.rangeDb);
    // (log10 f, dB) -> drawing: flip dB, shift to the range's top, scale, place.
    this.data.setAttribute(
      'transform',
      `translate(${margin.left} ${margin.top}) scale(${sx} ${sy}) translate(${-l0} ${this.rangeDb}) scale(1 -1)`,
    );
    // dBFS -> drawing for the spectra.
    const ss = this.plotHeight() / (spectrumTopDb - spectrumFloorDb);
    this.spectra.setAttribute(
      'transform',
      `translate(${margin.left} ${margin.top}) scale(${sx} ${ss}) translate(${-l0} ${spectrumTopDb}) scale(1 -1)`,
    );
    this.readout.setAttribute('x', margin.left + this.plotWidth() - 8);
    this.readout.setAttribute('y', margin.top + 16);
    for (const rect of [this.area, this.clipRect]) {
      rect.setAttribute('width', this.plotWidth());
      rect.setAttribute('height', this.plotHeight());
    }
    this.grid.replaceChildren();
    // Labels at least 34 pixels apart: a narrow view keeps every line but
    // thins its labels.
    let lastLabelX = -Infinity;
    for (const hz of gridHz.filter((f) => f < this.nyquistHz)) {
      const x = this.x(hz);
      element('line', { x1: x, x2: x, y1: margin.top, y2: margin.top + this.plotHeight() }, this.grid);
      if (x - lastLabelX < 34 || x + 12 > this.width) continue;
      lastLabelX = x;
      element('text', { x, y: this.height - 10, 'text-anchor': 'middle', class: 'hz-label' }, this.grid).textContent = hzText(hz);
    }
    for (let db = spectrumTopDb; db >= spectrumFloorDb; db -= 24) {
      const y = margin.top + ((spectrumTopDb - db) / (spectrumTopDb - spectrumFloorDb)) * this.plotHeight();
      element('text', { x: margin.left + this.plotWidth() + 4, y: y + (db === spectrumTopDb ? 10 : db === spectrumFloorDb ? -2 : 4), class: 'spectrum-scale' }, this.grid).textContent = `${db}`;
    }
    // Lines at least 24 pixels apart.
    const step = [3, 6, 12, 24].find((s) => (s / (2 * this.rangeDb)) * this.plotHeight() >= 24) ?? 24;
    for (let db = -this.rangeDb; db <= this.rangeDb; db += step) {
      const y = this.y(db);
      element('line', { x1: margin.left, x2: margin.left + this.plotWidth(), y1: y, y2: y, class: db === 0 ? 'zero' : '' }, this.grid);
      element('text', { x: margin.left - 6, y: y + 4, 'text-anchor': 'end', class: 'db-label' }, this.grid).textContent = `${db > 0 ? '+' : ''}${db}`;
    }
    element('text', { x: margin.left + 4, y: margin.top + 12, class: 'axis-name' }, this.grid).textContent = 'dB';
    element('text', { x: margin.left + this.plotWidth() - 4, y: margin.top + this.plotHeight() - 6, class: 'axis-name', 'text-anchor': 'end' }, this.grid).textContent = 'Hz';
    if (this.lastSettings) this.showSettings(this.lastSettings);
  }

  showReadout(point) {
    const inside = point.x >= margin.left && point.x <= margin.left + this.plotWidth() && point.y >= margin.top && point.y <= margin.top + this.plotHeight();
    if (!inside || !this.lastCurves) {
      this.readout.textContent = '';
      return;
    }
    const { frequencyHz, midDb, sideDb } = this.lastCurves;
    const hz = this.hzAt(point.x);
    let low = 0;
    let high = frequencyHz.length - 1;
    while (high - low > 1) {
      const middle = (low + high) >> 1;
      if (frequencyHz[middle] < hz) low = middle;
      else high = middle;
    }
    const i = Math.abs(Math.log(frequencyHz[low] / hz)) < Math.abs(Math.log(frequencyHz[high] / hz)) ? low : high;
    this.readout.textContent = `${formatHz(frequencyHz[i])} · mid ${formatDb(midDb[i])} · side ${formatDb(sideDb[i])}`;
  }

  // The value of a drawn curve at a frequency: the nearest plotted point.
  curveAt(curve, hz) {
    const { frequencyHz } = this.lastCurves;
    let low = 0;
    let high = frequencyHz.length - 1;
    while (high - low > 1) {
      const middle = (low + high) >> 1;
      if (frequencyHz[middle] < hz) low = middle;
      else high = middle;
    }
    const i = Math.abs(Math.log(frequencyHz[low] / hz)) < Math.abs(Math.log(frequencyHz[high] / hz)) ? low : high;
    return curve[i];
  }

  // Curves as computed: arrays of frequency, mid dB, side dB, each band's dB,
  // and the bands' states.
  showCurves({ frequencyHz, midDb, sideDb, bandDb = null, bands = null }) {
    this.lastCurves = { frequencyHz, midDb, sideDb };
    this.bandStates = bands;
    const points = (values) => {
      let text = '';
      for (let i = 0; i < frequencyHz.length; i++) {
        // Non-finite values leave the view; clamping keeps the line drawable.
        const db = Number.isFinite(values[i]) ? Math.max(-1000, Math.min(1000, values[i])) : -1000;
        text += `${Math.log10(frequencyHz[i]).toFixed(6)},${db.toFixed(5)} `;
      }
      return text.trim();
    };
    this.midCurve.setAttribute('points', points(midDb));
    this.sideCurve.setAttribute('points', points(sideDb));
    this.bandCurves.forEach((line, b) => {
      const state = bands?.[b];
      const shown = bandDb && state && state.runs;
      line.setAttribute('points', shown ? points(bandDb[b]) : '');
      line.classList.toggle('side', Boolean(state?.side));
    });
    if (this.lastSettings) this.showSettings(this.lastSettings);
    // The readout reads the curve on screen, also when it changes under a still pointer.
    if (this.pointer) this.showReadout(this.pointer);
  }

  // Spectra in dBFS at the given frequencies: [pre mid, pre side, post mid,
  // post side], or null to clear them.
  showSpectra(frequencyHz, spectra) {
    this.spectrumLines.forEach((line, i) => {
      if (!spectra) {
        line.setAttribute('points', '');
        return;
      }
      const values = spectra[i];
      let text = '';
      for (let k = 0; k < frequencyHz.length; k++) {
        const db = Math.max(spectrumFloorDb - 10, Math.min(spectrumTopDb + 20, values[k]));
        text += `${Math.log10(frequencyHz[k]).toFixed(5)},${db.toFixed(2)} `;
      }
      line.setAttribute('points', text.trim());
    });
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
    const px = x + 22 + width > this.width ? x - 22 - width : x + 22;
    const py = Math.max(0, Math.min(this.height - height, y - height - 8));
    this.popup.setAttribute('transform', `translate(${px} ${py})`);
    this.popup.setAttribute('visibility', 'visible');
  }

  hidePopup() {
    clearTimeout(this.popupTimer);
    this.popup.setAttribute('visibility', 'hidden');
  }

  // The pop-up for a moment, after a step of the wheel or a key.
  flashPopup(band) {
    const s = this.lastSettings.get(band.number);
    const hz = Number.isFinite(s.frequencyHz) && s.frequencyHz > 0 ? s.frequencyHz : lowestHz;
    const db = gainActs(band, s.type) && Number.isFinite(s.gainDb) ? s.gainDb : 0;
    this.showPopup(band, s, this.x(hz), this.y(Math.max(-this.rangeDb, Math.min(this.rangeDb, db))));
    clearTimeout(this.popupTimer);
    this.popupTimer = setTimeout(() => this.hidePopup(), 1200);
  }

  makeHandle(band) {
    const group = element('g', {
      class: 'handle',
      tabindex: 0,
      role: 'slider',
      'data-band': band.number,
      'aria-label': `Band ${band.number}`,
    }, this.handles);
    // 36 pixels to aim at with a finger; the ring drawn is smaller.
    element('circle', { r: 18, class: 'hit' }, group);
    element('circle', { r: 11, class: 'ring' }, group);
    element('text', { 'text-anchor': 'middle', y: 4 }, group).textContent = String(band.number);
    this.handleNodes.set(band.number, group);

    let drag = null;
    group.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      group.focus();
      group.setPointerCapture(event.pointerId);
      const settings = this.lastSettings.get(band.number);
      const start = this.toDrawing(event);
      const anchorX = this.x(Math.max(lowestHz, Number.isFinite(settings.frequencyHz) ? settings.frequencyHz : lowestHz));
      const anchorY = this.y(gainActs(band, settings.type) && Number.isFinite(settings.gainDb) ? settings.gainDb : 0);
      drag = {
        anchorX,
        anchorY,
        startX: event.clientX,
        startY: event.clientY,
        startQ: settings.q,
        startHzX: this.x(Math.max(lowestHz, settings.frequencyHz)),
        startDbY: this.y(gainActs(band, settings.type) && Number.isFinite(settings.gainDb) ? settings.gainDb : 0),
        pointX: start.x,
        pointY: start.y,
        fine: 1,
        modified: event.altKey || event.ctrlKey || event.metaKey,
        moved: false,
      };
    });
    group.addEventListener('pointermove', (event) => {
      if (!drag) return;
      if (Math.hypot(event.clientX - drag.startX, event.clientY - drag.startY) > 3) drag.moved = true;
      if (!drag.moved) return;
      const settings = this.lastSettings.get(band.number);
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
      const point = this.toDrawing(event);
      if (drag.fine !== fine) {
        drag.fine = fine;
        drag.anchorX = this.x(Math.max(lowestHz, settings.frequencyHz));
        drag.anchorY = this.y(gainActs(band, settings.type) ? settings.gainDb : 0);
        drag.pointX = point.x;
        drag.pointY = point.y;
      }
      const x = drag.anchorX + (point.x - drag.pointX) * fine;
      const y = drag.anchorY + (point.y - drag.pointY) * fine;
      const change = { frequencyHz: roundHz(clampHz(this.hzAt(x), this.nyquistHz), fine) };
      if (gainActs(band, settings.type)) change.gainDb = roundDb(Math.max(-this.rangeDb, Math.min(this.rangeDb, this.dbAt(y))), fine);
      this.onChange(band.number, change, { live: true });
      this.showPopup(band, { ...settings, ...change }, this.x(change.frequencyHz), this.y(change.gainDb ?? 0));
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
    };
    group.addEventListener('pointerup', end);
    group.addEventListener('dblclick', () => {
      const settings = this.lastSettings.get(band.number);
      this.onChange(band.number, { enabled: settings.enabled ? 0 : 1 }, { live: false });
    });
    group.addEventListener('pointercancel', end);
    group.addEventListener(
      'wheel',
      (event) => {
        if (band.butterworth) return;
        event.preventDefault();
        const settings = this.lastSettings.get(band.number);
        const q = settings.q * Math.pow(2, -Math.sign(event.deltaY) / (event.shiftKey ? 40 : 8));
        this.onChange(band.number, { q: roundQ(q) }, { live: false });
        this.flashPopup(band);
      },
      { passive: false },
    );
    group.addEventListener('keydown', (event) => {
      const settings = this.lastSettings.get(band.number);
      const step = { ArrowLeft: -1, ArrowRight: 1 }[event.key];
      const gainStep = { ArrowDown: -0.5, ArrowUp: 0.5 }[event.key];
      const qStep = { PageDown: -1, PageUp: 1 }[event.key];
      if (step !== undefined) {
        this.onChange(band.number, { frequencyHz: roundHz(clampHz(settings.frequencyHz * Math.pow(2, step / 12), this.nyquistHz)) }, { live: false });
      } else if (gainStep !== undefined && gainActs(band, settings.type)) {
        this.onChange(band.number, { gainDb: roundDb(settings.gainDb + gainStep) }, { live: false });
      } else if (qStep !== undefined && !band.butterworth) {
        this.onChange(band.number, { q: roundQ(settings.q * Math.pow(2, qStep / 8)) }, { live: false });
      } else if (event.key === 'Enter') {
        this.onChange(band.number, { enabled: settings.enabled ? 0 : 1 }, { live: false });
      } else {
        return;
      }
      event.preventDefault();
      if (event.key !== 'Enter') this.flashPopup(band);
    });
  }

  toDrawing(event) {
    const point = this.svg.createSVGPoint();
    point.x = event.clientX;
    point.y = event.clientY;
    return point.matrixTransform(this.svg.getScreenCTM().inverse());
  }

  // settings: Map band number -> {enabled, channel, type, frequencyHz, gainDb, q, automated}.
  showSettings(settings) {
    this.lastSettings = settings;
    for (const band of this.bands) {
      const s = settings.get(band.number);
      const node = this.handleNodes.get(band.number);
      const hz = Number.isFinite(s.frequencyHz) && s.frequencyHz > 0 ? s.frequencyHz : lowestHz;
      const state = this.bandStates?.[band.number - 1];
      const passing = Boolean(state && state.enabled && !state.runs);
      let db = gainActs(band, s.type) && Number.isFinite(s.gainDb) ? s.gainDb : 0;
      // A band the effect passes by sits on the curve of its signal.
      if (passing && this.lastCurves) db = this.curveAt(isSide(s.channel) ? this.lastCurves.sideDb : this.lastCurves.midDb, hz);
      const x = Math.max(margin.left, Math.min(margin.left + this.plotWidth(), this.x(Math.max(lowestHz, hz))));
      const y = Math.max(margin.top, Math.min(margin.top + this.plotHeight(), this.y(db)));
      node.setAttribute('transform', `translate(${x} ${y})`);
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
    }
  }
}

function clampHz(hz, nyquistHz) {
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

// The nearest equal-tempered note (A4 = 440 Hz) and how far off, in cents.
export function noteName(hz) {
  if (!Number.isFinite(hz) || hz <= 0) return '';
  const semitones = 12 * Math.log2(hz / 440) + 69;
  const nearest = Math.round(semitones);
  const cents = Math.round((semitones - nearest) * 100);
  const name = `${noteNames[((nearest % 12) + 12) % 12]}${Math.floor(nearest / 12) - 1}`;
  return cents === 0 ? name : `${name} ${cents > 0 ? '+' : '−'}${Math.abs(cents)} ct`;
}

function roundQ(q) {
  return Math.max(0.05, Math.min(40, Math.round(q * 100) / 100));
}

export function formatHz(hz) {
  return hz >= 1000 ? `${Number((hz / 1000).toFixed(3))} kHz` : `${Number(hz.toFixed(1))} Hz`;
}

export function formatDb(db) {
  return `${db > 0 ? '+' : ''}${Number(db.toFixed(2))} dB`;
}
