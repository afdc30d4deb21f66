// The presets the studio ships: starting points for sounds a game moves
// through the effect, in the tool's preset JSON. Bands are laid out as at the
// defaults, lowest frequency on band 4 and highest on band 1.

export const factoryPresets = [
  {
    // Steps that read through a mix: no rumble or handling thumps, less of
    // the boxy floor resonance, more heel click and grit; the lows of the
    // sides cut so that many overlapping steps sum to a steady centre.
    name: 'Footsteps',
    settings: {
      band4Enabled: true, band4Channel: 'mid', band4Type: 'highpass', band4FrequencyHz: 70,
      band3Enabled: true, band3Channel: 'mid', band3FrequencyHz: 320, band3GainDb: -3.5, band3Q: 1.4,
      band2Enabled: true, band2Channel: 'mid', band2FrequencyHz: 5000, band2GainDb: 3, band2Q: 1,
      band1Enabled: true, band1Channel: 'side', band1Type: 'lowshelf', band1FrequencyHz: 400, band1GainDb: -12,
    },
  },
  {
    // Speech that stays understood under music and effects: rumble and
    // proximity bass gone, the mud at 250 Hz eased, presence lifted; the
    // sides' highs lowered so room and spill do not smear the consonants.
    name: 'Dialogue',
    settings: {
      band4Enabled: true, band4Channel: 'mid', band4Type: 'highpass', band4FrequencyHz: 90,
      band3Enabled: true, band3Channel: 'mid', band3FrequencyHz: 250, band3GainDb: -2.5, band3Q: 1,
      band2Enabled: true, band2Channel: 'mid', band2FrequencyHz: 3200, band2GainDb: 3, band2Q: 0.8,
      band1Enabled: true, band1Channel: 'side', band1Type: 'highshelf', band1FrequencyHz: 3000, band1GainDb: -6,
    },
  },
  {
    // A source far away: the air takes the highs (a low pass at 3.5 kHz,
    // the presence below it softened), the proximity bass is gone, and the
    // image narrows (a broad cut of the sides).
    name: 'Distance',
    settings: {
      band4Enabled: true, band4Channel: 'mid', band4Type: 'lowshelf', band4FrequencyHz: 150, band4GainDb: -6,
      band3Enabled: true, band3Channel: 'side', band3FrequencyHz: 800, band3GainDb: -9, band3Q: 0.4,
      band2Enabled: true, band2Channel: 'mid', band2FrequencyHz: 1800, band2GainDb: -3, band2Q: 0.7,
      band1Enabled: true, band1Channel: 'mid', band1Type: 'lowpass', band1FrequencyHz: 3500,
    },
  },
  {
    // A two-way radio: the band of a small speaker, 400 Hz to 3.2 kHz, with
    // its nasal honk at 1.6 kHz, and the sides cut deep over that band so it
    // sounds nearly mono.
    name: 'Radio',
    settings: {
      band4Enabled: true, band4Channel: 'mid', band4Type: 'highpass', band4FrequencyHz: 400,
      band3Enabled: true, band3Channel: 'side', band3FrequencyHz: 1500, band3GainDb: -18, band3Q: 0.3,
      band2Enabled: true, band2Channel: 'mid', band2FrequencyHz: 1600, band2GainDb: 6, band2Q: 1.5,
      band1Enabled: true, band1Channel: 'mid', band1Type: 'lowpass', band1FrequencyHz: 3200,
    },
  },
];
