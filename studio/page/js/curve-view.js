// The response view: the mid and side curves and each band's own curve, as
// the module computes them from the coefficients the effect runs, on a log
// frequency axis and a dB axis, with a handle per band and the analyser's
// spectra behind them. The handles and their pop-up are band-handles.js's.
//
// Four layers, one over the other: an SVG with the plot's grid and its
// labels, drawn again only when the layout changes; a canvas for the
// analyser's spectra, redrawn each time they arrive; a canvas for the curves,
// redrawn when they change; and an SVG on top with the pointer readout and
// the handles, which takes the pointer. A canvas costs the page a few
// strokes per frame where an SVG line costs a new layout of its points.
// What each canvas last drew stays in `drawn`, in data coordinates (log10 of
// the frequency, dB), for whoever wants to read the picture back.

import { BandHandles } from './band-handles.js';
import { formatDb, formatHz } from './value-text.js';

const svgNamespace = 'http://www.w3.org/2000/svg';
const lowestHz = 10;
const margin = { left: 44, right: 34, top: 14, bottom: 30 };
// The analyser's own scale, on the right: dBFS from the floor to the top.
const spectrumTopDb = 0;
const gridHz = [20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000];

function element(name, attributes = {}, parent = null) {
  const node = document.createElementNS(svgNamespace, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  if (parent) parent.appendChild(node);
  return node;
}

function canvasLayer(parent, className) {
  const canvas = document.createElement('canvas');
  canvas.className = className;
  canvas.setAttribute('aria-hidden', 'true');
  parent.appendChild(canvas);
  return canvas;
}

// The curves' colours, from the page's style sheet.
function layerColours(element) {
  const style = getComputedStyle(element);
  const read = (name, fallback) => style.getPropertyValue(name).trim() || fallback;
  return { mid: read('--mid', '#4dabf7'), side: read('--side', '#ff922b'), pre: read('--spectrum-pre', '#8a94a3') };
}

// Text set only when it changes: setting the same text still costs a layout.
function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

function formatDbfs(db) {
  return db === null || db <= -150 ? '−∞ dBFS' : `${db.toFixed(1)} dBFS`;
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
    this.spectrumFloorDb = -96;
    this.nyquistHz = 24000;
    // levelsAt(hz): {mid, side} in dBFS after the effect, or null; and
    // peakNear(hz): {frequencyHz, side, db} or null; the analyser's.
    this.levelsAt = () => null;
    this.peakNear = () => null;
    // onPlace(peak) puts a free band at a peak of the spectrum.
    this.onPlace = () => {};
    // The drawing is as many units as the view has pixels, so text keeps its size.
    this.width = 1000;
    this.height = 400;
    const stack = document.createElement('div');
    stack.className = 'curve-stack';
    container.appendChild(stack);
    this.gridSvg = element('svg', { viewBox: `0 0 ${this.width} ${this.height}`, class: 'curve-grid', 'aria-hidden': 'true' }, stack);
    this.area = element('rect', { class: 'plot-area', x: margin.left, y: margin.top }, this.gridSvg);
    this.grid = element('g', { class: 'grid' }, this.gridSvg);
    this.spectrumCanvas = canvasLayer(stack, 'spectra-layer');
    this.curveCanvas = canvasLayer(stack, 'curves-layer');
    this.svg = element('svg', {
      viewBox: `0 0 ${this.width} ${this.height}`,
      class: 'curve-view',
      role: 'group',
      'aria-label': 'Mid and side response with band handles',
    }, stack);
    this.readout = element('text', { class: 'readout', 'text-anchor': 'end' }, this.svg);
    this.levelReadout = element('text', { class: 'readout level-readout', 'text-anchor': 'end' }, this.svg);
    this.colours = layerColours(stack);
    // What the canvases show: {mid, side, bands: [[log10 f, dB], ...] per
    // band or null} and the spectra [pre mid, pre side, post mid, post side].
    this.drawn = { mid: [], side: [], bands: bands.map(() => null), spectra: null };
    this.bandHandles = new BandHandles(this, this.svg, bands, onChange, onReset, actions);
    // Under the pointer: the frequency and both curves' values there.
    this.svg.addEventListener('pointermove', (event) => {
      // The browser sends a still pointer's moves too, whenever the page's
      // layout changes under it; the readout follows the curves by itself.
      if (this.pointer && event.clientX === this.pointerX && event.clientY === this.pointerY) return;
      this.pointerX = event.clientX;
      this.pointerY = event.clientY;
      this.pointer = this.toDrawing(event);
      this.showReadout(this.pointer);
    });
    this.svg.addEventListener('pointerleave', () => {
      this.pointer = null;
      this.readout.textContent = '';
      this.levelReadout.textContent = '';
    });
    // A click on a peak of the spectrum, away from the handles, puts a free band there.
    this.svg.addEventListener('click', (event) => {
      if (event.target.closest?.('.handle, .popup')) return;
      const point = this.toDrawing(event);
      const peak = this.peakNear(this.hzAt(point.x));
      if (!peak) return;
      const tilt = this.spectrumTilt(peak.frequencyHz);
      if (Math.hypot(this.x(peak.frequencyHz) - point.x, this.spectrumY(peak.db + tilt) - point.y) > 24) return;
      this.onPlace(peak);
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
    for (const svg of [this.gridSvg, this.svg]) {
      svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
      svg.setAttribute('width', String(width));
      svg.setAttribute('height', String(height));
    }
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

  // The analyser's scale: from 0 dBFS down by rangeDb.
  setSpectrumRange(rangeDb) {
    this.spectrumFloorDb = -rangeDb;
    this.layout();
  }

  // The slope the analyser draws with, for a click on a peak to find it.
  setSpectrumSlope(dbPerOctave) {
    this.spectrumSlope = dbPerOctave;
  }

  spectrumTilt(hz) {
    return (this.spectrumSlope ?? 0) * Math.log2(hz / 1000);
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
    // Canvases over the plot alone (what the compositor draws each frame),
    // at the device's pixels, drawing in the view's units, one to a pixel.
    const ratio = window.devicePixelRatio || 1;
    for (const canvas of [this.spectrumCanvas, this.curveCanvas]) {
      Object.assign(canvas.style, {
        left: `${margin.left}px`,
        top: `${margin.top}px`,
        width: `${this.plotWidth()}px`,
        height: `${this.plotHeight()}px`,
      });
      canvas.width = Math.round(this.plotWidth() * ratio);
      canvas.height = Math.round(this.plotHeight() * ratio);
      canvas.getContext('2d').setTransform(ratio, 0, 0, ratio, -margin.left * ratio, -margin.top * ratio);
    }
    this.readout.setAttribute('x', margin.left + this.plotWidth() - 8);
    this.readout.setAttribute('y', margin.top + 16);
    this.levelReadout.setAttribute('x', margin.left + this.plotWidth() - 8);
    this.levelReadout.setAttribute('y', margin.top + 32);
    this.area.setAttribute('width', this.plotWidth());
    this.area.setAttribute('height', this.plotHeight());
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
    const floor = this.spectrumFloorDb;
    const labelStep = -floor <= 60 ? 12 : 24;
    for (let db = spectrumTopDb; db >= floor; db -= labelStep) {
      const y = this.spectrumY(db);
      element('text', { x: margin.left + this.plotWidth() + 4, y: y + (db === spectrumTopDb ? 10 : db - labelStep < floor ? -2 : 4), class: 'spectrum-scale' }, this.grid).textContent = `${db}`;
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
    this.drawCurves();
    this.drawSpectra();
  }

  // Under the pointer: the curves' gains at its frequency and, while the
  // analyser shows anything, its levels there in dBFS.
  showReadout(point) {
    const inside = point.x >= margin.left && point.x <= margin.left + this.plotWidth() && point.y >= margin.top && point.y <= margin.top + this.plotHeight();
    if (!inside || !this.lastCurves) {
      setText(this.readout, '');
      setText(this.levelReadout, '');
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
    setText(this.readout, `${formatHz(frequencyHz[i])} · mid ${formatDb(midDb[i])} · side ${formatDb(sideDb[i])}`);
    // The analyser's levels ten times a second, which is as fast as they can
    // be read; a text that moves costs a layout.
    const now = performance.now();
    if (this.drawn.spectra && now - this.levelsShownAt < 100 && this.levelsShownHz === frequencyHz[i]) return;
    this.levelsShownAt = now;
    this.levelsShownHz = frequencyHz[i];
    const levels = this.drawn.spectra ? this.levelsAt(frequencyHz[i]) : null;
    setText(this.levelReadout, levels ? `analyser: mid ${formatDbfs(levels.mid)} · side ${formatDbfs(levels.side)}` : '');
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
      const out = new Array(frequencyHz.length);
      for (let i = 0; i < frequencyHz.length; i++) {
        // Non-finite values leave the view; clamping keeps the line drawable.
        const db = Number.isFinite(values[i]) ? Math.max(-1000, Math.min(1000, values[i])) : -1000;
        out[i] = [Math.log10(frequencyHz[i]), db];
      }
      return out;
    };
    this.drawn.mid = points(midDb);
    this.drawn.side = points(sideDb);
    this.drawn.bands = this.bands.map((band, b) => {
      const state = bands?.[b];
      return bandDb && state && state.runs ? { side: Boolean(state.side), points: points(bandDb[b]) } : null;
    });
    this.drawCurves();
    if (this.lastSettings) this.showSettings(this.lastSettings);
    // The readout reads the curve on screen, also when it changes under a still pointer.
    if (this.pointer) this.showReadout(this.pointer);
  }

  drawCurves() {
    const context = this.curveCanvas.getContext('2d');
    context.clearRect(0, 0, this.width, this.height);
    const { colours, drawn } = this;
    const y = (db) => this.y(db);
    this.clipped(context, () => {
      context.setLineDash([4, 2]);
      context.lineWidth = 1;
      context.globalAlpha = 0.7;
      for (const band of drawn.bands) {
        if (band) this.stroke(context, band.points, band.side ? colours.side : colours.mid, y);
      }
      context.setLineDash([]);
      context.globalAlpha = 1;
      context.lineWidth = 2.2;
      context.lineJoin = 'round';
      this.stroke(context, drawn.mid, colours.mid, y);
      this.stroke(context, drawn.side, colours.side, y);
    });
  }

  // Spectra in dBFS at the given frequencies: [pre mid, pre side, post mid,
  // post side], or null to clear them.
  showSpectra(frequencyHz, spectra) {
    this.drawn.spectra = spectra ? spectra.map((values) => ({ frequencyHz, values })) : null;
    this.drawSpectra();
    if (this.pointer) this.showReadout(this.pointer);
  }

  drawSpectra() {
    const context = this.spectrumCanvas.getContext('2d');
    context.clearRect(0, 0, this.width, this.height);
    const spectra = this.drawn.spectra;
    if (!spectra) return;
    const { colours } = this;
    const y = (db) => this.spectrumY(Math.max(this.spectrumFloorDb - 10, Math.min(spectrumTopDb + 20, db)));
    this.clipped(context, () => {
      context.lineWidth = 1.2;
      context.lineJoin = 'round';
      spectra.forEach(({ frequencyHz, values }, i) => {
        context.globalAlpha = i < 2 ? 0.28 : 0.55;
        const colour = i < 2 ? colours.pre : i === 2 ? colours.mid : colours.side;
        context.strokeStyle = colour;
        context.beginPath();
        for (let k = 0; k < frequencyHz.length; k++) {
          const px = this.x(frequencyHz[k]);
          const py = y(values[k]);
          if (k === 0) context.moveTo(px, py);
          else context.lineTo(px, py);
        }
        context.stroke();
      });
    });
  }

  // The analyser's scale: dBFS to the drawing and back.
  spectrumY(db) {
    return margin.top + ((spectrumTopDb - db) / (spectrumTopDb - this.spectrumFloorDb)) * this.plotHeight();
  }

  clipped(context, draw) {
    context.save();
    context.beginPath();
    context.rect(margin.left, margin.top, this.plotWidth(), this.plotHeight());
    context.clip();
    draw();
    context.restore();
  }

  // A line through [log10 f, value] points, value mapped by y.
  stroke(context, points, colour, y) {
    if (points.length === 0) return;
    const l0 = Math.log10(lowestHz);
    const scale = this.plotWidth() / (Math.log10(this.nyquistHz) - l0);
    context.strokeStyle = colour;
    context.beginPath();
    for (let i = 0; i < points.length; i++) {
      const px = margin.left + (points[i][0] - l0) * scale;
      const py = y(points[i][1]);
      if (i === 0) context.moveTo(px, py);
      else context.lineTo(px, py);
    }
    context.stroke();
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
