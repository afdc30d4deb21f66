// The analyser: the browser's own FFT (AnalyserNode) of the mid and side
// after the effect, and before it, read as levels in dBFS: each point, a
// twelfth of an octave from the next, sums the power of the bins within a
// twelfth of an octave either side (and at least kMinimumHalfBins either
// side, so that a low tone's whole main lobe is in its band), and the sum
// is scaled by the window's power, so that a sine of peak amplitude A reads
// 20 log10 A dBFS at any rate and resolution. Noise reads the power in each
// point's band, on the same scale: white noise rises 3 dB an octave and pink
// noise is level, before the slope. The slope tilts what is drawn by so many
// dB per octave about 1 kHz; the levels themselves (`shown`, the pointer's
// readout) stay in dBFS. Levels are averaged in power over the speed's time
// constant, in the page's frames (frame-clock.js). It runs only while the audio plays;
// frozen, it keeps what it showed and does nothing more.

import { everyFrame, stopFrames } from './frame-clock.js';

const lowestHz = 20;
const silentDb = -200;
const kMinimumHalfBins = 4;
const tiltPivotHz = 1000;
// 10^(dB / 10) = e^(dB ln 10 / 10).
const powerPerDb = Math.LN10 / 10;

// The AnalyserNode's Blackman window (alpha 0.16) and its mean power.
const windowPower = 0.42 * 0.42 + (0.5 * 0.5) / 2 + (0.08 * 0.08) / 2;
// A sine of peak A has |X| = A/2 at its bin; its bins' powers add up to
// (A/2)^2 times the window's mean power.
const sineScaleDb = 10 * Math.log10(4 / windowPower);

export const slopesDbPerOctave = [0, 3, 4.5];
export const resolutions = { low: 4096, medium: 8192, high: 16384, max: 32768 };
// Seconds for the averaged power to come within 1/e of a change.
export const speeds = { fast: 0.03, medium: 0.12, slow: 0.5, 'very slow': 2 };

export class Analyser {
  // onSpectra(frequencyHz, [pre mid, pre side, post mid, post side] | null):
  // what to draw, in dBFS with the slope applied.
  constructor(onSpectra) {
    this.onSpectra = onSpectra;
    this.running = false;
    this.frames = 0;
    this.slopeDbPerOctave = 0;
    this.fftSize = resolutions.medium;
    this.speedSeconds = speeds.medium;
    this.frozen = false;
    this.step = (now) => this.update(now);
  }

  setSlope(dbPerOctave) {
    this.slopeDbPerOctave = dbPerOctave;
    this.makeTilt();
    this.publish();
  }

  setResolution(fftSize) {
    this.fftSize = fftSize;
    if (this.analysers) this.prepare(this.analysers);
  }

  setSpeed(seconds) {
    this.speedSeconds = seconds;
  }

  setFrozen(frozen) {
    this.frozen = frozen;
    if (!frozen && !this.running) this.onSpectra(null, null);
  }

  // analysers: [post mid, post side, pre mid, pre side] AnalyserNodes.
  start(analysers) {
    if (!analysers) return;
    this.prepare(analysers);
    if (this.running) return;
    this.running = true;
    this.lastTime = null;
    everyFrame(this.step);
  }

  prepare(analysers) {
    this.analysers = analysers;
    for (const node of analysers) node.fftSize = this.fftSize;
    const node = analysers[0];
    const rate = node.context.sampleRate;
    const bins = node.frequencyBinCount;
    this.binHz = rate / node.fftSize;
    this.raw = analysers.map(() => new Float32Array(bins));
    this.binPower = new Float64Array(bins);
    const points = [];
    for (let hz = lowestHz; hz < rate / 2; hz *= Math.pow(2, 1 / 12)) points.push(hz);
    if (!this.frequencyHz || this.frequencyHz.length !== points.length || this.frequencyHz[points.length - 1] !== points[points.length - 1]) {
      this.frequencyHz = Float64Array.from(points);
      this.power = [0, 1, 2, 3].map(() => new Float64Array(points.length));
      this.shown = [0, 1, 2, 3].map(() => new Float64Array(points.length).fill(silentDb));
      this.drawn = [0, 1, 2, 3].map(() => new Float64Array(points.length).fill(silentDb));
      this.makeTilt();
    }
    this.ranges = points.map((hz) => {
      const centre = hz / this.binHz;
      const low = Math.max(1, Math.min(Math.floor((hz * Math.pow(2, -1 / 12)) / this.binHz), Math.floor(centre - kMinimumHalfBins)));
      const high = Math.min(bins - 1, Math.max(low, Math.ceil((hz * Math.pow(2, 1 / 12)) / this.binHz), Math.ceil(centre + kMinimumHalfBins)));
      return [low, high];
    });
  }

