// Quorbel Studio in headless Chromium: `quorbel studio` serves the page,
// and each test checks the page against the command-line tool or against
// values worked out here. Screenshots of the main states go to
// build/studio-screenshots/.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';

import {
  curvesSettled,
  downloaded,
  launchBrowser,
  openStudio,
  runQuorbel,
  scratchDir,
  screenshot,
  startStudio,
} from './harness.mjs';
import { noise, readWav, writeFloatWav } from './wav.mjs';

let studio;
let browser;
let scratch;

before(async () => {
  studio = await startStudio();
  browser = await launchBrowser();
  scratch = scratchDir('studio-test');
});

after(async () => {
  await browser?.close();
  assert.equal(await studio?.stop(), 0, 'quorbel studio stops cleanly on SIGINT');
  fs.rmSync(scratch, { recursive: true, force: true });
});

async function fresh(downloads = null) {
  const opened = await openStudio(browser, studio.url, downloads);
  return opened;
}

function writePreset(name, preset) {
  const file = path.join(scratch, name);
  fs.writeFileSync(file, typeof preset === 'string' ? preset : JSON.stringify(preset));
  return file;
}

// The page's settings as bytes.
async function pageBlock(page) {
  return Buffer.from(await page.evaluate(() => [...window.quorbelStudio.block]));
}

async function upload(page, selector, file) {
  const input = await page.$(selector);
  await input.uploadFile(file);
}

// Uploads a preset or block and waits for the page to have taken it and
// drawn its curves.
async function load(page, selector, file) {
  await page.evaluate(() => {
    document.querySelector('#status').textContent = '';
  });
  await upload(page, selector, file);
  await page.waitForFunction((name) => document.querySelector('#status').textContent.includes(name), {}, path.basename(file));
  await curvesSettled(page);
}

async function statusText(page) {
  return page.$eval('#status', (node) => ({ text: node.textContent, problem: node.classList.contains('problem') }));
}

// The drawn curves, as the view's canvas drew them: [[log10 f, dB], ...] for mid and side.
async function drawnCurves(page) {
  return page.evaluate(() => {
    const { mid, side } = window.quorbelStudio.view.drawn;
    return { mid, side };
  });
}

function cliCurves(args) {
  const result = runQuorbel(['response', ...args]);
  assert.equal(result.status, 0, result.stderr);
  return result.stdout
    .trim()
    .split('\n')
    .slice(1)
    .map((line) => line.split(',').map(Number));
}

const showcase = {
  band1Type: 'highshelf', band1Channel: 'mid', band1FrequencyHz: 8000, band1GainDb: 4,
  band2Channel: 'mid', band2FrequencyHz: 250, band2GainDb: -4, band2Q: 1.2,
  band3Channel: 'side', band3FrequencyHz: 3000, band3GainDb: 5, band3Q: 0.9,
  band4Channel: 'side', band4Type: 'highpass', band4FrequencyHz: 150,
};

