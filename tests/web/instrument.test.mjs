// Quorbel Studio as an instrument, in headless Chromium: the transport with
// long files, the keys after a drag, the first run, the listening tools
// against the module's own render, the meters, honest files, bands the
// effect passes by, and a narrow screen.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { downloaded, launchBrowser, openStudio, runQuorbel, scratchDir, screenshot, startStudio, viewFitted } from './harness.mjs';
import { noise, noiseChannels, writeFloatWav, writePcm16Wav } from './wav.mjs';

let studio;
let browser;
let scratch;

before(async () => {
  studio = await startStudio();
  browser = await launchBrowser();
  scratch = scratchDir('instrument-test');
});

after(async () => {
  await browser?.close();
  await studio?.stop();
  fs.rmSync(scratch, { recursive: true, force: true });
});

async function upload(page, selector, file) {
  const input = await page.$(selector);
  await input.uploadFile(file);
}

async function loadAudio(page, file) {
  await upload(page, '#load-audio', file);
  await page.waitForFunction((name) => document.querySelector('#audio-name').textContent.startsWith(name), { timeout: 30000 },
    path.basename(file));
}

const position = (page) => page.$eval('#position', (n) => parseFloat(n.textContent));
const pressed = (page) => page.$eval('#play', (n) => n.getAttribute('aria-pressed'));

async function positionPast(page, seconds, timeout = 15000) {
  await page.waitForFunction((s) => parseFloat(document.querySelector('#position').textContent) > s, { timeout }, seconds);
}

function writePreset(name, preset) {
  const file = path.join(scratch, name);
  fs.writeFileSync(file, JSON.stringify(preset));
  return file;
}

async function loadPreset(page, file) {
  await upload(page, '#import-preset', file);
  await page.waitForFunction((name) => document.querySelector('#status').textContent.includes(name), {}, path.basename(file));
  await page.waitForFunction(() => document.body.dataset.curves === 'ready', { timeout: 30000 });
}

