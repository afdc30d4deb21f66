// Peak meters for left, right, mid and side of what is heard, on a dB scale
// with ticks: the colours belong to the scale (green up to -18 dBFS, yellow
// to -6, orange to 0, red above), the bar falls at a fixed rate in dB per
// second of real time whatever the sample rate, a peak line holds for a
// moment, and the clip light latches at any sample past full scale until
// it is clicked.

export const meterFloorDb = -60;
export const meterTopDb = 6;
export const fallDbPerSecond = 24;
export const holdSeconds = 1.5;
const ticksDb = [6, 0, -6, -12, -18, -24, -36, -48, -60];

const fraction = (db) => Math.max(0, Math.min(1, (db - meterFloorDb) / (meterTopDb - meterFloorDb)));

export class Meters {
  constructor(container) {
    container.replaceChildren();
    const clip = document.createElement('button');
    clip.type = 'button';
    clip.className = 'clip';
    clip.id = 'clip';
    clip.textContent = 'CLIP';
    clip.title = 'Lights at any sample past full scale and stays lit until clicked';
    clip.setAttribute('aria-pressed', 'false');
    clip.addEventListener('click', () => this.clearClip());
    this.clip = clip;
    const row = document.createElement('div');
    row.className = 'meter-row';
    const scale = document.createElement('div');
    scale.className = 'meter-scale';
    scale.setAttribute('aria-hidden', 'true');
    for (const db of ticksDb) {
      const tick = document.createElement('span');
      tick.className = 'tick';
      tick.style.bottom = `${fraction(db) * 100}%`;
      tick.textContent = db > 0 ? `+${db}` : String(db);
      tick.dataset.db = String(db);
      scale.appendChild(tick);
    }
    row.appendChild(scale);
    this.bars = [];
    for (const name of ['L', 'R', 'M', 'S']) {
      const meter = document.createElement('div');
      meter.className = 'meter';
      meter.setAttribute('role', 'meter');
      meter.setAttribute('aria-label', `${name} peak level`);
      meter.setAttribute('aria-valuemin', String(meterFloorDb));
      meter.setAttribute('aria-valuemax', String(meterTopDb));
      meter.setAttribute('aria-valuenow', String(meterFloorDb));
      const track = document.createElement('div');
      track.className = 'track';
      // The dark cover hides the scale's colours above the level.
      const cover = document.createElement('div');
      cover.className = 'cover';
      const hold = document.createElement('div');
      hold.className = 'hold';
      track.append(cover, hold);
      for (const db of ticksDb) {
        const line = document.createElement('div');
        line.className = 'tick-line';
        line.style.bottom = `${fraction(db) * 100}%`;
        track.appendChild(line);
      }
      const label = document.createElement('span');
      label.className = 'meter-name';
      label.textContent = name;
      meter.append(label, track);
      row.appendChild(meter);
      const entry = { meter, cover, hold, shownDb: meterFloorDb, holdDb: meterFloorDb, heldAt: 0, drawn: null };
      this.bars.push(entry);
      this.draw(entry);
    }
    const values = document.createElement('div');
    values.className = 'meter-values';
    this.readout = values;
    container.append(clip, row, values);
    this.lastTime = null;
  }

  clearClip() {
    this.clip.classList.remove('lit');
    this.clip.setAttribute('aria-pressed', 'false');
  }

  // Peaks (linear) since the last call, samples past full scale, and the
  // time now in milliseconds.
  show(levels, overs = 0, now = performance.now()) {
    const seconds = this.lastTime === null ? 0 : Math.max(0, (now - this.lastTime) / 1000);
    this.lastTime = now;
    if (overs > 0 && !this.clip.classList.contains('lit')) {
      this.clip.classList.add('lit');
      this.clip.setAttribute('aria-pressed', 'true');
    }
    levels.forEach((level, i) => {
      const entry = this.bars[i];
      const db = level > 0 ? Math.max(meterFloorDb, 20 * Math.log10(level)) : meterFloorDb;
      entry.shownDb = Math.max(db, entry.shownDb - fallDbPerSecond * seconds);
      if (db >= entry.holdDb) {
        entry.holdDb = db;
        entry.heldAt = now;
      } else if (now - entry.heldAt > holdSeconds * 1000) {
        entry.holdDb = Math.max(entry.shownDb, entry.holdDb - fallDbPerSecond * seconds);
      }
      this.draw(entry);
    });
    // The numbers ten times a second, as fast as they can be read: a text
    // that changes costs the page a layout.
    if (!(now - this.readoutAt < 100)) {
      this.readoutAt = now;
      const text = this.bars.map((b) => (b.holdDb <= meterFloorDb ? '−∞' : b.holdDb.toFixed(1))).join(' ');
      if (this.readout.textContent !== text) this.readout.textContent = text;
    }
  }

  // Down to the floor at once: the player stopped.
  rest() {
    this.lastTime = null;
    for (const entry of this.bars) {
      entry.shownDb = meterFloorDb;
      entry.holdDb = meterFloorDb;
      this.draw(entry);
    }
    this.readout.textContent = '';
    this.readoutAt = undefined;
  }

  draw(entry) {
    const key = `${entry.shownDb.toFixed(1)} ${entry.holdDb.toFixed(1)}`;
    if (entry.drawn === key) return;
    entry.drawn = key;
    // The cover hangs from the top over what is above the level; the peak
    // line is the top edge of a box the track's height, moved down.
    entry.cover.style.transform = `scaleY(${1 - fraction(entry.shownDb)})`;
    entry.hold.style.transform = `translateY(${(1 - fraction(entry.holdDb)) * 100}%)`;
    entry.hold.hidden = entry.holdDb <= meterFloorDb;
    entry.meter.setAttribute('aria-valuenow', entry.shownDb.toFixed(1));
  }
}
