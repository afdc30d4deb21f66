// The loaded audio through a fresh effect of the module, as `quorbel render`
// runs a file: the parameter object initialised with the block, the effect
// at the audio's rate, automation sent before each block, Execute in blocks
// of 1024 frames (the tool's default), into a 32-bit float WAV, with its
// peak and the samples over full scale, counted by the module.

import { floatWav } from './wav-file.js';

export const renderBlockFrames = 1024;

// onProgress(fraction) now and then; resolves to the WAV blob, the output,
// its peak (linear) and its samples over 0 dBFS.
export async function renderOffline(quorbel, audio, block, lanes, onProgress) {
  const effect = quorbel.createEffect(audio.sampleRate, block);
  const scratch = quorbel.exports.malloc(16);
  let peak = 0;
  let overs = 0;
  try {
    for (const lane of lanes) {
      const problem = effect.automate(lane.id, lane.times, lane.values);
      if (problem !== null) throw new Error(problem);
    }
    const frames = audio.left.length;
    const left = new Float32Array(frames);
    const right = new Float32Array(frames);
    let lastYield = performance.now();
    for (let start = 0; start < frames; start += renderBlockFrames) {
      const count = Math.min(renderBlockFrames, frames - start);
      effect.refreshViews();
      effect.left.set(audio.left.subarray(start, start + count));
      effect.right.set(audio.right.subarray(start, start + count));
      effect.process(count, start);
      const clip = quorbel.clipReport(effect.samplesAddress, effect.samplesAddress + 4 * effect.maxFrames, count, scratch);
      peak = Math.max(peak, clip.peak);
      overs += clip.overs;
      effect.refreshViews();
      left.set(effect.left.subarray(0, count), start);
      right.set(effect.right.subarray(0, count), start);
      if (performance.now() - lastYield > 50) {
        onProgress(start / frames);
        await new Promise((resolve) => setTimeout(resolve, 0));
        lastYield = performance.now();
      }
    }
    onProgress(1);
    return { wav: floatWav([left, right], audio.sampleRate), left, right, peak, overs };
  } finally {
    quorbel.exports.free(scratch);
    effect.destroy();
  }
}
