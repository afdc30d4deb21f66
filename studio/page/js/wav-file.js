// WAV files: writing the offline render as 32-bit float, and finding the
// sample rate of a file before the browser decodes it (decoding resamples
// to the rate it is asked for, so the page asks for the file's own).

// Interleaved 32-bit float WAV (format 3, with its fact chunk) of channel arrays.
export function floatWav(channels, sampleRate) {
  const frames = channels[0].length;
  const count = channels.length;
  const dataBytes = frames * count * 4;
  const buffer = new ArrayBuffer(12 + 26 + 12 + 8 + dataBytes);
  const view = new DataView(buffer);
  let at = 0;
  const text = (s) => {
    for (let i = 0; i < s.length; i++) view.setUint8(at++, s.charCodeAt(i));
  };
  const u32 = (v) => {
    view.setUint32(at, v, true);
    at += 4;
  };
  const u16 = (v) => {
    view.setUint16(at, v, true);
    at += 2;
  };
  text('RIFF');
  u32(buffer.byteLength - 8);
  text('WAVE');
  text('fmt ');
  u32(18);
  u16(3); // IEEE float
  u16(count);
  u32(sampleRate);
  u32(sampleRate * count * 4);
  u16(count * 4);
  u16(32);
  u16(0);
  text('fact');
  u32(4);
  u32(frames);
  text('data');
  u32(dataBytes);
  for (let i = 0; i < frames; i++) {
    for (let c = 0; c < count; c++) {
      view.setFloat32(at, channels[c][i], true);
      at += 4;
    }
  }
  return new Blob([buffer], { type: 'audio/wav' });
}

// The sample rate written in a WAV, AIFF, FLAC or Ogg (Vorbis, Opus) header,
// or null when the file is none of these or does not say.
export function headerSampleRate(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const tag = (at, s) => [...s].every((c, i) => bytes[at + i] === c.charCodeAt(0));
  if (bytes.length >= 12 && (tag(0, 'RIFF') || tag(0, 'RIFX')) && tag(8, 'WAVE')) {
    const little = tag(0, 'RIFF');
    for (let at = 12; at + 8 <= bytes.length; ) {
      const size = view.getUint32(at + 4, little);
      if (tag(at, 'fmt ') && at + 16 <= bytes.length) return view.getUint32(at + 12, little);
      at += 8 + size + (size & 1);
    }
    return null;
  }
  if (bytes.length >= 12 && tag(0, 'FORM') && (tag(8, 'AIFF') || tag(8, 'AIFC'))) {
    for (let at = 12; at + 8 <= bytes.length; ) {
      const size = view.getUint32(at + 4, false);
      if (tag(at, 'COMM') && at + 26 <= bytes.length) {
        // An 80-bit extended float.
        const exponent = view.getUint16(at + 16, false) & 0x7fff;
        const mantissa = view.getUint32(at + 18, false);
        return Math.round(mantissa * Math.pow(2, exponent - 16383 - 31));
      }
      at += 8 + size + (size & 1);
    }
    return null;
  }
  if (bytes.length >= 26 && tag(0, 'fLaC')) {
    // STREAMINFO: 20 bits of rate after 10 bytes of block sizes.
    return (bytes[18] << 12) | (bytes[19] << 4) | (bytes[20] >> 4);
  }
  if (bytes.length >= 64 && tag(0, 'OggS')) {
    const packet = 28;
    if (bytes[packet] === 1 && tag(packet + 1, 'vorbis')) return view.getUint32(packet + 12, true);
    if (tag(packet, 'OpusHead')) return 48000; // Opus always decodes at 48 kHz
  }
  return null;
}
