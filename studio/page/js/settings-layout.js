// The bands as the page shows them, read from the module's settings table:
// band n owns the settings named band<n>..., by their field.

export const BandField = Object.freeze({
  Enabled: 'Enabled',
  Channel: 'Channel',
  GainDb: 'GainDb',
  FrequencyHz: 'FrequencyHz',
  Type: 'Type',
  Q: 'Q',
});

export const filterTypes = [
  { value: 0, label: 'low pass' },
  { value: 1, label: 'high shelf' },
  { value: 2, label: 'high pass' },
  { value: 3, label: 'low shelf' },
];

export const channels = [
  { value: 0, label: 'mid' },
  { value: 1, label: 'side' },
];

// [{number, ids: {Enabled: 0, ...}, butterworth}] from the module's params.
export function bandsOf(params) {
  const bands = new Map();
  for (const param of params) {
    const match = /^band(\d+)(\w+)$/.exec(param.name);
    if (!match) continue;
    const number = Number(match[1]);
    if (!bands.has(number)) bands.set(number, { number, ids: {} });
    bands.get(number).ids[match[2]] = param.id;
  }
  return [...bands.values()]
    .sort((a, b) => a.number - b.number)
    .map((band) => ({ ...band, butterworth: band.ids.Type !== undefined }));
}

// A channel value selects side only when it is exactly 1.
export function isSide(channelValue) {
  return channelValue === 1;
}

// Any type other than 0, 2 and 3 builds a high shelf.
export function effectiveType(typeValue) {
  return typeValue === 0 || typeValue === 2 || typeValue === 3 ? typeValue : 1;
}

// Whether a band's gain acts: shelves and peaking bands, not low or high pass.
export function gainActs(band, typeValue) {
  if (!band.butterworth) return true;
  const type = effectiveType(typeValue);
  return type === 1 || type === 3;
}
