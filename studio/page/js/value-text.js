// Frequencies, gains and notes as the view and its handles write them.

const noteNames = ['C', 'C♯', 'D', 'D♯', 'E', 'F', 'F♯', 'G', 'G♯', 'A', 'A♯', 'B'];

// The nearest equal-tempered note (A4 = 440 Hz) and how far off, in cents.
export function noteName(hz) {
  if (!Number.isFinite(hz) || hz <= 0) return '';
  const semitones = 12 * Math.log2(hz / 440) + 69;
  const nearest = Math.round(semitones);
  const cents = Math.round((semitones - nearest) * 100);
  const name = `${noteNames[((nearest % 12) + 12) % 12]}${Math.floor(nearest / 12) - 1}`;
  return cents === 0 ? name : `${name} ${cents > 0 ? '+' : '−'}${Math.abs(cents)} ct`;
}

export function formatHz(hz) {
  return hz >= 1000 ? `${Number((hz / 1000).toFixed(3))} kHz` : `${Number(hz.toFixed(1))} Hz`;
}

export function formatDb(db) {
  return `${db > 0 ? '+' : ''}${Number(db.toFixed(2))} dB`;
}
