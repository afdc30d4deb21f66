// The studio module under Node.js: the golden-render table through the
// wasm build of the plug-in against the hashes recorded from the native
// build, the same cases through the page's path (the bridge, 128-frame
// render quanta as the worklet runs them), and automation as `render
// --automate` sends it, against values worked out here.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { QuorbelModule } from '../../studio/page/js/quorbel-module.js';
import { bandsOf, gainActs } from '../../studio/page/js/settings-layout.js';
import { buildWebDir, runQuorbel, scratchDir } from './harness.mjs';

const golden = new WebAssembly.Instance(new WebAssembly.Module(fs.readFileSync(path.join(buildWebDir, 'golden.wasm'))), {
  env: { emscripten_notify_memory_growth() {} },
  wasi_snapshot_preview1: {
    proc_exit(code) {
      throw new Error(`exit ${code}`);
    },
  },
});
const g = golden.exports;
g._initialize();
const gText = (address) => {
  const bytes = new Uint8Array(g.memory.buffer);
  let end = address;
  while (bytes[end]) end++;
  return Buffer.from(bytes.subarray(address, end)).toString('utf8');
};

const studio = QuorbelModule.instantiate(new WebAssembly.Module(fs.readFileSync(path.join(buildWebDir, 'quorbel.wasm'))));

