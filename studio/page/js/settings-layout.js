// The bands as the page shows them, read from the module's settings table:
// each setting says which band it belongs to and what it is there (its
// role), and a band keeps its settings' IDs by role.

export const BandField = Object.freeze({
  Enabled: 'Enabled',
  Channel: 'Channel',
  GainDb: 'GainDb',
  FrequencyHz: 'FrequencyHz',
  Type: 'Type',
  Q: 'Q',
});

// [{number, label, ids: {Enabled: 0, ...}, butterworth, channels, filterTypes,
//   shapeOf, shapeName, usesGain}] from the module's params, in the
// plug-in's order. The channels and the type codes offered, with their
// names, and what a type code builds (shapeOf), its name (shapeName) and
// whether its gain acts (usesGain) all come from the module.
//
// number is the plug-in's (band4FrequencyHz is band 4's); label is the
// number the page shows, counting the bands from left to right as they sit
// at their default frequencies, so that the handles read 1 to 4 along the
// axis (the plug-in's band 4 is the lowest).
export function bandsOf(params, quorbel) {
  const shapeOf = (type) => quorbel.filterShape(type);
  const shapeName = (type) => quorbel.shapeName(shapeOf(type));
  const usesGain = (type) => quorbel.shapeUsesGain(shapeOf(type));
  const bands = new Map();
  for (const param of params) {
    if (!(param.band >= 0) || !param.role) continue;
    const number = param.band + 1;
    if (!bands.has(number)) bands.set(number, { number, ids: {} });
    bands.get(number).ids[param.role] = param.id;
  }
  const ordered = [...bands.values()].sort((a, b) => a.number - b.number);
  const defaultHz = (band) => params[band.ids.FrequencyHz]?.defaultValue ?? 0;
  const alongTheAxis = [...ordered].sort((a, b) => defaultHz(a) - defaultHz(b) || a.number - b.number);
  return ordered.map((band) => ({
    ...band,
    label: alongTheAxis.indexOf(band) + 1,
    butterworth: band.ids.Type !== undefined,
    channels: quorbel.channels,
    filterTypes: quorbel.filterTypes,
    shapeOf,
    shapeName,
    usesGain,
  }));
}

// The page's name of a band, by its label.
export function bandTitle(band) {
  return `Band ${band.label}`;
}

// A channel value selects side only when it is exactly 1.
export function isSide(channelValue) {
  return channelValue === 1;
}

// Whether a band's gain acts: shelves and peaking bands, not low or high
// pass. A band without a type value yet counts as a shelf.
export function gainActs(band, typeValue) {
  if (!band.butterworth || !Number.isInteger(typeValue)) return true;
  return band.usesGain(typeValue);
}