test('the page loads with the module, draws both curves and logs no error', async () => {
  const { page, problems } = await fresh();
  const curves = await drawnCurves(page);
  assert.equal(curves.mid.length, 1024);
  assert.equal(curves.side.length, 1024);
  // Defaults: every band flat, so both curves read 0 dB up to the float round trip.
  for (const [, db] of [...curves.mid, ...curves.side]) assert.ok(Math.abs(db) < 1e-4, `default curve at ${db} dB`);
  assert.equal(await page.$$eval('.handle', (nodes) => nodes.length), 4);
  await screenshot(page, 'studio-defaults');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the drawn curves are what quorbel response measures for the same preset, within 0.01 dB', async () => {
  const cases = [
    { name: 'showcase', preset: showcase },
    { name: 'low pass and peaks at 44.1 kHz', preset: { band1Type: 'lowpass', band1FrequencyHz: 1200, band1Channel: 'mid', band2GainDb: 9, band2FrequencyHz: 60, band2Q: 4, band3GainDb: -12, band3FrequencyHz: 7000, band3Q: 0.5 } },
  ];
  const { page, problems } = await fresh();
  for (const c of cases) {
    const file = writePreset(`${c.name.replace(/\W+/g, '-')}.json`, c.preset);
    await load(page, '#import-preset', file);
    const rate = await page.evaluate(() => window.quorbelStudio.curves.sampleRate);
    const drawn = await drawnCurves(page);
    const expected = cliCurves(['--preset', file, '--rate', String(rate)]);
    assert.equal(drawn.mid.length, expected.length, c.name);
    let worst = 0;
    expected.forEach(([hz, mid, side], i) => {
      assert.ok(Math.abs(10 ** drawn.mid[i][0] / hz - 1) < 1e-5, `${c.name}: point ${i} at ${hz} Hz`);
      worst = Math.max(worst, Math.abs(drawn.mid[i][1] - mid), Math.abs(drawn.side[i][1] - side));
    });
    assert.ok(worst < 0.01, `${c.name}: the drawn curves differ from quorbel response by up to ${worst} dB`);
    if (c.name === 'showcase') await screenshot(page, 'studio-showcase');
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('dragging a peaking handle moves its frequency and gain, and the curve peaks there by the gain', async () => {
  const { page, problems } = await fresh();
  const defaults = await pageBlock(page);
  const handle = await page.$('.handle[data-band="3"]');
  const box = await handle.boundingBox();
  const before = await drawnCurves(page);
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 120, box.y + box.height / 2 - 80, { steps: 8 });
  await page.mouse.up();
  await curvesSettled(page);
  const frequency = Number(await page.$eval('input[aria-label="Band 2 Frequency"]', (n) => n.value));
  const gain = Number(await page.$eval('input[aria-label="Band 2 Gain"]', (n) => n.value));
  assert.ok(frequency > 600, `band 3 moved up from 500 Hz to ${frequency} Hz`);
  assert.ok(gain > 3, `band 3 gain rose from 0 to ${gain} dB`);
  const after = await drawnCurves(page);
  assert.notDeepEqual(after.side, before.side);
  // A peaking section's gain at its own frequency is its gain in dB; band 3 is on side.
  const nearest = after.side.reduce((best, p) => (Math.abs(10 ** p[0] - frequency) < Math.abs(10 ** best[0] - frequency) ? p : best));
  const peak = Math.max(...after.side.map((p) => p[1]));
  assert.ok(Math.abs(peak - gain) < 0.05, `side curve peaks at ${peak} dB for a ${gain} dB band`);
  assert.ok(Math.abs(nearest[1] - gain) < 0.1, `side curve at ${frequency} Hz reads ${nearest[1]} dB`);
  for (const [, db] of after.mid) assert.ok(Math.abs(db) < 1e-4, 'mid stays flat');

  // The wheel on the handle narrows it: Q goes up from 1.
  await page.mouse.move(box.x + box.width / 2 + 120, box.y + box.height / 2 - 80);
  const moved = await (await page.$('.handle[data-band="3"]')).boundingBox();
  await page.mouse.move(moved.x + moved.width / 2, moved.y + moved.height / 2);
  await page.mouse.wheel({ deltaY: -100 });
  await curvesSettled(page);
  assert.ok(Number(await page.$eval('input[aria-label="Band 2 Q"]', (n) => n.value)) > 1, 'the wheel raised Q');

  // Keyboard: a focused handle steps a twelfth of an octave to the right.
  await page.$eval('.handle[data-band="2"]', (node) => node.focus());
  await page.keyboard.press('ArrowRight');
  await curvesSettled(page);
  const stepped = Number(await page.$eval('input[aria-label="Band 3 Frequency"]', (n) => n.value));
  assert.equal(stepped, Math.round(1000 * 2 ** (1 / 12)));
  await screenshot(page, 'studio-dragged');

  // Enter on the focused handle turns band 2 off, and the curve it made goes flat.
  await page.keyboard.press('Enter');
  await curvesSettled(page);
  assert.equal(await page.$eval('fieldset[data-band="2"] input[type=checkbox]', (n) => n.checked), false);
  assert.ok(await page.$eval('.handle[data-band="2"]', (n) => n.classList.contains('off')));
  await page.keyboard.press('Enter');
  await curvesSettled(page);

  // Undo takes back the two toggles, the key, the wheel and the drag, one finished change each; redo brings the drag back.
  await page.$eval('#undo', (node) => node.focus());
  for (let i = 0; i < 5; i++) await page.click('#undo');
  await curvesSettled(page);
  assert.ok((await pageBlock(page)).equals(defaults), 'five undos lead back to the defaults');
  await page.keyboard.down('Control');
  await page.keyboard.down('Shift');
  await page.keyboard.press('KeyZ');
  await page.keyboard.up('Shift');
  await page.keyboard.up('Control');
  await curvesSettled(page);
  assert.equal(Number(await page.$eval('input[aria-label="Band 2 Frequency"]', (n) => n.value)), frequency);
  assert.equal(Number(await page.$eval('input[aria-label="Band 2 Q"]', (n) => n.value)), 1);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a preset exported from the page renders through the CLI to the audio of the page\'s offline render, bit for bit', async () => {
  const downloads = scratchDir('downloads');
  const { page, problems } = await fresh(downloads);
  const input = path.join(scratch, 'noise.wav');
  writeFloatWav(input, noise(48000 + 777, 99), 48000);
  await upload(page, '#load-audio', input);
  await page.waitForFunction(() => document.querySelector('#audio-name').textContent.startsWith('noise.wav'));
  // Settings typed into the panels and chosen from the lists.
  const type = async (label, text) => {
    await page.$eval(`input[aria-label="${label}"]`, (n) => {
      n.value = '';
    });
    await page.type(`input[aria-label="${label}"]`, text);
    await page.keyboard.press('Enter');
  };
  await type('Band 3 Gain', '-7.25');
  await type('Band 3 Frequency', '333.3');
  await type('Band 3 Q', '0.1');
  await page.select('fieldset[data-band="1"] select[data-setting="4"]', '0');
  await type('Band 4 Frequency', '9000');
  await page.select('fieldset[data-band="4"] select[data-setting="17"]', '0');
  await type('Band 1 Gain', '5');
  await curvesSettled(page);
  await page.click('#export-preset');
  const preset = await downloaded(downloads, 'quorbel-preset.json');
  await page.click('#render');
  const rendered = await downloaded(downloads, 'noise-quorbel.wav');

  const cli = path.join(scratch, 'noise-cli.wav');
  const result = runQuorbel(['render', input, cli, '--preset', preset]);
  assert.equal(result.status, 0, result.stderr);
  const fromPage = readWav(rendered);
  const fromCli = readWav(cli);
  assert.deepEqual([fromPage.format, fromPage.bits, fromPage.channels, fromPage.sampleRate], [3, 32, 2, 48000]);
  assert.deepEqual([fromCli.format, fromCli.bits, fromCli.channels, fromCli.sampleRate], [3, 32, 2, 48000]);
  assert.equal(fromPage.data.length, fromCli.data.length);
  assert.ok(fromPage.data.equals(fromCli.data), 'the page and quorbel render wrote different samples');
  // And the settings did something.
  assert.ok(!fromPage.data.equals(Buffer.from(noise(48000 + 777, 99).buffer)));
  const exported = JSON.parse(fs.readFileSync(preset, 'utf8'));
  assert.equal(exported.band2GainDb, -7.25);
  assert.equal(exported.band2FrequencyHz, 333.3);
  assert.equal(exported.band1Type, 'lowpass');
  assert.equal(exported.band4Channel, 'mid');
  await screenshot(page, 'studio-rendered');
  assert.deepEqual(problems, []);
  await page.close();
  fs.rmSync(downloads, { recursive: true, force: true });
});

test('automation rendered on the page is what render --automate renders from the page\'s arguments, bit for bit', async () => {
  const downloads = scratchDir('downloads');
  const { page, problems } = await fresh(downloads);
  const input = path.join(scratch, 'moving.wav');
  writeFloatWav(input, noise(72000, 7), 48000);
  await upload(page, '#load-audio', input);
  await page.waitForFunction(() => document.querySelector('#audio-name').textContent.startsWith('moving.wav'));
  const setValue = async (label, text) => {
    await page.$eval(`input[aria-label="${label}"]`, (n) => {
      n.value = '';
    });
    await page.type(`input[aria-label="${label}"]`, text);
    await page.keyboard.press('Enter');
  };
  // band3GainDb from 0 dB to +9 dB over the first second; band1Type a high
  // shelf, then a high pass from 0.75 s; band3 on mid for a change that stays.
  await page.select('fieldset[data-band="3"] select[data-setting="12"]', '0');
  await page.select('#automation-setting', '13');
  await page.click('#automation-add');
  await page.click('#automation-add');
  await setValue('Breakpoint 2 value of band3GainDb', '9');
  await page.select('#automation-setting', '4');
  await page.click('#automation-add');
  await page.click('#automation-add');
  await setValue('Breakpoint 2 time in seconds', '0.75');
  await setValue('Breakpoint 2 value of band1Type', 'highpass');
  const args = (await page.$eval('#automation-command', (n) => n.value)).split(' ');
  assert.deepEqual(args, ['--automate', 'band3GainDb=0:0,1:9', '--automate', 'band1Type=0:1,0.75:2']);
  await page.click('#export-preset');
  const preset = await downloaded(downloads, 'quorbel-preset.json');
  await page.click('#render');
  const rendered = await downloaded(downloads, 'moving-quorbel.wav');

  const cli = path.join(scratch, 'moving-cli.wav');
  const result = runQuorbel(['render', input, cli, '--preset', preset, ...args]);
  assert.equal(result.status, 0, result.stderr);
  assert.ok(readWav(rendered).data.equals(readWav(cli).data), 'the page and render --automate wrote different samples');
  // Without the automation the CLI writes something else: the lanes moved the sound.
  const still = path.join(scratch, 'still-cli.wav');
  assert.equal(runQuorbel(['render', input, still, '--preset', preset]).status, 0);
  assert.ok(!readWav(rendered).data.equals(readWav(still).data));
  assert.deepEqual(problems, []);
  await page.close();
  fs.rmSync(downloads, { recursive: true, force: true });
});

// A block built by hand: every field at its offset, little-endian, with
// values a preset cannot write (a flag byte of 2, a type of 7, a channel of
// 5, NaN with a payload, negative zero, a subnormal, the largest float).
function handBuiltBlock() {
  const block = Buffer.alloc(76);
  let at = 0;
  const flag = (v) => block.writeUInt8(v, at++);
  const int = (v) => {
    block.writeInt32LE(v, at);
    at += 4;
  };
  const float = (v) => {
    block.writeFloatLE(v, at);
    at += 4;
  };
  const bits = (v) => {
    block.writeUInt32LE(v, at);
    at += 4;
  };
  flag(2); int(5); float(-0); float(22050); int(7); float(1.5);
  flag(1); int(1); bits(0x7fc01234); float(0.1); float(3.4028234663852886e38);
  flag(0); int(0); float(1e-45); float(500); float(2);
  flag(1); int(-3); float(-24); float(40); int(3); float(0.7071067690849304);
  assert.equal(at, 76);
  return block;
}

test('a preset and a block from the CLI import into the page exactly, and export back the same bytes and text', async () => {
  const downloads = scratchDir('downloads');
  const { page, problems } = await fresh(downloads);
  const preset = writePreset('awkward.json', {
    band1Enabled: 'off', band1GainDb: 0.1, band1FrequencyHz: 1234.5678, band2GainDb: -1e-7, band2Q: '0.30000001',
    band3Channel: 'mid', band3FrequencyHz: 16777217, band4Type: 'lowpass', band4GainDb: '-inf', band4Q: 'nan',
  });
  const encoded = path.join(scratch, 'awkward.bin');
  assert.equal(runQuorbel(['params', 'encode', preset, encoded]).status, 0);

  await load(page, '#import-preset', preset);
  assert.ok((await pageBlock(page)).equals(fs.readFileSync(encoded)), 'the page read the preset as params encode does');

  const block = path.join(scratch, 'hand.bin');
  fs.writeFileSync(block, handBuiltBlock());
  await load(page, '#import-block', block);
  assert.ok((await pageBlock(page)).equals(handBuiltBlock()), 'the block arrived bit for bit');
  await page.click('#export-block');
  assert.ok(fs.readFileSync(await downloaded(downloads, 'quorbel-preset.bin')).equals(handBuiltBlock()));
  await page.click('#export-preset');
  const exportedText = fs.readFileSync(await downloaded(downloads, 'quorbel-preset.json'), 'utf8');
  const decoded = runQuorbel(['params', 'decode', block]);
  assert.equal(decoded.status, 0, decoded.stderr);
  assert.equal(exportedText, decoded.stdout, 'the exported preset is what params decode prints');
  // The panels show the block's values: the type 7 as the high shelf it builds.
  assert.match(await page.$eval('fieldset[data-band="1"] select[data-setting="4"]', (n) => n.selectedOptions[0].textContent), /7 \(high shelf\)/);
  // The NaN keeps its payload: the mantissa bits of 0x7fc01234.
  assert.equal(await page.$eval('input[aria-label="Band 3 Gain"]', (n) => n.value), `nan(0x${(0x7fc01234 & 0x7fffff).toString(16)})`);
  await screenshot(page, 'studio-imported-block');
  assert.deepEqual(problems, []);
  await page.close();
  fs.rmSync(downloads, { recursive: true, force: true });
});

test('a bad preset or block gets a message that names the file and the problem, and changes nothing', async () => {
  const { page, problems } = await fresh();
  await load(page, '#import-preset', writePreset('good.json', showcase));
  const good = await pageBlock(page);
  const cases = [
    { input: '#import-preset', file: writePreset('typo.json', { band2Gain: 3 }), message: /typo\.json.*unknown setting 'band2Gain'/ },
    { input: '#import-preset', file: writePreset('broken.json', '{"band2GainDb": 3,'), message: /broken\.json' is not valid JSON/ },
    { input: '#import-preset', file: writePreset('words.json', { band1Type: 'bandpass' }), message: /words\.json.*band1Type.*bandpass/ },
    { input: '#import-preset', file: writePreset('list.json', [1, 2]), message: /list\.json.*JSON object/ },
    { input: '#import-block', file: writePreset('short.bin', Buffer.alloc(75).toString('latin1')), message: /short\.bin' holds 75 bytes; a parameter block is exactly 76/ },
    { input: '#import-block', file: writePreset('empty.bin', ''), message: /empty\.bin' holds 0 bytes/ },
  ];
  for (const c of cases) {
    await upload(page, c.input, c.file);
    await page.waitForFunction((name) => document.querySelector('#status').textContent.includes(name), {}, path.basename(c.file));
    const status = await statusText(page);
    assert.ok(status.problem, `${path.basename(c.file)}: shown as a problem`);
    assert.match(status.text, c.message, path.basename(c.file));
    assert.match(status.text, /unchanged/, path.basename(c.file));
    assert.ok((await pageBlock(page)).equals(good), `${path.basename(c.file)} changed the settings`);
  }
  // Audio the browser cannot decode leaves the loaded audio as it was.
  await upload(page, '#load-audio', writePreset('notes.wav', 'RIFF....WAVEnot really'));
  await page.waitForFunction(() => document.querySelector('#status').textContent.includes('notes.wav'));
  assert.match((await statusText(page)).text, /cannot decode 'notes\.wav'.*The audio is unchanged/);
  assert.match(await page.$eval('#audio-name', (n) => n.textContent), /^demo mix/);
  // A typed value that does not read is refused the same way.
  await page.$eval('input[aria-label="Band 3 Gain"]', (n) => {
    n.value = '';
  });
  await page.type('input[aria-label="Band 3 Gain"]', 'loud');
  await page.keyboard.press('Enter');
  assert.match((await statusText(page)).text, /band2GainDb: 'loud' is not a number/);
  assert.ok((await pageBlock(page)).equals(good));
  assert.equal(await page.$eval('input[aria-label="Band 3 Gain"]', (n) => n.value), '-4');
  await screenshot(page, 'studio-bad-preset');
  assert.deepEqual(problems, []);
  await page.close();
});

test('playback runs the effect in the worklet: meters move, bypass and stop work', async () => {
  const { page, problems } = await fresh();
  // Noise in both channels alike: all mid, no side.
  const centred = noise(48000, 5);
  for (let i = 0; i < centred.length; i += 2) centred[i + 1] = centred[i];
  const file = path.join(scratch, 'centred.wav');
  writeFloatWav(file, centred, 48000);
  await upload(page, '#load-audio', file);
  await page.waitForFunction(() => document.querySelector('#audio-name').textContent.startsWith('centred.wav'));
  await page.click('#play');
  await page.waitForFunction(() => parseFloat(document.querySelector('#position').textContent) > 0.2, { timeout: 15000 });
  const levels = await page.$$eval('.meter', (nodes) => nodes.map((n) => Number(n.getAttribute('aria-valuenow'))));
  assert.ok(levels.slice(0, 3).every((db) => db > -40), `left, right and mid meters show signal: ${levels}`);
  assert.equal(levels[3], -60, `the side meter stays down for centred audio: ${levels}`);
  await page.click('#bypass');
  assert.ok(await page.evaluate(() => document.body.classList.contains('bypassed')));
  await screenshot(page, 'studio-playing');
  await page.click('#stop');
  assert.equal(await page.$eval('#play', (n) => n.getAttribute('aria-pressed')), 'false');
  assert.deepEqual(problems, []);
  await page.close();
});

test('automation audition: breakpoints typed and drawn, automated controls locked, its curve from the module', async () => {
  const { page, problems } = await fresh();
  await page.select('#automation-setting', '8'); // band2GainDb
  await page.click('#automation-add');
  await page.click('#automation-add');
  const rows = await page.$$('#automation-points tr');
  assert.equal(rows.length, 2);
  const valueInput = 'input[aria-label="Breakpoint 2 value of band2GainDb"]';
  await page.$eval(valueInput, (n) => {
    n.value = '';
  });
  await page.type(valueInput, '12');
  await page.keyboard.press('Enter');
  assert.equal(await page.$eval('input[aria-label="Band 3 Gain"]', (n) => n.disabled), true);
  assert.match(await page.$eval('#automation-summary', (n) => n.textContent), /band2GainDb/);
  const line = await page.$eval('.lane-line', (n) => n.getAttribute('points').trim().split(/\s+/).length);
  assert.equal(line, 401);
  // A time that goes back is refused by the module's rule.
  const timeInput = 'input[aria-label="Breakpoint 1 time in seconds"]';
  await page.$eval(timeInput, (n) => {
    n.value = '';
  });
  await page.type(timeInput, '-2');
  await page.keyboard.press('Enter');
  assert.match((await statusText(page)).text, /band2GainDb: time -2 is before the start/);
  assert.equal(await page.$eval('#automation-command', (n) => n.value), '--automate band2GainDb=0:0,1:12');
  await page.click('#play');
  await page.waitForFunction(() => parseFloat(document.querySelector('#position').textContent) > 0.3, { timeout: 15000 });
  // While it plays, the panel and the handle follow the automation.
  await page.waitForFunction(() => Number(document.querySelector('input[aria-label="Band 3 Gain"]').value) > 2, { timeout: 15000 });
  await screenshot(page, 'studio-automation', { fullPage: true });
  await page.click('#stop');
  assert.equal(await page.$eval('input[aria-label="Band 3 Gain"]', (n) => n.value), '0', 'stopped, the panel shows the setting itself');
  await page.click('#automation-clear');
  assert.equal(await page.$eval('input[aria-label="Band 3 Gain"]', (n) => n.disabled), false);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a narrow window shows every panel without sideways scrolling', async () => {
  const { page, problems } = await fresh();
  await page.setViewport({ width: 420, height: 900 });
  await new Promise((resolve) => setTimeout(resolve, 300));
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  assert.ok(overflow <= 0, `the page is ${overflow} px wider than the window`);
  await screenshot(page, 'studio-narrow', { fullPage: true });
  assert.deepEqual(problems, []);
  await page.close();
});

test('the server sends the module as application/wasm and the modules as JavaScript, on 127.0.0.1 only', async () => {
  const wasm = await fetch(new URL('quorbel.wasm', studio.url));
  assert.equal(wasm.headers.get('content-type'), 'application/wasm');
  const script = await fetch(new URL('js/worklet.js', studio.url));
  assert.equal(script.headers.get('content-type'), 'text/javascript');
  const missing = await fetch(new URL('nothing-here.js', studio.url));
  assert.equal(missing.status, 404);
  assert.match(studio.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
  const port = new URL(studio.url).port;
  // Nothing outside the page's folder: a raw request path that climbs out.
  const climbed = await new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: '/js/../../quorbel' }, (response) => {
      response.resume();
      resolve(response.statusCode);
    }).on('error', reject);
  });
  assert.equal(climbed, 404);
  const taken = runQuorbel(['studio', '--port', port], { timeout: 10000 });
  assert.equal(taken.status, 1, 'a second studio on a taken port fails instead of sharing it');
  assert.match(taken.stderr, new RegExp(`cannot listen on 127\\.0\\.0\\.1:${port}`));
  assert.equal(runQuorbel(['studio', '--port', '70000']).status, 2);
  const noPage = runQuorbel(['studio', '--root', scratch]);
  assert.equal(noPage.status, 1);
  assert.match(noPage.stderr, /no built studio page in '.*' \(index.html and quorbel.wasm\): run 'make studio'/);
});
