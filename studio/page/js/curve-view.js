// The response view: the mid and side curves and each band's own curve, as
// the module computes them from the coefficients the effect runs, on a log
// frequency axis and a dB axis, with a handle per band and the analyser's
// spectra behind them. The handles and their pop-up are band-handles.js's.
//
// The curves are drawn in data coordinates (log10 of the frequency, dB)
// inside one transform, so the points in the drawing are the computed values.

import { BandHandles } from './band-handles.js';
import { formatDb, formatHz } from './value-text.js';

const svgNamespace = 'http://www.w3.org/2000/svg';
const lowestHz = 10;
const margin = { left: 44, right: 34, top: 14, bottom: 30 };
// The analyser's own scale, on the right: dBFS from the bottom to the top.
const spectrumFloorDb = -96;
const spectrumTopDb = 0;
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
  // onReset(bandNumber) puts a band back to its defaults. Both, and
  // actions (the handles' pop-up and menu), go to the handles.
  constructor(container, bands, onChange, onReset, actions = {}) {
    this.bands = bands;
    this.lowestHz = lowestHz;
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
    this.bandHandles = new BandHandles(this, this.svg, bands, onChange, onReset, actions);
    // Under the pointer: the frequency and both curves' measured values there.
    this.svg.addEventListener('pointermove', (event) => {
      this.pointer = this.toDrawing(event);
      this.showReadout(this.pointer);
    });
    this.svg.addEventListener('pointerleave', () => {
      this.pointer = null;
      this.readout.textContent = '';
    });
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

  // The plot's edges in the drawing.
  bounds() {
    return { left: margin.left, top: margin.top, right: margin.left + this.plotWidth(), bottom: margin.top + this.plotHeight() };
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

  toDrawing(event) {
    const point = this.svg.createSVGPoint();
    point.x = event.clientX;
    point.y = event.clientY;
    return point.matrixTransform(this.svg.getScreenCTM().inverse());
  }

  // settings: Map band number -> {enabled, channel, type, frequencyHz, gainDb, q, automated}.
  showSettings(settings) {
    this.lastSettings = settings;
    this.bandHandles.show(settings);
  }
}
