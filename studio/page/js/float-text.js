// A 32-bit float as the fewest digits that read back as the same float, for
// labels and for the command line the page writes. (The panels show the
// module's own text of each setting.)

export function shortestFloatText(value) {
  if (Number.isNaN(value)) return 'nan';
  if (!Number.isFinite(value)) return value > 0 ? 'inf' : '-inf';
  for (let digits = 1; digits <= 9; digits++) {
    const text = String(Number(value.toPrecision(digits)));
    if (Math.fround(Number(text)) === value) return text;
  }
  return String(value);
}
