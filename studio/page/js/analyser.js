// The analyser: the browser's own FFT (AnalyserNode) of the mid and side
// after the effect, and before it, smoothed to a sixth of an octave around
// points a twelfth of an octave apart, rising at once and falling at a fixed
// rate. It runs only while the audio plays.

const fallDbPerSecond = 30;
const lowestHz = 20;
const silentDb = -200;

export class Analyser {
  // onSpectra(frequencyHz, [pre mid, pre side, post mid, post side] | null).
  constructor(onSpectra) {
    this.onSpectra = onSpectra;
    this.running = false;
    this.frames = 0;
  }

  // analysers: [post mid, post side, pre mid, pre side] AnalyserNodes.
  start(analysers) {
    if (!analysers) return;
    this.analysers = analysers;
    const node = analysers[0];
    const rate = node.context.sampleRate;
    const bins = node.frequencyBinCount;
    this.binHz = rate / node.fftSize;
    this.raw = analysers.map(() => new Float32Array(bins));
    const points = [];
    for (let hz = lowestHz; hz < rate / 2; hz *= Math.pow(2, 1 / 12)) points.push(hz);
    this.frequencyHz = Float64Array.from(points);
    // Each point averages the bins within a twelfth of an octave either side.
    this.ranges = points.map((hz) => {
      const low = Math.max(1, Math.floor((hz * Math.pow(2, -1 / 12)) / this.binHz));
      const high = Math.min(bins - 1, Math.max(low, Math.ceil((hz * Math.pow(2, 1 / 12)) / this.binHz)));
      return [low, high];
    });
    this.shown = [0, 1, 2, 3].map(() => new Float64Array(points.length).fill(silentDb));
    if (this.running) return;
    this.running = true;
    this.lastTime = null;
    const step = (now) => {
      if (!this.running) return;
      this.update(now);
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }

  stop() {
    if (!this.running) return;
    this.running = false;
    this.onSpectra(null, null);
  }

  update(now) {
    const seconds = this.lastTime === null ? 0 : Math.min(0.25, (now - this.lastTime) / 1000);
    this.lastTime = now;
    this.analysers.forEach((analyser, c) => analyser.getFloatFrequencyData(this.raw[c]));
    // Shown in the view's order: before the effect first, dimmed, under the after.
    const order = [2, 3, 0, 1];
    const spectra = order.map((c) => {
      const raw = this.raw[c];
      const shown = this.shown[c];
      this.ranges.forEach(([low, high], i) => {
        let power = 0;
        for (let k = low; k <= high; k++) power += Math.pow(10, raw[k] / 10);
        const db = power > 0 ? 10 * Math.log10(power / (high - low + 1)) : silentDb;
        shown[i] = Math.max(db, shown[i] - fallDbPerSecond * seconds);
      });
      return shown;
    });
    this.frames += 1;
    this.onSpectra(this.frequencyHz, spectra);
  }
}
