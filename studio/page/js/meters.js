// Peak meters for left, right, mid and side, with a short hold, from the
// levels the worklet reports.

const floorDb = -60;

export class Meters {
  constructor(container) {
    this.bars = [];
    for (const name of ['L', 'R', 'M', 'S']) {
      const meter = document.createElement('div');
      meter.className = 'meter';
      meter.setAttribute('role', 'meter');
      meter.setAttribute('aria-label', `${name} peak level`);
      meter.setAttribute('aria-valuemin', String(floorDb));
      meter.setAttribute('aria-valuemax', '6');
      const bar = document.createElement('div');
      bar.className = 'bar';
      const label = document.createElement('span');
      label.className = 'meter-name';
      label.textContent = name;
      const value = document.createElement('span');
      value.className = 'meter-value';
      meter.append(bar, label, value);
      container.appendChild(meter);
      this.bars.push({ meter, bar, value, shownDb: floorDb });
    }
  }

  show(levels) {
    levels.forEach((level, i) => {
      const entry = this.bars[i];
      const db = level > 0 ? Math.max(floorDb, 20 * Math.log10(level)) : floorDb;
      // Falls back slowly, rises at once.
      entry.shownDb = Math.max(db, entry.shownDb - 1.5);
      const fraction = (entry.shownDb - floorDb) / (6 - floorDb);
      entry.bar.style.height = `${Math.max(0, Math.min(1, fraction)) * 100}%`;
      entry.bar.classList.toggle('over', db > 0);
      entry.value.textContent = entry.shownDb <= floorDb ? '−∞' : entry.shownDb.toFixed(1);
      entry.meter.setAttribute('aria-valuenow', entry.shownDb.toFixed(1));
    });
  }
}
