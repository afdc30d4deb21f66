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

// The shapes a Butterworth band builds, by the module's numbers
// (quorbel_filter_shape), and their names on the page.
export const FilterShape = Object.freeze({ LowPass: 0, HighPass: 1, LowShelf: 4, HighShelf: 5 });

const shapeLabels = new Map([
  [FilterShape.LowPass, 'low pass'],
  [FilterShape.HighPass, 'high pass'],
  [FilterShape.LowShelf, 'low shelf'],
  [FilterShape.HighShelf, 'high shelf'],
]);

// The name of the shape the module builds for a type code.
export function shapeLabel(shape) {
  return shapeLabels.get(shape);
}

// The type codes the page offers, each named by the shape the module builds
// for it.
const offeredTypes = [0, 1, 2, 3];

export const channels = [
  { value: 0, label: 'mid' },
  { value: 1, label: 'side' },
];

// [{number, label, ids: {Enabled: 0, ...}, butterworth, shapeOf, filterTypes}]
// from the module's params, in the plug-in's order; shapeOf(type) and
// filterTypes (the offered codes with their labels) come from the module's
// own type code to shape map.
//
// number is the plug-in's (band4FrequencyHz is band 4's); label is the
// number the page shows, counting the bands from left to right as they sit
// at their default frequencies, so that the handles read 1 to 4 along the
// axis (the plug-in's band 4 is the lowest).
export function bandsOf(params, quorbel) {
  const shapeOf = (type) => quorbel.filterShape(type);
  const filterTypes = offeredTypes.map((value) => ({ value, label: shapeLabel(shapeOf(value)) }));
  const bands = new Map();
  for (const param of params) {
    const match = /^band(\d+)(\w+)$/.exec(param.name);
    if (!match) continue;
    const number = Number(match[1]);
    if (!bands.has(number)) bands.set(number, { number, ids: {} });
    bands.get(number).ids[match[2]] = param.id;
  }
  const ordered = [...bands.values()].sort((a, b) => a.number - b.number);
  const defaultHz = (band) => params[band.ids.FrequencyHz]?.defaultValue ?? 0;
  const alongTheAxis = [...ordered].sort((a, b) => defaultHz(a) - defaultHz(b) || a.number - b.number);
  return ordered.map((band) => ({
    ...band,
    label: alongTheAxis.indexOf(band) + 1,
    butterworth: band.ids.Type !== undefined,
    shapeOf,
    filterTypes,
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
  const shape = band.shapeOf(typeValue);
  return shape === FilterShape.LowShelf || shape === FilterShape.HighShelf;
}