// FNV-1a, 64 bits, over each float's little-endian bytes.
function fnv1a(floats) {
  const bytes = new Uint8Array(floats.buffer, floats.byteOffset, floats.byteLength);
  let hash = 0xcbf29ce484222325n;
  for (const byte of bytes) {
    hash ^= BigInt(byte);
    hash = (hash * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return `0x${hash.toString(16).padStart(16, '0')}`;
}

const cases = [];
for (let i = 0; i < g.golden_case_count(); i++) {
  const changes = [];
  for (let c = 0; c < g.golden_case_change_count(i); c++) {
    changes.push([g.golden_case_change_id(i, c), g.golden_case_change_value(i, c)]);
  }
  cases.push({ index: i, name: gText(g.golden_case_name(i)), rate: g.golden_case_rate(i), changes, recorded: gText(g.golden_case_recorded_hash(i)) });
}
const blockSizes = Array.from({ length: g.golden_block_size_count() }, (_, i) => g.golden_block_size(i));
const frames = g.golden_frames();
const signal = new Float32Array(g.memory.buffer, g.golden_signal(), 2 * frames).slice();

test('the golden table through the wasm plug-in gives the hashes recorded from the native build, bit for bit', () => {
  assert.equal(cases.length, 14);
  for (const c of cases) {
    for (const blockSize of blockSizes) {
      assert.equal(gText(g.golden_case_render(c.index, blockSize)), c.recorded, `${c.name}, blocks of ${blockSize} frames`);
    }
  }
});

test('the golden cases whose settings move give the native build\'s hashes through the wasm plug-in, bit for bit', () => {
  assert.ok(g.golden_moving_case_count() > 0);
  for (let i = 0; i < g.golden_moving_case_count(); i++) {
    const name = gText(g.golden_moving_case_name(i));
    const recorded = gText(g.golden_moving_case_recorded_hash(i));
    for (const blockSize of [1, 16, 64, 1024]) {
      assert.equal(gText(g.golden_moving_case_render(i, blockSize)), recorded, `${name}, blocks of ${blockSize} frames`);
    }
  }
});

// Frames start .. start + count - 1 of the golden signal through one block
// of `effect`, into the same frames of the interleaved `output`.
function processBlock(effect, output, start, count) {
  effect.refreshViews();
  for (let i = 0; i < count; i++) {
    effect.left[i] = signal[2 * (start + i)];
    effect.right[i] = signal[2 * (start + i) + 1];
  }
  effect.process(count, start);
  effect.refreshViews();
  for (let i = 0; i < count; i++) {
    output[2 * (start + i)] = effect.left[i];
    output[2 * (start + i) + 1] = effect.right[i];
  }
}

test('the golden table through the page bridge in 128-frame quanta, settings in the block, gives the recorded hashes', () => {
  for (const c of cases) {
    let block = studio.defaultBlock();
    for (const [id, value] of c.changes) block = studio.store(block, id, value);
    const effect = studio.createEffect(c.rate, block);
    const output = new Float32Array(2 * frames);
    for (let start = 0; start < frames; start += 128) {
      processBlock(effect, output, start, Math.min(128, frames - start));
    }
    effect.destroy();
    assert.equal(fnv1a(output), c.recorded, c.name);
  }
});

// Both effects run the golden signal in 1024-frame blocks; `driven` gets
// SetParam from `valueAt(t)` before each block whose value's bits changed.
function renderAutomated(rate, lanes, valueAt) {
  const automated = studio.createEffect(rate, null);
  const driven = studio.createEffect(rate, null);
  for (const lane of lanes) assert.equal(automated.automate(lane.id, lane.times, lane.values), null);
  const sent = new Map();
  const outputs = [new Float32Array(2 * frames), new Float32Array(2 * frames)];
  for (let start = 0; start < frames; start += 1024) {
    const count = Math.min(1024, frames - start);
    for (const lane of lanes) {
      const value = Math.fround(valueAt(lane, start / rate));
      if (!sent.has(lane.id) || !Object.is(sent.get(lane.id), value)) {
        driven.set(lane.id, value);
        sent.set(lane.id, value);
      }
    }
    [automated, driven].forEach((effect, e) => processBlock(effect, outputs[e], start, count));
  }
  automated.destroy();
  driven.destroy();
  return outputs;
}

test('automation moves a float in a line and ints and flags in steps, sent before each block at its first frame', () => {
  const gain = studio.param('band2GainDb').id;
  const frequency = studio.param('band2FrequencyHz').id;
  const type = studio.param('band1Type').id;
  const enabled = studio.param('band3Enabled').id;
  // 0.05 s: a little under three blocks at 48 kHz.
  const lanes = [
    { id: gain, times: [0, 0.05], values: [0, 12] },
    { id: frequency, times: [0.02, 0.06], values: [300, 3000] },
    { id: type, times: [0, 0.03], values: [1, 2] },
    { id: enabled, times: [0.01, 0.04], values: [0, 1] },
  ];
  const worked = (lane, t) => {
    const [t0, t1] = lane.times;
    const [v0, v1] = lane.values;
    if (t <= t0) return v0;
    if (t >= t1) return v1;
    if (lane.id === type || lane.id === enabled) return v0; // steps hold until the next breakpoint
    return v0 + ((v1 - v0) * (t - t0)) / (t1 - t0);
  };
  const [automated, driven] = renderAutomated(48000, lanes, worked);
  assert.equal(fnv1a(automated), fnv1a(driven));
  // And the automation did something: not the output of the first values held.
  const [held] = renderAutomated(48000, lanes.map((l) => ({ ...l, times: [0], values: [l.values[0]] })), (l) => l.values[0]);
  assert.notEqual(fnv1a(held), fnv1a(automated));
});

test('breakpoints that cannot drive a setting are refused with the reason', () => {
  const effect = studio.createEffect(48000, null);
  const gain = studio.param('band2GainDb').id;
  assert.match(effect.automate(gain, [1, 0.5], [0, 1]), /band2GainDb: time 0.5 comes after 1/);
  assert.match(effect.automate(gain, [-1], [0]), /before the start/);
  assert.match(studio.automationProblem(gain, [0, NaN], [0, 1]), /not a finite number/);
  effect.destroy();
});

// Blocks whose floats carry seeded random bits: the module's preset text
// (its float text is the snprintf fallback, Emscripten's library having no
// float to_chars) against what the native `params decode` prints.
test('preset text from the module is what params decode prints, for random float bits', () => {
  const folder = scratchDir('float-text');
  let state = 0x2545f491;
  const random = () => {
    state ^= state << 13;
    state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    return state;
  };
  const floats = studio.params.filter((p) => p.type === 2);
  try {
    for (let b = 0; b < 40; b++) {
      let block = studio.defaultBlock();
      const view = new DataView(block.buffer);
      for (const param of floats) {
        const offset = [0, 1, 5, 9, 13, 17, 21, 22, 26, 30, 34, 38, 39, 43, 47, 51, 55, 56, 60, 64, 68, 72][param.id];
        view.setUint32(offset, random(), true);
      }
      const file = path.join(folder, `random-${b}.bin`);
      fs.writeFileSync(file, block);
      const decoded = runQuorbel(['params', 'decode', file]);
      assert.equal(decoded.status, 0, decoded.stderr);
      assert.equal(studio.presetText(block), decoded.stdout, `random block ${b}`);
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

// The curve the page draws while a handle moves: the module's response from
// the coefficients the effect runs, against `quorbel response`'s impulse
// measurement. They agree within 0.01 dB over the deepest range the page
// shows (±48 dB); further down the
// measurement meets its float noise floor (near -110 dB here) while the
// computed curve goes on down, to the exact zero a pass filter puts at 0 Hz
// or the Nyquist frequency. A bell half
// a hertz wide at 20 Hz is the exception: there the float recursion's own
// rounding, fed back through poles 3e-5 from the unit circle, shapes the
// measured impulse, and the two part by up to about 1.2 dB around the bells
// (the page draws the measurement once the settings rest).
test('the response computed from the coefficients is what quorbel response measures, within 0.01 dB', () => {
  const cases = [
    { name: 'two Q 40 bells at 20 and 40 Hz', rate: 48000, roundingBelowHz: 100, roundingDb: 1.5,
      preset: { band2Channel: 'mid', band2FrequencyHz: 20, band2GainDb: 12, band2Q: 40, band3Channel: 'mid', band3FrequencyHz: 40, band3GainDb: 12, band3Q: 40, band1Enabled: false, band4Enabled: false } },
    { name: 'showcase', rate: 48000, preset: JSON.parse(studio.demoPreset()) },
    { name: 'low pass, peaks and a low shelf at 44.1 kHz', rate: 44100,
      preset: { band1Type: 'lowpass', band1FrequencyHz: 1200, band1Channel: 'mid', band2GainDb: 9, band2FrequencyHz: 60, band2Q: 4, band3GainDb: -12, band3FrequencyHz: 7000, band3Q: 0.5, band4Type: 'lowshelf', band4GainDb: -6, band4FrequencyHz: 300 } },
    { name: 'a high pass near Nyquist and a cut at 8 kHz', rate: 22050,
      preset: { band1Type: 'highpass', band1FrequencyHz: 9000, band2Channel: 'mid', band2GainDb: -24, band2FrequencyHz: 8000, band2Q: 10, band4Type: 'highshelf', band4GainDb: 6, band4FrequencyHz: 2000 } },
  ];
  const scratch = scratchDir('response');
  try {
    for (const c of cases) {
      const file = path.join(scratch, 'preset.json');
      fs.writeFileSync(file, JSON.stringify(c.preset));
      const { block, error } = studio.presetToBlock(JSON.stringify(c.preset), 'preset.json');
      assert.equal(error, undefined, c.name);
      const result = runQuorbel(['response', '--preset', file, '--rate', String(c.rate)]);
      assert.equal(result.status, 0, result.stderr);
      const measured = result.stdout.trim().split('\n').slice(1).map((line) => line.split(',').map(Number));
      const computed = studio.bandResponse(block, c.rate, measured.length);
      let worst = 0;
      let compared = 0;
      let worstRounding = 0;
      measured.forEach(([hz, mid, side], i) => {
        if (hz < (c.roundingBelowHz ?? 0)) {
          worstRounding = Math.max(worstRounding, Math.abs(mid - computed.midDb[i]), Math.abs(side - computed.sideDb[i]));
          return;
        }
        assert.ok(Math.abs(computed.frequencyHz[i] / hz - 1) < 1e-5, `${c.name}: point ${i}`);
        for (const [m, k] of [[mid, computed.midDb[i]], [side, computed.sideDb[i]]]) {
          if (m < -48) {
            assert.ok(k < -40, `${c.name}: at ${hz} Hz measured ${m} dB, computed ${k} dB`);
            continue;
          }
          compared += 1;
          worst = Math.max(worst, Math.abs(m - k));
        }
      });
      assert.ok(compared > (c.roundingBelowHz ? 1000 : 1200), `${c.name}: ${compared} points above the floor`);
      assert.ok(worstRounding <= (c.roundingDb ?? 0), `${c.name}: ${worstRounding} dB apart below ${c.roundingBelowHz} Hz`);
      assert.ok(worst < 0.01, `${c.name}: the computed curve differs from quorbel response by up to ${worst} dB`);
      // The bands' own curves multiply to the sums.
      const i = measured.length >> 1;
      const sum = (side) => computed.bands.reduce((total, band, b) => total + (band.runs && band.side === side ? computed.bandDb[b][i] : 0), 0);
      assert.ok(Math.abs(sum(false) - computed.midDb[i]) < 1e-9 && Math.abs(sum(true) - computed.sideDb[i]) < 1e-9, c.name);
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});

test('a peaking band the effect passes by is reported with the reason, and the band that runs is not', () => {
  const cases = [
    { preset: { band2Q: 0, band2GainDb: 12 }, reason: 'Q is not above 0' },
    { preset: { band2FrequencyHz: -100, band2GainDb: 12 }, reason: 'the frequency is not above 0 Hz' },
    { preset: { band2GainDb: 'nan' }, reason: 'the gain is not a finite number' },
    { preset: { band2FrequencyHz: 30000, band2GainDb: 6 }, reason: 'the frequency is not below the Nyquist frequency' },
    { preset: { band2FrequencyHz: 3000, band2GainDb: 6 }, reason: '' },
  ];
  for (const c of cases) {
    const { block } = studio.presetToBlock(JSON.stringify(c.preset), 'case.json');
    const response = studio.bandResponse(block, 48000, 64);
    const band = response.bands[1];
    assert.equal(band.enabled, true);
    assert.equal(band.runs, c.reason === '', JSON.stringify(c.preset));
    assert.equal(band.reason, c.reason, JSON.stringify(c.preset));
    if (!band.runs) assert.ok(response.bandDb[1].every((db) => db === 0));
  }
});

test('the page learns from the module which shape each Butterworth type code builds', () => {
  // 0 low pass, 2 high pass, 3 low shelf; 1 and every code without a shape
  // of its own a high shelf. The numbers are filters::FilterShape's.
  const lowPass = 0;
  const highPass = 1;
  const lowShelf = 4;
  const highShelf = 5;
  const cases = [[0, lowPass], [1, highShelf], [2, highPass], [3, lowShelf], [4, highShelf], [-1, highShelf], [1000, highShelf]];
  for (const [type, shape] of cases) assert.equal(studio.filterShape(type), shape, `type ${type}`);
});

test('the page finds each band\'s settings by the band and role the module gives, whatever their names', () => {
  // Every setting renamed to something that says nothing.
  const renamed = studio.params.map((p) => ({ ...p, name: `setting${p.id}` }));
  const bands = bandsOf(renamed, studio);
  const butterworth = (first) => ({ Enabled: first, Channel: first + 1, GainDb: first + 2, FrequencyHz: first + 3, Type: first + 4, Q: first + 5 });
  const peaking = (first) => ({ Enabled: first, Channel: first + 1, GainDb: first + 2, FrequencyHz: first + 3, Q: first + 4 });
  assert.deepEqual(bands.map((b) => [b.number, b.ids, b.butterworth]), [
    [1, butterworth(0), true],
    [2, peaking(6), false],
    [3, peaking(11), false],
    [4, butterworth(16), true],
  ]);
  // Shown from left to right by their default frequencies: 5000, 1000, 500, 120 Hz.
  assert.deepEqual(bands.map((b) => b.label), [4, 3, 2, 1]);
});

test('the page\'s channel and type choices are the module\'s, and a shape the module gains appears with no JavaScript edit', () => {
  // Type codes 0 low pass, 1 high shelf, 2 high pass, 3 low shelf.
  assert.deepEqual(studio.filterTypes, [
    { value: 0, label: 'low pass' },
    { value: 1, label: 'high shelf' },
    { value: 2, label: 'high pass' },
    { value: 3, label: 'low shelf' },
  ]);
  assert.deepEqual(studio.channels, [{ value: 0, label: 'mid' }, { value: 1, label: 'side' }]);
  const [band1, band2] = bandsOf(studio.params, studio);
  assert.deepEqual(band1.filterTypes, studio.filterTypes);
  assert.deepEqual([0, 1, 2, 3, 7].map((type) => gainActs(band1, type)), [false, true, false, true, true]);
  assert.equal(band1.shapeName(7), 'high shelf');
  assert.equal(gainActs(band2, 0), true);

  // A module that builds a fifth shape, a tilt at code 4 that uses its gain.
  const tilt = 9;
  const grown = Object.create(studio);
  grown.filterTypes = [...studio.filterTypes, { value: 4, label: 'tilt' }];
  grown.filterShape = (type) => (type === 4 ? tilt : studio.filterShape(type));
  grown.shapeName = (shape) => (shape === tilt ? 'tilt' : studio.shapeName(shape));
  grown.shapeUsesGain = (shape) => shape === tilt || studio.shapeUsesGain(shape);
  const [grownBand1] = bandsOf(grown.params, grown);
  assert.deepEqual(grownBand1.filterTypes.at(-1), { value: 4, label: 'tilt' });
  assert.equal(grownBand1.shapeName(4), 'tilt');
  assert.equal(gainActs(grownBand1, 4), true);
});

// The monitor's crossfade, in the module: with the effect's output at 1 and
// the dry signal at 0, what is heard is the weight itself, which must be the
// raised cosine 0.5 - 0.5 cos(pi n / N) over N = 20 ms of frames and then
// exactly the new setting; a setting asked for during a crossfade follows
// when it ends.
test('a monitor switch crossfades with a raised cosine over 20 ms, lands exactly, and queues a change made meanwhile', () => {
  const rate = 48000;
  const fade = 0.02 * rate;
  const monitor = studio.createMonitor(rate);
  const effect = studio.createEffect(rate, studio.defaultBlock());
  const plain = { bypass: false, matched: false, solo: 0, listen: 0, trimDb: 0 };
  // Before the first block a setting is taken at once.
  studio.setMonitor(monitor, { ...plain, bypass: true });
  const heard = [];
  const run = (frames) => {
    monitor.refreshViews();
    effect.refreshViews();
    for (let i = 0; i < frames; i++) {
      effect.left[i] = 1;
      effect.right[i] = 1;
      monitor.dry[i] = 0;
      monitor.dryRight[i] = 0;
    }
    monitor.process(effect, frames);
    effect.refreshViews();
    heard.push(...effect.left.subarray(0, frames));
  };
  run(128);
  assert.deepEqual(heard, new Array(128).fill(0), 'bypassed from the first frame');
  heard.length = 0;
  studio.setMonitor(monitor, plain);
  run(480);
  // Halfway through, listen to side only (silent for equal channels): it waits for this crossfade.
  studio.setMonitor(monitor, { ...plain, listen: 2 });
  for (let n = 0; n < 4; n++) run(128);
  let worst = 0;
  for (let n = 0; n <= fade; n++) worst = Math.max(worst, Math.abs(heard[n] - (0.5 - 0.5 * Math.cos((Math.PI * n) / fade))));
  assert.ok(worst < 1e-7, `the weight is the raised cosine within ${worst}`);
  // Then, from the next frame on, the side-only crossfade: from 1 down by the same weight.
  for (let n = 0; n <= fade && fade + 1 + n < heard.length; n++) {
    const expected = 1 - (0.5 - 0.5 * Math.cos((Math.PI * n) / fade));
    worst = Math.max(worst, Math.abs(heard[fade + 1 + n] - expected));
  }
  assert.ok(worst < 1e-7, `the queued crossfade follows at once, within ${worst}`);
  run(1024);
  heard.length = 0;
  run(1024);
  assert.deepEqual(heard, new Array(1024).fill(0), 'side only of equal channels: silence, exactly');
  effect.destroy();
  monitor.destroy();
});