  makeTilt() {
    if (!this.frequencyHz) return;
    this.tilt = Float64Array.from(this.frequencyHz, (hz) => this.slopeDbPerOctave * Math.log2(hz / tiltPivotHz));
  }

  stop() {
    if (!this.running) return;
    this.running = false;
    stopFrames(this.step);
    this.power?.forEach((p) => p.fill(0));
    this.shown?.forEach((s) => s.fill(silentDb));
    if (!this.frozen) this.onSpectra(null, null);
  }

  update(now) {
    // Frozen, the levels stay as drawn, for the readout too.
    if (this.frozen) {
      this.lastTime = null;
      return;
    }
    const seconds = this.lastTime === null ? Infinity : Math.min(1, (now - this.lastTime) / 1000);
    this.lastTime = now;
    // The weight the newest frame gets in the average.
    const fresh = this.speedSeconds > 0 ? 1 - Math.exp(-seconds / this.speedSeconds) : 1;
    const binPower = this.binPower;
    for (let c = 0; c < 4; c++) {
      const raw = this.raw[c];
      this.analysers[c].getFloatFrequencyData(raw);
      for (let k = 0; k < raw.length; k++) binPower[k] = Math.exp(raw[k] * powerPerDb);
      const power = this.power[c];
      const shown = this.shown[c];
      for (let i = 0; i < this.ranges.length; i++) {
        const range = this.ranges[i];
        let sum = 0;
        for (let k = range[0]; k <= range[1]; k++) sum += binPower[k];
        power[i] += fresh * (sum - power[i]);
        shown[i] = power[i] > 0 ? 10 * Math.log10(power[i]) + sineScaleDb : silentDb;
      }
    }
    this.frames += 1;
    this.publish();
  }

  // The level in dBFS at a frequency of channel c (0 post mid, 1 post side,
  // 2 pre mid, 3 pre side), at the nearest point; null when nothing runs.
  levelAt(c, hz) {
    if (!this.frequencyHz || (!this.running && !this.frozen)) return null;
    return this.shown[c][this.nearest(hz)];
  }

  nearest(hz) {
    const step = Math.log2(hz / lowestHz) * 12;
    return Math.max(0, Math.min(this.frequencyHz.length - 1, Math.round(step)));
  }

  // The highest point of the louder of post mid and post side within a
  // third of an octave of hz, at the frequency of the strongest bin in its
  // band, between bins by a parabola through the bin and its neighbours'
  // dB: {frequencyHz, side, db} or null.
  peakNear(hz) {
    if (!this.frequencyHz) return null;
    const at = this.nearest(hz);
    let best = null;
    for (let i = Math.max(0, at - 4); i <= Math.min(this.frequencyHz.length - 1, at + 4); i++) {
      for (const c of [0, 1]) {
        const db = this.shown[c][i];
        if (!best || db > best.db) best = { i, c, db };
      }
    }
    if (!best || best.db <= silentDb) return null;
    const raw = this.raw[best.c];
    const [low, high] = this.ranges[best.i];
    let k = low;
    for (let j = low; j <= high; j++) if (raw[j] > raw[k]) k = j;
    let offset = 0;
    if (k > 0 && k < raw.length - 1) {
      const curvature = raw[k - 1] - 2 * raw[k] + raw[k + 1];
      if (curvature < 0) offset = (0.5 * (raw[k - 1] - raw[k + 1])) / curvature;
    }
    return { frequencyHz: (k + offset) * this.binHz, side: best.c === 1, db: best.db };
  }

  // What is drawn: the levels with the slope, in the view's order (before
  // the effect first, dimmed, under the after).
  publish() {
    if (!this.shown || (!this.running && !this.frozen)) return;
    const order = [2, 3, 0, 1];
    const spectra = order.map((c) => {
      const drawn = this.drawn[c];
      for (let i = 0; i < drawn.length; i++) drawn[i] = this.shown[c][i] + this.tilt[i];
      return drawn;
    });
    this.onSpectra(this.frequencyHz, spectra);
  }
}
