// The studio's analyser in headless Chromium, against levels worked out
// here: sines of known amplitude at four sample rates and resolutions, white
// noise of measured variance at each slope, the pointer's readout, freeze,
// the scale, and a click on a peak placing a band.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { launchBrowser, openStudio, scratchDir, startStudio } from './harness.mjs';
import { noise, writeFloatWav } from './wav.mjs';

let studio;
let browser;
let scratch;

before(async () => {
  studio = await startStudio();
  browser = await launchBrowser();
  scratch = scratchDir('analyser-test');
});

after(async () => {
  await browser?.close();
  await studio?.stop();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// Every band off, at frequencies a placed band can be told by.
const flat = {
  band1Enabled: false, band1FrequencyHz: 100,
  band2Enabled: false, band2FrequencyHz: 500,
  band3Enabled: false, band3FrequencyHz: 2000,
  band4Enabled: false, band4FrequencyHz: 10000,
};

// Tones only on mid: left and right each carry mid / sqrt(2), so that
// mid = (L + R) / sqrt(2) is the sum of the tones. tones: [[hz, dBFS], ...].
function midTones(name, rate, seconds, tones) {
  const frames = Math.round(rate * seconds);
  const interleaved = new Float32Array(2 * frames);
  for (let i = 0; i < frames; i++) {
    let mid = 0;
    for (const [hz, db] of tones) mid += 10 ** (db / 20) * Math.sin((2 * Math.PI * hz * i) / rate);
    interleaved[2 * i] = interleaved[2 * i + 1] = mid / Math.SQRT2;
  }
  const file = path.join(scratch, name);
  writeFloatWav(file, interleaved, rate);
  return file;
}

async function flatPage() {
  const opened = await openStudio(browser, studio.url);
  await opened.page.evaluate((preset) => {
    const s = window.quorbelStudio;
    s.loadBlock(s.quorbel.presetToBlock(JSON.stringify(preset), 'flat').block, 'flat');
  }, flat);
  return opened;
}

async function playFile(page, file) {
  const input = await page.$('#load-audio');
  await input.uploadFile(file);
  await page.waitForFunction((name) => document.querySelector('#audio-name').textContent.startsWith(name), { timeout: 30000 },
    path.basename(file));
  await page.click('#play');
  await page.waitForFunction(() => window.quorbelStudio.analyser.running);
}

// Waits for the analyser to take `frames` more frames of what plays.
async function analyserFrames(page, frames) {
  const start = await page.evaluate(() => window.quorbelStudio.analyser.frames);
  await page.waitForFunction((n) => window.quorbelStudio.analyser.frames >= n, { timeout: 30000 }, start + frames);
}

// The analyser's levels: channel 0 post mid, 1 post side, 2 pre mid, 3 pre side.
const levelAt = (page, channel, hz) => page.evaluate((c, f) => window.quorbelStudio.analyser.levelAt(c, f), channel, hz);

test('a sine at X dBFS reads X dBFS within 0.5 dB at 22.05, 44.1, 48 and 96 kHz, at every resolution, before and after the effect', async (t) => {
  const { page, problems } = await flatPage();
  const tones = [[100, -3], [3000, -20], [9000, -40]];
  const readings = [];
  for (const rate of [22050, 44100, 48000, 96000]) {
    await playFile(page, midTones(`tones-${rate}.wav`, rate, 2, tones));
    for (const resolution of ['4096', '8192', '32768']) {
      await page.select('#analyser-resolution', resolution);
      await analyserFrames(page, 30);
      for (const [hz, db] of tones) {
        for (const channel of [0, 2]) readings.push({ rate, resolution, hz, db, channel, read: await levelAt(page, channel, hz) });
      }
      // Side is silent: far below the tones.
      assert.ok((await levelAt(page, 1, 100)) < -100, `side at ${rate} Hz`);
    }
    await page.click('#stop');
  }
  for (const rate of [22050, 44100, 48000, 96000]) {
    const errors = readings.filter((r) => r.rate === rate).map((r) => Math.abs(r.read - r.db));
    t.diagnostic(`${rate} Hz: ${errors.length} readings, largest error ${Math.max(...errors).toFixed(3)} dB`);
  }
  const wrong = readings.filter((r) => !(Math.abs(r.read - r.db) <= 0.5));
  assert.deepEqual(wrong, [], `readings off by more than 0.5 dB: ${JSON.stringify(wrong)}`);
  assert.deepEqual(problems, []);
  await page.close();
});

test('white noise reads its power in each point\'s band, tilted by the slope shown', async (t) => {
  const { page, problems } = await flatPage();
  const rate = 48000;
  const interleaved = noise(rate * 16, 7);
  // The mid's variance, as the plug-in's codec would make it.
  let sum = 0;
  for (let i = 0; i < interleaved.length; i += 2) sum += ((interleaved[i] + interleaved[i + 1]) / Math.SQRT2) ** 2;
  const variance = sum / (interleaved.length / 2);
  const file = path.join(scratch, 'noise.wav');
  writeFloatWav(file, interleaved, rate);
  await page.select('#analyser-speed', 'very slow');
  await playFile(page, file);
  await new Promise((resolve) => setTimeout(resolve, 5000));
  // Noise in a band of a few hundred hertz over the 2 s the average keeps
  // strays a few tenths of a dB from its mean; four readings 2 s apart,
  // averaged in power, cover 10 s of it.
  const hzs = [2000, 4000, 8000, 16000];
  const readings = [];
  for (let n = 0; n < 4; n++) {
    if (n > 0) await new Promise((resolve) => setTimeout(resolve, 2000));
    readings.push(await page.evaluate((list) => list.map((hz) => window.quorbelStudio.analyser.levelAt(2, hz)), hzs));
  }
  const averaged = hzs.map((hz, j) => 10 * Math.log10(readings.reduce((a, r) => a + 10 ** (r[j] / 10), 0) / readings.length));
  await page.click('#analyser-freeze');
  const checks = [];
  for (const slope of ['0', '3', '4.5']) {
    await page.select('#analyser-slope', slope);
    const drawn = await page.evaluate((list) => {
      const { analyser, view } = window.quorbelStudio;
      return list.map((hz) => {
        const i = analyser.nearest(hz);
        const [low, high] = analyser.ranges[i];
        // The view's line before the effect, what the analyser reads there, and the band that point reads.
        return { hz: analyser.frequencyHz[i], drawn: view.drawn.spectra[0].values[i], level: analyser.shown[2][i], bins: high - low + 1, fftSize: analyser.fftSize };
      });
    }, hzs);
    drawn.forEach((d, j) => {
      // A sine of peak 1 reads 0 dBFS; noise in a band of B of N bins has
      // 2 B / N of its power there, read on the same scale as 4 B var / N.
      const expected = 10 * Math.log10((4 * d.bins * variance) / d.fftSize);
      const tilt = Number(slope) * Math.log2(d.hz / 1000);
      checks.push({ slope, hz: d.hz, drawn: averaged[j] + (d.drawn - d.level), expected: expected + tilt });
    });
  }
  const worst = checks.reduce((a, c) => (Math.abs(c.drawn - c.expected) > Math.abs(a.drawn - a.expected) ? c : a));
  t.diagnostic(`largest error ${Math.abs(worst.drawn - worst.expected).toFixed(3)} dB (${worst.hz.toFixed(0)} Hz, slope ${worst.slope}) over ${checks.length} readings`);
  const wrong = checks.filter((c) => !(Math.abs(c.drawn - c.expected) <= 0.5));
  assert.deepEqual(wrong, [], JSON.stringify(wrong));
  await page.click('#analyser-freeze');
  await page.click('#stop');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the pointer reads the analyser in dBFS beside the curve, freeze holds the picture, the scale follows its range, and a click on a peak places the nearest free band there', async () => {
  const { page, problems } = await flatPage();
  await playFile(page, midTones('peaks.wav', 48000, 2, [[100, -6], [3000, -12]]));
  await analyserFrames(page, 20);
  const at = (hz, dbfs) => page.evaluate((f, d) => {
    const view = window.quorbelStudio.view;
    const rect = view.svg.getBoundingClientRect();
    const scale = rect.width / view.width;
    return { x: rect.left + view.x(f) * scale, y: rect.top + view.spectrumY(d) * scale };
  }, hz, dbfs);
  const tone = await at(100, -30);
  await page.mouse.move(tone.x, tone.y);
  await page.waitForFunction(() => /analyser: mid -?\d/.test(document.querySelector('.level-readout').textContent));
  const readout = await page.$eval('.level-readout', (n) => n.textContent);
  const mid = Number(/mid (-?[\d.]+) dBFS/.exec(readout)[1]);
  assert.ok(Math.abs(mid - -6) <= 0.5, `the readout at 100 Hz: ${readout}`);
  assert.match(await page.$eval('.readout', (n) => n.textContent), /mid \+?0 dB · side \+?0 dB/);

  // Frozen: the picture stays while the audio plays on and after Stop.
  await page.click('#analyser-freeze');
  const frozen = await page.evaluate(() => Array.from(window.quorbelStudio.view.drawn.spectra[2].values));
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.deepEqual(await page.evaluate(() => Array.from(window.quorbelStudio.view.drawn.spectra[2].values)), frozen);
  await page.click('#stop');
  assert.deepEqual(await page.evaluate(() => Array.from(window.quorbelStudio.view.drawn.spectra[2].values)), frozen);
  await page.click('#analyser-freeze');
  assert.equal(await page.evaluate(() => window.quorbelStudio.view.drawn.spectra), null, 'unfrozen while stopped: cleared');
  await page.click('#play');
  await page.waitForFunction(() => window.quorbelStudio.analyser.running);
  await analyserFrames(page, 20);

  // The scale's labels run from 0 down to its range.
  await page.select('#analyser-range', '60');
  const labels = await page.$$eval('.spectrum-scale', (nodes) => nodes.map((n) => Number(n.textContent)));
  assert.deepEqual(labels, [0, -12, -24, -36, -48, -60]);

  // A click on the 3 kHz peak: of the free bands, band 3 (2 kHz) is nearest; it comes on there, on mid.
  await analyserFrames(page, 5);
  const peak = await page.evaluate(() => window.quorbelStudio.analyser.peakNear(3000));
  const target = await at(peak.frequencyHz, peak.db);
  await page.mouse.click(target.x, target.y);
  const band3 = await page.evaluate(() => {
    const s = window.quorbelStudio;
    const value = (name) => s.quorbel.value(s.block, s.quorbel.param(name).id);
    return { enabled: value('band3Enabled'), hz: value('band3FrequencyHz'), channel: value('band3Channel'), band4: value('band4Enabled') };
  });
  assert.equal(band3.enabled, 1);
  assert.equal(band3.band4, 0);
  assert.equal(band3.channel, 0);
  assert.ok(Math.abs(Math.log2(band3.hz / 3000)) < 1 / 24, `band 3 placed at ${band3.hz} Hz`);
  // A click away from any peak places nothing.
  const quiet = await at(20000, -20);
  await page.mouse.click(quiet.x, quiet.y);
  assert.equal(await page.evaluate(() => window.quorbelStudio.quorbel.value(window.quorbelStudio.block, window.quorbelStudio.quorbel.param('band4Enabled').id)), 0);
  await page.click('#stop');
  assert.deepEqual(problems, []);
  await page.close();
});
