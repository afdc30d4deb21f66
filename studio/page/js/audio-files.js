// Audio for the studio: any file the browser decodes, at the rate its header
// gives, after the check `quorbel render` makes of its header (the tool's
// own, in the module); or the studio's demo mix.

import { headerSampleRate } from './wav-file.js';

const fallbackRate = 48000;

// {left, right, sampleRate, name, channels} of a file; mono plays in both
// channels and only the first two channels of a larger file are taken.
export async function decodeFile(quorbel, file) {
  const check = quorbel.checkAudioFile(file.bytes, file.name);
  if (check.problem) throw new Error(check.problem);
  const sampleRate = headerSampleRate(file.bytes) ?? fallbackRate;
  if (sampleRate < 3000 || sampleRate > 768000) {
    throw new Error(`'${file.name}' says it runs at ${sampleRate} Hz; the browser plays 3000 to 768000 Hz`);
  }
  const context = new OfflineAudioContext(2, 1, sampleRate);
  let audio;
  try {
    audio = await context.decodeAudioData(file.bytes.slice().buffer);
  } catch (error) {
    throw new Error(`cannot decode '${file.name}': ${error.message || 'not an audio format this browser reads'}`);
  }
  const decoded = quorbel.checkAudioFile(file.bytes, file.name, audio.length);
  if (decoded.problem) throw new Error(decoded.problem);
  if (audio.length === 0) throw new Error(`'${file.name}' holds no audio frames`);
  const left = audio.getChannelData(0);
  const right = audio.numberOfChannels > 1 ? audio.getChannelData(1) : left;
  return { left, right, sampleRate, name: file.name, channels: audio.numberOfChannels };
}

// The demo of `quorbel demo` with its wide part laid over the rest: mid and
// side both sound from the first moment.
export function demoAudio(quorbel) {
  const sampleRate = 48000;
  const { left, right } = quorbel.demoSignal(sampleRate, true);
  return { left, right, sampleRate, name: 'demo mix', channels: 2 };
}