test('play, loop, seek and stop work from the first press with a 120 s and a 10 min file, loaded during playback too', async () => {
  const { page, problems } = await openStudio(browser, studio.url);
  // 120 s of stereo at 44.1 kHz and 10 min of mono at 8 kHz, both 16-bit.
  const long = path.join(scratch, 'two-minutes.wav');
  writePcm16Wav(long, noise(120 * 44100, 11), 44100, 2);
  const longer = path.join(scratch, 'ten-minutes.wav');
  writePcm16Wav(longer, noiseChannels(600 * 8000, 1, 12), 8000, 1);

  await loadAudio(page, long);
  await page.click('#play');
  await positionPast(page, 0.3);
  assert.equal(await pressed(page), 'true', 'Play stays pressed once the position moves');
  const first = await position(page);
  await positionPast(page, first + 0.2);
  assert.equal(await pressed(page), 'true');

  // A file loaded while playing plays on at its own rate.
  await loadAudio(page, longer);
  await positionPast(page, 0.3);
  assert.equal(await pressed(page), 'true', 'still playing after loading during playback');
  assert.equal(await page.evaluate(() => window.quorbelStudio.engine.context.sampleRate), 8000);

  // Seek to the middle: 300 s of 600.
  await page.$eval('#seek', (n) => {
    n.value = '0.5';
    n.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await positionPast(page, 300.2);
  assert.ok((await position(page)) < 310);

  // The analyser draws while the audio plays.
  await page.waitForFunction(() => window.quorbelStudio.view.drawn.spectra?.[2].values.some((db) => db > -100));

  // Stop: back to the start, the context suspended, the analyser cleared, and
  // then nothing on the page changes while nothing happens.
  await page.click('#stop');
  assert.equal(await pressed(page), 'false');
  assert.equal(await position(page), 0);
  await page.waitForFunction(() => window.quorbelStudio.engine.context.state === 'suspended');
  assert.equal(await page.evaluate(() => window.quorbelStudio.view.drawn.spectra), null);
  const mutations = await page.evaluate(
    () =>
      new Promise((resolve) => {
        let count = 0;
        const observer = new MutationObserver((records) => {
          count += records.length;
        });
        observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
        setTimeout(() => {
          observer.disconnect();
          resolve(count);
        }, 500);
      }),
  );
  assert.equal(mutations, 0, 'a stopped page changes nothing by itself');

  // Without Loop the end of the audio stops the player, and Play starts again.
  await page.click('#loop');
  await page.$eval('#seek', (n) => {
    n.value = '0.9995';
    n.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await page.click('#play');
  await page.waitForFunction(() => document.querySelector('#play').getAttribute('aria-pressed') === 'false', { timeout: 15000 });
  await page.click('#play');
  await positionPast(page, 0.2);
  assert.equal(await pressed(page), 'true');
  await page.click('#stop');
  // Audio of another rate loaded while stopped gets a context of its own, which waits for Play.
  await loadAudio(page, long);
  await page.waitForFunction(() => {
    const context = window.quorbelStudio.engine.context;
    return context.sampleRate === 44100 && context.state === 'suspended';
  });
  assert.deepEqual(problems, []);
  await page.close();
});

test('Space and B work after a handle is dragged, and not inside a text field', async () => {
  const { page, problems } = await openStudio(browser, studio.url);
  const handle = await page.$('.handle[data-band="2"]');
  const box = await handle.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 40, box.y + box.height / 2 - 30, { steps: 4 });
  await page.mouse.up();
  assert.ok(await page.evaluate(() => document.activeElement.classList.contains('handle')), 'the handle has the focus');
  await page.keyboard.press('Space');
  await positionPast(page, 0.2);
  assert.equal(await pressed(page), 'true');
  await page.keyboard.press('b');
  assert.equal(await page.$eval('#bypass', (n) => n.checked), true);
  await page.keyboard.press('KeyB');
  assert.equal(await page.$eval('#bypass', (n) => n.checked), false);
  // A focused button does not take the Space as a click of its own.
  await page.focus('#defaults');
  await page.keyboard.press('Space');
  assert.equal(await pressed(page), 'false');
  await page.keyboard.press('Space');
  assert.equal(await pressed(page), 'true');
  await page.keyboard.press('Space');
  assert.equal(await pressed(page), 'false');
  // In a text field both are text.
  await page.focus('input[aria-label="Band 3 Q"]');
  await page.keyboard.press('b');
  await page.keyboard.press('Space');
  assert.equal(await pressed(page), 'false');
  assert.equal(await page.$eval('#bypass', (n) => n.checked), false);
  assert.deepEqual(problems, []);
  await page.close();
});

// The analyser's smoothed spectra, after minus before the effect, at a
// frequency: the gain the listener hears there, for mid or side.
async function heardGainDb(page, hz, side) {
  return page.evaluate(
    (hz, side) => {
      const analyser = window.quorbelStudio.analyser;
      if (!analyser.running || !analyser.frequencyHz) return null;
      let nearest = 0;
      analyser.frequencyHz.forEach((f, i) => {
        if (Math.abs(Math.log(f / hz)) < Math.abs(Math.log(analyser.frequencyHz[nearest] / hz))) nearest = i;
      });
      const after = analyser.shown[side ? 1 : 0][nearest];
      const before = analyser.shown[side ? 3 : 2][nearest];
      return after - before;
    },
    hz,
    side,
  );
}

async function heardGainAbove(page, hz, side, db) {
  await page.waitForFunction(
    (hz, side, db) => {
      const analyser = window.quorbelStudio.analyser;
      if (!analyser.running || !analyser.frequencyHz) return false;
      let nearest = 0;
      analyser.frequencyHz.forEach((f, i) => {
        if (Math.abs(Math.log(f / hz)) < Math.abs(Math.log(analyser.frequencyHz[nearest] / hz))) nearest = i;
      });
      return analyser.shown[side ? 1 : 0][nearest] - analyser.shown[side ? 3 : 2][nearest] > db;
    },
    { timeout: 10000 },
    hz,
    side,
    db,
  );
}

test('the first run sounds: a change made while the worklet loads reaches it, and the first drag is heard at once', async () => {
  const { page, problems } = await openStudio(browser, studio.url);
  // Play and, in the same moment, band 2 (side, 1 kHz) up by 12 dB: the
  // worklet is still loading when the change is made.
  await page.evaluate(() => {
    const studioPage = window.quorbelStudio;
    document.querySelector('#play').click();
    studioPage.moveBand(2, { gainDb: 12 }, { live: false });
  });
  await heardGainAbove(page, 1000, true, 8);
  // The demo mix has side content from the start: dragging band 3 (500 Hz,
  // side) up is heard within the first second of the drag.
  assert.ok(Math.abs(await heardGainDb(page, 500, true)) < 6, 'band 3 is flat before the drag');
  const handle = await page.$('.handle[data-band="3"]');
  const box = await handle.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  const db = await page.evaluate(() => window.quorbelStudio.view.y(0) - window.quorbelStudio.view.y(12));
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 - db, { steps: 5 });
  // While the handle moves, its pop-up gives the values and the note.
  assert.match(await page.$eval('.popup', (n) => n.getAttribute('visibility') + ' ' + n.textContent), /^visible 500 Hz · B4 [−+]\d+ ct.*\+1[12](\.\d)? dB · Q 1/);
  await page.mouse.up();
  const started = Date.now();
  await heardGainAbove(page, 500, true, 6);
  assert.ok(Date.now() - started < 1000, `heard after ${Date.now() - started} ms`);
  // The status line says what the band is now.
  assert.match(await page.$eval('#status', (n) => n.textContent), /Band 2 \(band3\): .*GainDb 1[12]/);
  // The two raised bands make the effect louder than the dry signal: the matched bypass says by how much.
  await page.waitForFunction(() => parseFloat(document.querySelector('#match-value').textContent) > 0.2);
  await page.click('#stop');
  assert.deepEqual(problems, []);
  await page.close();
});

test('solo, mid only, side only, trim and bypass: what the worklet outputs is the module\'s own render of the same settings', async () => {
  const downloads = scratchDir('downloads');
  const { page, problems } = await openStudio(browser, studio.url, downloads);
  const results = await page.evaluate(async () => {
    const s = window.quorbelStudio;
    const q = s.quorbel;
    const rate = 48000;
    const frames = 48000;
    const block = q.presetToBlock(q.demoPreset(), 'demo').block;
    const left = s.audio.left.slice(0, frames);
    const right = s.audio.right.slice(0, frames);
    // The module's render in 128-frame quanta, as the worklet runs it.
    const render = (settings) => {
      const effect = q.createEffect(rate, settings);
      const out = [new Float32Array(frames), new Float32Array(frames)];
      for (let start = 0; start < frames; start += 128) {
        effect.refreshViews();
        effect.left.set(left.subarray(start, start + 128));
        effect.right.set(right.subarray(start, start + 128));
        effect.process(128, start);
        effect.refreshViews();
        out[0].set(effect.left.subarray(0, 128), start);
        out[1].set(effect.right.subarray(0, 128), start);
      }
      effect.destroy();
      return out;
    };
    // The worklet in an offline context, playing from the first quantum.
    const worklet = async (monitor) => {
      const context = new OfflineAudioContext({ numberOfChannels: 2, length: frames, sampleRate: rate });
      await context.audioWorklet.addModule('js/worklet.js');
      const node = new AudioWorkletNode(context, 'quorbel-processor', {
        numberOfInputs: 0,
        numberOfOutputs: 2,
        outputChannelCount: [2, 4],
        processorOptions: { module: s.compiled, block, status: new SharedArrayBuffer(8 * 16), initial: { left, right, monitor } },
      });
      node.connect(context.destination, 0);
      const buffer = await context.startRendering();
      return [buffer.getChannelData(0), buffer.getChannelData(1)];
    };
    const f = Math.fround;
    const k = f(0.70710677);
    const wet = render(block);
    const withoutBand2 = render(q.store(block, q.param('band2Enabled').id, 0));
    const plain = { bypass: false, matched: false, solo: 0, listen: 0, trimDb: 0 };
    const cases = [
      { name: 'effect', monitor: plain, expected: (i) => [wet[0][i], wet[1][i]] },
      { name: 'solo band 2', monitor: { ...plain, solo: 2 }, expected: (i) => [f(wet[0][i] - withoutBand2[0][i]), f(wet[1][i] - withoutBand2[1][i])] },
      { name: 'mid only', monitor: { ...plain, listen: 1 }, expected: (i) => {
        const l = f(f(f(wet[0][i] + wet[1][i]) * k) * k);
        return [l, l];
      } },
      { name: 'side only', monitor: { ...plain, listen: 2 }, expected: (i) => {
        const l = f(f(f(wet[0][i] - wet[1][i]) * k) * k);
        return [l, -l];
      } },
      { name: 'bypass', monitor: { ...plain, bypass: true, solo: 2 }, expected: (i) => [left[i], right[i]] },
      { name: 'trim -6 dB', monitor: { ...plain, trimDb: -6 }, tolerance: 1e-6,
        expected: (i) => [f(wet[0][i] * f(10 ** (-6 / 20))), f(wet[1][i] * f(10 ** (-6 / 20)))] },
    ];
    const out = [];
    for (const c of cases) {
      const heard = await worklet(c.monitor);
      let worst = 0;
      let nonzero = 0;
      for (let i = 0; i < frames; i++) {
        const [l, r] = c.expected(i);
        worst = Math.max(worst, Math.abs(heard[0][i] - l), Math.abs(heard[1][i] - r));
        if (heard[0][i] !== 0) nonzero++;
      }
      out.push({ name: c.name, worst, tolerance: c.tolerance ?? 0, nonzero });
    }
    // Matched bypass: the dry signal at the loudness of the effect's output.
    const level = (channels, from) => {
      let sum = 0;
      for (let i = from; i < frames; i++) sum += channels[0][i] ** 2 + channels[1][i] ** 2;
      return 10 * Math.log10(sum / (2 * (frames - from)));
    };
    const matched = await worklet({ ...plain, bypass: true, matched: true });
    const half = frames / 2;
    out.push({
      name: 'matched',
      wetDb: level(wet, half),
      dryDb: level([left, right], half),
      heardDb: level(matched, half),
    });
    return out;
  });
  const matched = results.pop();
  for (const r of results) {
    assert.ok(r.nonzero > 40000, `${r.name}: the worklet played (${r.nonzero} samples)`);
    assert.ok(r.worst <= r.tolerance, `${r.name}: the worklet's output differs from the module's render by ${r.worst}`);
  }
  assert.ok(Math.abs(matched.wetDb - matched.dryDb) > 0.5, `the showcase changes the level: ${JSON.stringify(matched)}`);
  assert.ok(Math.abs(matched.heardDb - matched.wetDb) < 0.3, `matched bypass at the effect's loudness: ${JSON.stringify(matched)}`);

  // On the page: solo and listen are marked while on, and the matched level is shown.
  await page.click('fieldset[data-band="2"] .solo');
  assert.equal(await page.$eval('#monitor-badge', (n) => n.hidden), false);
  assert.match(await page.$eval('#monitor-text', (n) => n.textContent), /SOLO band 3/);
  await page.select('#listen', '2');
  assert.match(await page.$eval('#monitor-text', (n) => n.textContent), /SOLO band 3.*SIDE ONLY/);
  await screenshot(page, 'studio-solo');
  await page.click('#export-preset');
  assert.match(await page.$eval('#status', (n) => n.textContent), /holds the settings alone, not what you hear \(band 3 soloed, side only\)/);
  await downloaded(downloads, 'quorbel-preset.json');
  fs.rmSync(downloads, { recursive: true, force: true });
  await page.click('#monitor-off');
  assert.equal(await page.$eval('#monitor-badge', (n) => n.hidden), true);
  assert.equal(await page.$eval('fieldset[data-band="2"] .solo', (n) => n.getAttribute('aria-pressed')), 'false');
  assert.deepEqual(problems, []);
  await page.close();
});

// The worklet in an offline context on two steady tones (200 Hz left, 210 Hz
// right, -8 dBFS), the monitor switched at quantum edges while it renders.
// What a switch adds is measured by the largest 4th difference of the output
// (x[n] - 4x[n-1] + 6x[n-2] - 4x[n-3] + x[n-4]), which a steady tone keeps
// near its rounding and a step or a bend in the signal raises by orders of
// magnitude. Returns, per switch, that figure over the crossfade and the
// steady figures of the states before and after it, and the levels the
// worklet left for the meters at the end.
async function switchedWorklet(page, switches, { frames, settle }) {
  return page.evaluate(async (switches, frames, settle) => {
    const s = window.quorbelStudio;
    const q = s.quorbel;
    const rate = 48000;
    const block = q.presetToBlock(JSON.stringify({
      band4Type: 'highpass', band4Channel: 'mid', band4FrequencyHz: 100,
      band2Channel: 'mid', band2FrequencyHz: 200, band2GainDb: 6, band2Q: 1,
      band3Channel: 'side', band3FrequencyHz: 210, band3GainDb: -6, band3Q: 1,
    }), 'tones').block;
    const shared = (f) => {
      const a = new Float32Array(new SharedArrayBuffer(4 * frames));
      for (let i = 0; i < frames; i++) a[i] = Math.fround(10 ** (-8 / 20) * Math.sin((2 * Math.PI * f * i) / rate));
      return a;
    };
    const left = shared(200);
    const right = shared(210);
    const status = new Float64Array(new SharedArrayBuffer(8 * 16));
    const context = new OfflineAudioContext({ numberOfChannels: 2, length: frames, sampleRate: rate });
    await context.audioWorklet.addModule('js/worklet.js');
    const plain = { type: 'monitor', serial: 0, bypass: false, matched: false, solo: 0, listen: 0, trimDb: 0 };
    const node = new AudioWorkletNode(context, 'quorbel-processor', {
      numberOfInputs: 0,
      numberOfOutputs: 2,
      outputChannelCount: [2, 4],
      processorOptions: { module: s.compiled, block, status: status.buffer, initial: { left, right, monitor: plain } },
    });
    node.connect(context.destination, 0);
    // Each switch at its frame: the context waits there until the worklet has taken it.
    for (const { frame, monitor } of switches) {
      context.suspend(frame / rate).then(async () => {
        const seen = status[6];
        node.port.postMessage({ ...plain, ...monitor });
        while (status[6] === seen) await new Promise((resolve) => setTimeout(resolve, 1));
        context.resume();
      });
    }
    const buffer = await context.startRendering();
    const channels = [buffer.getChannelData(0), buffer.getChannelData(1)];
    const fourth = (from, to) => {
      let worst = 0;
      for (const x of channels) {
        for (let n = Math.max(4, from); n < to; n++) {
          worst = Math.max(worst, Math.abs(x[n] - 4 * x[n - 1] + 6 * x[n - 2] - 4 * x[n - 3] + x[n - 4]));
        }
      }
      return worst;
    };
    const fade = Math.round(0.02 * rate);
    const edges = [...switches.map((w) => w.frame), frames];
    const steady = [fourth(settle, switches[0].frame)];
    for (let k = 0; k < switches.length; k++) steady.push(fourth(edges[k] + fade + 8, edges[k + 1]));
    return {
      switches: switches.map((w, k) => ({
        name: w.name,
        during: fourth(w.frame, w.frame + fade + 8),
        steady: Math.max(steady[k], steady[k + 1]),
      })),
      levels: [...status.subarray(2, 6)],
      overs: status[8],
    };
  }, switches, frames, settle);
}

test('every monitoring switch crossfades: over the switch the 4th difference stays within a few times its steady figure', async (t) => {
  const { page, problems } = await openStudio(browser, studio.url);
  const quantum = 128;
  const states = [
    ['A/B: bypass', { bypass: true }],
    ['A/B: effect', {}],
    ['A/B: matched bypass', { bypass: true, matched: true }],
    ['A/B: effect again', {}],
    ['solo band 2', { solo: 2 }],
    ['solo band 2 to band 3', { solo: 3 }],
    ['solo off', {}],
    ['listen mid', { listen: 1 }],
    ['listen side', { listen: 2 }],
    ['listen stereo', {}],
    ['trim +6 dB', { trimDb: 6 }],
    ['trim back to 0', {}],
  ];
  // A switch every 0.3 s from 0.6 s on, at a quantum edge.
  const switches = states.map(([name, monitor], k) => ({ name, monitor, frame: quantum * Math.round((48000 * (0.6 + 0.3 * k)) / quantum) }));
  const result = await switchedWorklet(page, switches, { frames: 48000 * 4.3, settle: 48000 * 0.3 });
  for (const w of result.switches) {
    t.diagnostic(`${w.name}: ${w.during.toExponential(2)} over the switch, steady ${w.steady.toExponential(2)} (${(w.during / w.steady).toFixed(2)} times)`);
  }
  for (const w of result.switches) {
    assert.ok(w.steady > 0 && w.steady < 1e-4, `${w.name}: a steady figure of ${w.steady}`);
    assert.ok(w.during <= 3 * w.steady, `${w.name}: ${w.during} over the switch against ${w.steady} steady`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('the meters and the clip light read what is heard, after the monitor trim', async () => {
  const { page, problems } = await openStudio(browser, studio.url);
  // -8 dBFS tones with +12 dB of trim from the start: heard at +4 dBFS, and clipping.
  const result = await switchedWorklet(page, [{ name: 'trim +12', frame: 128 * 10, monitor: { trimDb: 12 } }], { frames: 48000, settle: 256 });
  const [left, right] = result.levels;
  // The effect's bells at 200 Hz (+6 dB on mid, -6 dB on side) move each channel's level; the
  // trim adds 12 dB to whatever they leave. Without the trim, the same settings:
  const plain = await switchedWorklet(page, [{ name: 'no trim', frame: 128 * 10, monitor: {} }], { frames: 48000, settle: 256 });
  for (const c of [0, 1]) {
    const db = 20 * Math.log10(result.levels[c]) - 20 * Math.log10(plain.levels[c]);
    assert.ok(Math.abs(db - 12) < 0.01, `channel ${c}: the meter moved by ${db} dB with 12 dB of trim`);
  }
  assert.ok(20 * Math.log10(Math.max(left, right)) > 3, `the heard peak is over full scale: ${result.levels}`);
  assert.ok(result.overs > 0, 'overs counted after the trim');
  assert.equal(plain.overs, 0);
  assert.deepEqual(problems, []);
  await page.close();
});

test('meters: a dB scale, ballistics in dB per second, a clip light that latches; the render reports its peak and overs', async () => {
  const downloads = scratchDir('downloads');
  const { page, problems } = await openStudio(browser, studio.url, downloads);
  const ticks = new Map(await page.$$eval('.meter-scale .tick', (nodes) => nodes.map((n) => [n.textContent, parseFloat(n.style.bottom)])));
  // -60 to +6 dBFS: 0 dBFS at 60/66 of the height, -18 at 42/66.
  assert.ok(Math.abs(ticks.get('0') - (100 * 60) / 66) < 1e-3, `0 dB at ${ticks.get('0')} %`);
  assert.ok(Math.abs(ticks.get('-18') - (100 * 42) / 66) < 1e-3, `-18 dB at ${ticks.get('-18')} %`);
  assert.equal(ticks.get('-60'), 0);
  // The colours are the scale's, not the bar's: green ends at -18 dBFS, yellow at -6, orange at 0.
  const colours = await page.$eval('.meter .track', (n) => getComputedStyle(n).backgroundImage);
  const stops = [...colours.matchAll(/([\d.]+)%/g)].map((m) => Number(m[1]));
  for (const db of [-18, -6, 0]) {
    const at = (100 * (db + 60)) / 66;
    assert.ok(stops.some((stop) => Math.abs(stop - at) < 0.1), `a colour changes at ${db} dBFS (${at} %): ${colours}`);
  }
  // From 0 dBFS to silence: 24 dB down after one second, whatever the rate; the peak line holds.
  const fallen = await page.evaluate(() => {
    const meters = window.quorbelStudio.meters;
    meters.rest();
    meters.show([1, 1, 1, 1], 0, 1000);
    meters.show([0, 0, 0, 0], 0, 1500);
    meters.show([0, 0, 0, 0], 0, 2000);
    const now = document.querySelector('.meter').getAttribute('aria-valuenow');
    // The peak line's middle, as drawn, over the track's inside, in % from the bottom.
    const track = document.querySelector('.meter .track');
    const inside = track.getBoundingClientRect().top + track.clientTop;
    const line = document.querySelector('.meter .hold').getBoundingClientRect().top + 1;
    const hold = 100 * (1 - (line - inside) / track.clientHeight);
    meters.rest();
    return { now, hold };
  });
  assert.equal(fallen.now, '-24.0');
  assert.ok(Math.abs(fallen.hold - (100 * 60) / 66) < 0.05, `the peak line at ${fallen.hold} %`);

  // A file at twice full scale: the clip light comes on, stays on after Stop, and goes out when clicked.
  const loud = noise(24000, 21).map((x) => 4 * x);
  const file = path.join(scratch, 'loud.wav');
  writeFloatWav(file, loud, 48000);
  await loadAudio(page, file);
  await page.click('#play');
  await page.waitForFunction(() => document.querySelector('#clip').classList.contains('lit'), { timeout: 10000 });
  await page.click('#stop');
  assert.equal(await page.$eval('#clip', (n) => n.classList.contains('lit')), true);
  await page.click('#clip');
  assert.equal(await page.$eval('#clip', (n) => n.classList.contains('lit')), false);

  // The render counts the samples over full scale, as counted here in the file it wrote.
  await page.click('#render');
  const rendered = fs.readFileSync(await downloaded(downloads, 'loud-quorbel.wav'));
  const samples = new Float32Array(rendered.buffer.slice(rendered.byteOffset + rendered.length - 4 * loud.length, rendered.byteOffset + rendered.length));
  let overs = 0;
  let peak = 0;
  for (const x of samples) {
    if (Math.abs(x) > 1) overs++;
    peak = Math.max(peak, Math.abs(x));
  }
  assert.ok(overs > 1000);
  const status = await page.$eval('#status', (n) => ({ text: n.textContent, problem: n.classList.contains('problem') }));
  assert.ok(status.problem, 'overs are shown as a problem');
  assert.match(status.text, new RegExp(`peak \\+${(20 * Math.log10(peak)).toFixed(1)} dBFS, ${overs} samples over 0 dBFS`));
  assert.deepEqual(problems, []);
  await page.close();
  fs.rmSync(downloads, { recursive: true, force: true });
});

test('a truncated WAV is refused with the message quorbel render gives, and a six-channel file says what plays', async () => {
  const { page, problems } = await openStudio(browser, studio.url);
  const whole = path.join(scratch, 'whole.wav');
  writePcm16Wav(whole, noise(4800, 31), 48000, 2);
  const cut = path.join(scratch, 'cut.wav');
  fs.writeFileSync(cut, fs.readFileSync(whole).subarray(0, 100));
  const cli = runQuorbel(['render', 'cut.wav', 'out.wav'], { cwd: scratch });
  assert.equal(cli.status, 1);
  const message = cli.stderr.trim().replace(/^quorbel render: /, '');
  assert.match(message, /^cannot read 'cut\.wav': truncated: header declares 4800 frames, file holds 14$/);
  await upload(page, '#load-audio', cut);
  await page.waitForFunction(() => document.querySelector('#status').textContent.includes('cut.wav'));
  assert.equal(await page.$eval('#status', (n) => n.textContent), `${message}. The audio is unchanged.`);
  assert.match(await page.$eval('#audio-name', (n) => n.textContent), /^demo mix/);

  // FLAC declares its length too: cut, it decodes short of it, and is refused the same way.
  assert.equal(runQuorbel(['render', 'whole.wav', 'whole.flac'], { cwd: scratch }).status, 0);
  const flac = fs.readFileSync(path.join(scratch, 'whole.flac'));
  fs.writeFileSync(path.join(scratch, 'cut.flac'), flac.subarray(0, flac.length >> 1));
  const cliFlac = runQuorbel(['render', 'cut.flac', 'out.wav'], { cwd: scratch });
  assert.match(cliFlac.stderr, /cannot read 'cut\.flac': truncated: header declares 4800 frames, file holds \d+/);
  await upload(page, '#load-audio', path.join(scratch, 'cut.flac'));
  await page.waitForFunction(() => document.querySelector('#status').textContent.includes('cut.flac'));
  assert.match(await page.$eval('#status', (n) => n.textContent),
    /^cannot read 'cut\.flac': truncated: header declares 4800 frames, file holds \d+\. The audio is unchanged\.$/);

  const six = path.join(scratch, 'six.wav');
  writeFloatWav(six, noiseChannels(4800, 6, 32), 48000, 6);
  await loadAudio(page, six);
  assert.match(await page.$eval('#status', (n) => n.textContent),
    /6 channels: the engine leaves blocks of more than two channels untouched.*plays and renders channels 1 and 2 as a stereo pair/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a peaking band the plug-in passes through shows so, with the reason, its handle on the curve', async () => {
  const { page, problems } = await openStudio(browser, studio.url);
  const cases = [
    { preset: { band2Channel: 'mid', band2GainDb: 12, band2Q: 0 }, reason: 'Q is not above 0' },
    { preset: { band2Channel: 'mid', band2GainDb: 12, band2FrequencyHz: -100 }, reason: 'the frequency is not above 0 Hz' },
    { preset: { band2Channel: 'mid', band2GainDb: 'nan', band2FrequencyHz: 300 }, reason: 'the gain is not a finite number' },
  ];
  for (const [i, c] of cases.entries()) {
    await loadPreset(page, writePreset(`passing-${i}.json`, c.preset));
    const shown = await page.evaluate(() => {
      const handle = document.querySelector('.handle[data-band="2"]');
      const y = Number(/translate\(\S+ (\S+)\)/.exec(handle.getAttribute('transform'))[1]);
      return {
        passing: handle.classList.contains('passing'),
        y,
        zeroY: window.quorbelStudio.view.y(0),
        note: document.querySelector('fieldset[data-band="2"] .band-note').textContent,
        panel: document.querySelector('fieldset[data-band="2"]').classList.contains('passing'),
      };
    });
    assert.ok(shown.passing && shown.panel, JSON.stringify(c.preset));
    assert.equal(shown.note, `passes the signal through: ${c.reason}`);
    // The curve is flat where nothing else acts: the handle sits at 0 dB, not at the typed gain.
    assert.ok(Math.abs(shown.y - shown.zeroY) < 0.5, `handle at ${shown.y}, the curve at ${shown.zeroY}`);
  }
  await screenshot(page, 'studio-passing');
  // Alt-click puts the band back to its defaults, which run.
  const handle = await page.$('.handle[data-band="2"]');
  const box = await handle.boundingBox();
  await page.keyboard.down('Alt');
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.up('Alt');
  await page.waitForFunction(() => document.body.dataset.curves === 'ready');
  assert.equal(await page.$eval('.handle[data-band="2"]', (n) => n.classList.contains('passing')), false);
  assert.equal(await page.$eval('input[aria-label="Band 3 Gain"]', (n) => n.value), '0');
  assert.equal(await page.$eval('input[aria-label="Band 3 Frequency"]', (n) => n.value), '1000');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the pointer readout reads the curve on screen, Shift drags finely, and every field has an id and a name', async () => {
  const { page, problems } = await openStudio(browser, studio.url);
  // The pointer rests at 1 kHz; the curve changes under it.
  const at = await page.evaluate(() => {
    const view = window.quorbelStudio.view;
    const rect = view.svg.getBoundingClientRect();
    const scale = rect.width / view.width;
    return { x: rect.left + view.x(1000) * scale, y: rect.top + view.y(-20) * scale };
  });
  await page.mouse.move(at.x, at.y);
  await page.$eval('input[aria-label="Band 3 Gain"]', (n) => {
    n.value = '';
  });
  await page.type('input[aria-label="Band 3 Gain"]', '9');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.body.dataset.curves === 'ready');
  assert.match(await page.$eval('.readout', (n) => n.textContent), /side \+9 dB/);

  // The same pointer movement moves the band a tenth as far with Shift.
  const drag = async (shift) => {
    const box = await (await page.$('.handle[data-band="3"]')).boundingBox();
    const before = Number(await page.$eval('input[aria-label="Band 2 Frequency"]', (n) => n.value));
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    if (shift) await page.keyboard.down('Shift');
    await page.mouse.move(box.x + box.width / 2 + 100, box.y + box.height / 2, { steps: 5 });
    if (shift) await page.keyboard.up('Shift');
    await page.mouse.up();
    const after = Number(await page.$eval('input[aria-label="Band 2 Frequency"]', (n) => n.value));
    return Math.log2(after / before);
  };
  const octaves = await drag(false);
  const fine = await drag(true);
  assert.ok(octaves > 0.5, `a drag of 100 px moved ${octaves} octaves`);
  assert.ok(Math.abs(fine / octaves - 0.1) < 0.03, `fine: ${fine} octaves against ${octaves}`);

  const unnamed = await page.$$eval('input, select, textarea', (nodes) => nodes.filter((n) => !n.id || !n.name).map((n) => n.outerHTML));
  assert.deepEqual(unnamed, []);
  assert.equal(await page.$eval('#undo', (n) => n.disabled && getComputedStyle(n).opacity < 0.6), false, 'Undo is enabled after changes');
  assert.deepEqual(problems, []);
  await page.close();
});

test('at 390 px nothing overlaps, no text is below 11 px, handles are 36 px, and Q has a slider', async () => {
  const { page, problems } = await openStudio(browser, studio.url);
  await page.setViewport({ width: 390, height: 844, hasTouch: true, isMobile: true });
  await viewFitted(page);
  await new Promise((resolve) => setTimeout(resolve, 200));
  const report = await page.evaluate(() => {
    const overlaps = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
    const boxes = (selector) => [...document.querySelectorAll(selector)].map((n) => ({ n, r: n.getBoundingClientRect() })).filter(({ r }) => r.width > 0);
    const clashes = [];
    const check = (list) => {
      for (let i = 0; i < list.length; i++) {
        for (let j = i + 1; j < list.length; j++) {
          if (list[i].n.contains(list[j].n) || list[j].n.contains(list[i].n)) continue;
          if (overlaps(list[i].r, list[j].r)) clashes.push(`${list[i].n.textContent || list[i].n.id} / ${list[j].n.textContent || list[j].n.id}`);
        }
      }
    };
    check(boxes('.grid text'));
    check(boxes('.transport button, .transport label, .transport input[type=range], .transport .audio-name, .transport .position'));
    for (const panel of document.querySelectorAll('.band')) {
      check([...panel.querySelectorAll('legend, .band-head, label.value > span, input, select')].map((n) => ({ n, r: n.getBoundingClientRect() })).filter(({ r }) => r.width > 0));
    }
    check(boxes('.meter-scale .tick'));
    // The smallest text shown, HTML and SVG alike, in pixels on screen.
    let smallest = Infinity;
    let smallestText = '';
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    while (walker.nextNode()) {
      const text = walker.currentNode;
      const node = text.parentElement;
      if (!text.textContent.trim() || !node.getClientRects().length || node.closest('[hidden], .visually-hidden, option')) continue;
      let size = parseFloat(getComputedStyle(node).fontSize);
      const svg = node.closest('svg');
      if (svg) size *= svg.getScreenCTM().a;
      if (size < smallest) {
        smallest = size;
        smallestText = text.textContent;
      }
    }
    const handles = [...document.querySelectorAll('.handle')].map((n) => n.getBoundingClientRect()).map((r) => Math.min(r.width, r.height));
    return {
      clashes,
      smallest,
      smallestText,
      handle: Math.min(...handles),
      overflow: document.documentElement.scrollWidth - window.innerWidth,
      hzLabels: document.querySelectorAll('.hz-label').length,
    };
  });
  assert.deepEqual(report.clashes, []);
  assert.ok(report.smallest >= 11 - 1e-6, `text of ${report.smallest} px: '${report.smallestText}'`);
  assert.ok(report.handle >= 36 - 0.5, `handles of ${report.handle} px`);
  assert.ok(report.overflow <= 0, `${report.overflow} px wider than the window`);
  assert.ok(report.hzLabels >= 4 && report.hzLabels < 11, `${report.hzLabels} frequency labels`);
  // Q by touch: the peaking bands' sliders.
  const slider = await page.$('#q-slider-2');
  await slider.evaluate((n) => n.scrollIntoView({ block: 'center' }));
  const box = await slider.boundingBox();
  await page.touchscreen.tap(box.x + box.width * 0.9, box.y + box.height / 2);
  await page.waitForFunction(() => Number(document.querySelector('input[aria-label="Band 3 Q"]').value) > 10, { timeout: 5000 });
  await screenshot(page, 'studio-390', { fullPage: true });
  assert.deepEqual(problems, []);
  await page.close();
});
