// Editing, comparing and presets in headless Chromium: slots A and B with a
// history each, the pop-up and the menu at a handle, the band keys, and
// named presets. Every expected block is the one `quorbel params encode`
// writes for the settings the test names, and every exported preset is
// read back by `quorbel params`.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { curvesSettled, downloaded, launchBrowser, openStudio, runQuorbel, scratchDir, screenshot, startStudio, viewFitted } from './harness.mjs';

let studio;
let browser;
let scratch;

before(async () => {
  studio = await startStudio();
  browser = await launchBrowser();
  scratch = scratchDir('editing-test');
});

after(async () => {
  await browser?.close();
  assert.equal(await studio?.stop(), 0, 'quorbel studio stops cleanly on SIGINT');
  fs.rmSync(scratch, { recursive: true, force: true });
});

let serial = 0;

// The block `quorbel params encode` writes for a preset.
function encoded(preset) {
  const json = path.join(scratch, `expected-${++serial}.json`);
  const bin = path.join(scratch, `expected-${serial}.bin`);
  fs.writeFileSync(json, JSON.stringify(preset));
  const result = runQuorbel(['params', 'encode', json, bin]);
  assert.equal(result.status, 0, result.stderr);
  return fs.readFileSync(bin);
}

// The preset `quorbel params decode` prints for the block a JSON file encodes to.
function readBack(jsonFile) {
  const bin = path.join(scratch, `read-back-${++serial}.bin`);
  const encode = runQuorbel(['params', 'encode', jsonFile, bin]);
  assert.equal(encode.status, 0, encode.stderr);
  const decode = runQuorbel(['params', 'decode', bin]);
  assert.equal(decode.status, 0, decode.stderr);
  return { block: fs.readFileSync(bin), preset: JSON.parse(decode.stdout) };
}

async function pageBlock(page) {
  return Buffer.from(await page.evaluate(() => [...window.quorbelStudio.block]));
}

// The block the worklet's effect was last given as a whole.
async function spyOnLoads(page) {
  await page.evaluate(() => {
    const engine = window.quorbelStudio.engine;
    const load = engine.loadBlock.bind(engine);
    engine.loadBlock = (block) => {
      window.lastLoaded = [...block];
      return load(block);
    };
  });
}

async function lastLoaded(page) {
  return Buffer.from(await page.evaluate(() => window.lastLoaded));
}

async function typeInto(page, selector, text) {
  await page.$eval(selector, (n) => {
    n.value = '';
  });
  await page.type(selector, text);
  await page.keyboard.press('Enter');
  await curvesSettled(page);
}

async function historySteps(page) {
  return page.$$eval('#history button', (nodes) => nodes.map((n) => ({
    what: n.textContent, current: n.hasAttribute('aria-current'), ahead: n.classList.contains('ahead'),
  })));
}

async function status(page) {
  return page.$eval('#status', (n) => ({ text: n.textContent, problem: n.classList.contains('problem') }));
}

async function handleCentre(page, band) {
  const box = await (await page.$(`.handle[data-band="${band}"]`)).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

test('slots A and B hold settings and a history each: copy, swap, undo per slot, and a history list to step through', async () => {
  const { page, problems } = await openStudio(browser, studio.url);
  await spyOnLoads(page);
  const defaults = encoded({});
  const a = { band2GainDb: -6 };
  const b = { band2GainDb: -6, band3FrequencyHz: 2000 };

  await typeInto(page, 'input[aria-label="Band 3 Gain"]', '-6');
  assert.ok((await pageBlock(page)).equals(encoded(a)));
  await page.click('#slot-copy');
  await page.click('#slot-b');
  await curvesSettled(page);
  assert.equal(await page.$eval('#slot-b', (n) => n.getAttribute('aria-pressed')), 'true');
  assert.ok((await pageBlock(page)).equals(encoded(a)), 'B holds what was copied from A');
  assert.ok((await lastLoaded(page)).equals(encoded(a)), 'the effect runs slot B');
  await typeInto(page, 'input[aria-label="Band 2 Frequency"]', '2000');
  assert.ok((await pageBlock(page)).equals(encoded(b)));

  // A is as it was, and runs again; its undo knows nothing of B's edit.
  await page.click('#slot-a');
  await curvesSettled(page);
  assert.ok((await pageBlock(page)).equals(encoded(a)));
  assert.ok((await lastLoaded(page)).equals(encoded(a)));
  assert.deepEqual((await historySteps(page)).map((s) => s.what), ['Opened', 'band2GainDb -6']);

  // Swap: A runs B's settings and B holds A's; each slot's undo takes its swap back.
  await page.click('#slot-swap');
  await curvesSettled(page);
  assert.ok((await pageBlock(page)).equals(encoded(b)), 'A holds B\'s settings after the swap');
  assert.ok((await lastLoaded(page)).equals(encoded(b)));
  await page.click('#slot-b');
  await curvesSettled(page);
  assert.ok((await pageBlock(page)).equals(encoded(a)), 'B holds A\'s settings after the swap');
  await page.click('#undo');
  await curvesSettled(page);
  assert.ok((await pageBlock(page)).equals(encoded(b)), 'B\'s undo takes back its side of the swap');
  await page.click('#slot-a');
  await curvesSettled(page);
  assert.ok((await pageBlock(page)).equals(encoded(b)), 'A is untouched by B\'s undo');

  // The history list: every step of A, the current one marked; choosing the
  // first goes back to the defaults, the later ones stay ahead until a new
  // change drops them.
  let steps = await historySteps(page);
  assert.deepEqual(steps.map((s) => s.what), ['Opened', 'band2GainDb -6', 'Swapped with B']);
  assert.deepEqual(steps.map((s) => s.current), [false, false, true]);
  await page.click('#history li:first-child button');
  await curvesSettled(page);
  assert.ok((await pageBlock(page)).equals(defaults));
  assert.ok((await lastLoaded(page)).equals(defaults), 'the effect runs the step chosen');
  steps = await historySteps(page);
  assert.deepEqual(steps.map((s) => s.ahead), [false, true, true]);
  await page.click('#redo');
  await curvesSettled(page);
  assert.ok((await pageBlock(page)).equals(encoded(a)), 'redo goes one step forward from the step chosen');
  await typeInto(page, 'input[aria-label="Band 3 Q"]', '3');
  steps = await historySteps(page);
  assert.deepEqual(steps.map((s) => s.what), ['Opened', 'band2GainDb -6', 'band2Q 3']);
  assert.ok((await pageBlock(page)).equals(encoded({ ...a, band2Q: 3 })));
  await screenshot(page, 'studio-slots-history');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the pop-up at a handle edits every setting of its band, as typed text reaches the plug-in, and closes with Escape', async () => {
  const { page, problems } = await openStudio(browser, studio.url);
  const centre = await handleCentre(page, 2);
  await page.mouse.click(centre.x, centre.y);
  const editor = '.band-editor[data-band="2"]';
  await page.waitForSelector(`${editor}:not([hidden])`);
  const field = (name) => `${editor} [aria-label="Band 3 ${name}, at the handle"]`;
  // What each edit adds to the expected settings, in order.
  const edits = [
    { act: () => typeInto(page, field('Frequency'), '333.3'), expect: { band2FrequencyHz: 333.3 } },
    { act: () => typeInto(page, field('Gain'), '-7.25'), expect: { band2GainDb: -7.25 } },
    { act: () => typeInto(page, field('Q'), '4'), expect: { band2Q: 4 } },
    { act: () => page.select(field('Channel'), '0'), expect: { band2Channel: 'mid' } },
    { act: () => page.click(field('on')), expect: { band2Enabled: false } },
    { act: () => page.click(field('on')), expect: { band2Enabled: true } },
  ];
  let expected = {};
  for (const edit of edits) {
    await edit.act();
    await curvesSettled(page);
    expected = { ...expected, ...edit.expect };
    assert.ok((await pageBlock(page)).equals(encoded(expected)), `after ${JSON.stringify(edit.expect)}`);
    // The panels show what the pop-up set.
    assert.equal(await page.$eval('input[aria-label="Band 3 Frequency"]', (n) => n.value), '333.3');
  }
  assert.equal(await page.$eval('.handle[data-band="2"]', (n) => n.classList.contains('mid')), true);
  // Text that does not read as a value is refused with a reason, and nothing changes.
  await typeInto(page, field('Gain'), 'loud');
  const refused = await status(page);
  assert.ok(refused.problem, refused.text);
  assert.match(refused.text, /band2GainDb stays -7\.25/);
  assert.equal(await page.$eval(field('Gain'), (n) => n.value), '-7.25');
  assert.ok((await pageBlock(page)).equals(encoded(expected)));

  // Solo from the pop-up is the panel's solo.
  await page.click(`${editor} button.solo`);
  assert.equal(await page.$eval('fieldset[data-band="2"] button.solo', (n) => n.getAttribute('aria-pressed')), 'true');
  assert.equal(await page.$eval(`${editor} button.solo`, (n) => n.getAttribute('aria-pressed')), 'true');
  await page.click(`${editor} button.solo`);
  assert.equal(await page.$eval('fieldset[data-band="2"] button.solo', (n) => n.getAttribute('aria-pressed')), 'false');
  await screenshot(page, 'studio-band-popup');

  // Escape closes it and gives the focus back to the handle.
  await page.focus(field('Channel'));
  await page.keyboard.press('Escape');
  assert.equal(await page.$eval('.band-editor', (n) => n.hidden), true);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.band), '2');

  // A Butterworth band's pop-up has its type, and marks the gain a pass ignores.
  const low = await handleCentre(page, 1);
  await page.mouse.click(low.x, low.y);
  await page.select('.band-editor[data-band="1"] [aria-label="Band 4 Type, at the handle"]', '0');
  await curvesSettled(page);
  expected = { ...expected, band1Type: 'lowpass' };
  assert.ok((await pageBlock(page)).equals(encoded(expected)));
  assert.match(await page.$eval('.band-editor[data-band="1"] strong', (n) => n.textContent), /low pass/);
  assert.equal(await page.$eval('.band-editor[data-band="1"] [aria-label="Band 4 Gain, at the handle"]', (n) => n.closest('label').classList.contains('idle')), true);
  assert.equal(await page.$('.band-editor [aria-label^="Band 4 Q"]'), null, 'no Q for a Butterworth band');
  // A click elsewhere closes it.
  await page.mouse.click(5, 5);
  assert.equal(await page.$eval('.band-editor', (n) => n.hidden), true);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the right-click menu, the context-menu key and the keys 1-4 and S act on a band', async () => {
  const { page, problems } = await openStudio(browser, studio.url);
  const centre = await handleCentre(page, 4);
  await page.mouse.click(centre.x, centre.y, { button: 'right' });
  await page.waitForSelector('.band-menu:not([hidden])');
  const items = await page.$$eval('.band-menu [role=menuitem]', (nodes) => nodes.map((n) => n.textContent));
  assert.deepEqual(items, ['Edit values…', 'Turn off', 'Solo', 'Move to mid', 'Make it a low pass', 'Make it a high shelf', 'Make it a high pass', 'Reset to defaults']);
  const choose = async (label) => {
    const handles = await page.$$('.band-menu [role=menuitem]');
    for (const item of handles) {
      if ((await item.evaluate((n) => n.textContent)) === label) return item.click();
    }
    throw new Error(`no menu item ${label}`);
  };
  await choose('Make it a high pass');
  await curvesSettled(page);
  assert.ok((await pageBlock(page)).equals(encoded({ band4Type: 'highpass' })));
  assert.equal(await page.$eval('.band-menu', (n) => n.hidden), true);

  // From the keyboard: 2 picks the second band from the left (the plug-in's
  // band 3), Shift+F10 opens its menu, the arrows walk it.
  await page.keyboard.press('2');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.band), '3');
  await page.keyboard.down('Shift');
  await page.keyboard.press('F10');
  await page.keyboard.up('Shift');
  await page.waitForSelector('.band-menu:not([hidden])');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Edit values…');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Move to mid');
  await page.keyboard.press('Enter');
  await curvesSettled(page);
  assert.ok((await pageBlock(page)).equals(encoded({ band4Type: 'highpass', band3Channel: 'mid' })));
  // Escape closes a menu and the focus goes back to its handle.
  await page.keyboard.press('2');
  await page.keyboard.press('ContextMenu');
  await page.waitForSelector('.band-menu:not([hidden])');
  await page.keyboard.press('Escape');
  assert.equal(await page.$eval('.band-menu', (n) => n.hidden), true);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.band), '3');

  // S solos the band picked, and again ends the solo.
  await page.keyboard.press('4');
  await page.keyboard.press('s');
  assert.equal(await page.$eval('fieldset[data-band="1"] button.solo', (n) => n.getAttribute('aria-pressed')), 'true');
  assert.equal(await page.$eval('#monitor-badge', (n) => n.hidden), false);
  await page.keyboard.press('S');
  assert.equal(await page.$eval('fieldset[data-band="1"] button.solo', (n) => n.getAttribute('aria-pressed')), 'false');
  // An automated setting's items are there but do nothing.
  const channelId = await page.evaluate(() => window.quorbelStudio.quorbel.params.find((p) => p.name === 'band2Channel').id);
  await page.select('#automation-setting', String(channelId));
  await page.click('#automation-add');
  const automatedBlock = await pageBlock(page);
  await page.$eval('#curve', (n) => n.scrollIntoView({ block: 'center' }));
  const band2 = await handleCentre(page, 2);
  await page.mouse.click(band2.x, band2.y, { button: 'right' });
  await page.waitForSelector('.band-menu:not([hidden])');
  const disabled = await page.$$eval('.band-menu [aria-disabled=true]', (nodes) => nodes.map((n) => n.textContent));
  assert.deepEqual(disabled, ['Move to mid']);
  await choose('Move to mid');
  assert.ok((await pageBlock(page)).equals(automatedBlock), 'an automated channel stays');
  await page.keyboard.press('Escape');
  await page.click('#automation-clear');

  // "Edit values…" opens the pop-up with the frequency ready to type.
  await page.keyboard.press('3');
  await page.keyboard.press('ContextMenu');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Band 3 Frequency, at the handle');
  await page.keyboard.type('440');
  await page.keyboard.press('Enter');
  await curvesSettled(page);
  assert.ok((await pageBlock(page)).equals(encoded({ band4Type: 'highpass', band3Channel: 'mid', band2FrequencyHz: 440 })));
  assert.deepEqual(problems, []);
  await page.close();
});

test('presets saved by name survive a reload, export as JSON that quorbel params reads back, and the factory set is what it says', async () => {
  const downloads = scratchDir('preset-downloads');
  const opened = await openStudio(browser, studio.url, downloads);
  let page = opened.page;
  const problems = [...opened.problems];
  await page.evaluate(() => localStorage.clear());

  // The factory presets, each recalled and exported: the file reads back
  // through the tool to the settings the page runs, with the values named here.
  const factory = [
    { name: 'Footsteps', expect: { band4Type: 'highpass', band4FrequencyHz: 70.0, band3GainDb: -3.5, band2FrequencyHz: 5000.0, band1Channel: 'side', band1Type: 'lowshelf' } },
    { name: 'Dialogue', expect: { band4Type: 'highpass', band4FrequencyHz: 90.0, band3FrequencyHz: 250.0, band2GainDb: 3.0, band1Type: 'highshelf', band1GainDb: -6.0 } },
    { name: 'Distance', expect: { band1Type: 'lowpass', band1FrequencyHz: 3500.0, band3Channel: 'side', band3Q: 0.4, band4Type: 'lowshelf' } },
    { name: 'Radio', expect: { band4Type: 'highpass', band4FrequencyHz: 400.0, band1Type: 'lowpass', band1FrequencyHz: 3200.0, band2GainDb: 6.0, band3GainDb: -18.0 } },
  ];
  for (const { name, expect } of factory) {
    const row = `#preset-list li.factory[data-name="${name}"]`;
    await page.click(`${row} button[data-act=recall]`);
    await curvesSettled(page);
    await page.click(`${row} button[data-act=export]`);
    const { block, preset } = readBack(await downloaded(downloads, `${name}.json`));
    assert.ok((await pageBlock(page)).equals(block), `${name}: the export is what the page runs`);
    for (const [key, value] of Object.entries(expect)) assert.deepEqual(preset[key], value, `${name}: ${key}`);
    for (const key of ['band1Enabled', 'band2Enabled', 'band3Enabled', 'band4Enabled']) assert.equal(preset[key], true, `${name}: ${key}`);
  }
  assert.equal(await page.$$eval('#preset-list li.factory button[data-act=delete]', (n) => n.length), 0, 'factory presets cannot be deleted');

  // A name is needed.
  await page.click('#preset-save');
  assert.match((await status(page)).text, /Not saved: a preset needs a name/);

  // Saved by name, then found again after the page is reloaded.
  await page.click('#defaults');
  await curvesSettled(page);
  await typeInto(page, 'input[aria-label="Band 3 Gain"]', '-7.25');
  await typeInto(page, 'input[aria-label="Band 3 Frequency"]', '333.3');
  await typeInto(page, 'input[aria-label="Band 3 Q"]', '4');
  const settings = { band2GainDb: -7.25, band2FrequencyHz: 333.3, band2Q: 4 };
  await page.type('#preset-name', 'Boss room');
  await page.click('#preset-save');
  assert.match((await status(page)).text, /Saved preset 'Boss room'/);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.body.dataset.ready === 'yes');
  await curvesSettled(page);
  assert.ok((await pageBlock(page)).equals(encoded({})), 'a reload opens on the defaults');
  const saved = '#preset-list li.saved[data-name="Boss room"]';
  await page.click(`${saved} button[data-act=recall]`);
  await curvesSettled(page);
  assert.ok((await pageBlock(page)).equals(encoded(settings)), 'the saved preset recalls the settings typed before the reload');
  await page.click(`${saved} button[data-act=export]`);
  const { block, preset } = readBack(await downloaded(downloads, 'Boss-room.json'));
  assert.ok(block.equals(encoded(settings)));
  assert.equal(preset.band2GainDb, -7.25);
  assert.equal(preset.band2FrequencyHz, 333.3);
  assert.equal(preset.band2Q, 4.0);

  // Saving under the same name replaces it; deleting it is for good.
  await typeInto(page, 'input[aria-label="Band 2 Gain"]', '2');
  await page.click('#preset-save');
  assert.match((await status(page)).text, /Replaced preset 'Boss room'/);
  assert.equal(await page.$$eval('#preset-list li.saved', (n) => n.length), 1);
  await screenshot(page, 'studio-presets');
  await page.click(`${saved} button[data-act=delete]`);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.body.dataset.ready === 'yes');
  assert.equal(await page.$$eval('#preset-list li.saved', (n) => n.length), 0);
  assert.deepEqual(problems, []);
  await page.close();
});

// WCAG's contrast ratio of two computed colours, "rgb(r, g, b)".
function contrast(foreground, background) {
  const luminance = (text) => {
    const [r, g, b] = text.match(/[\d.]+/g).slice(0, 3).map(Number).map((c) => {
      const v = c / 255;
      return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(foreground), luminance(background)].sort((a, b) => b - a);
  return (light + 0.05) / (dark + 0.05);
}

// Where the response view's top edge is on the page.
async function curveTop(page) {
  return page.$eval('#curve svg', (n) => n.getBoundingClientRect().top + window.scrollY);
}

test('layout: nothing moves when the banner or a long status appears; handles read 1 to 4 and take the nearest press; AA contrast; ranged ARIA values', async () => {
  const { page, problems } = await openStudio(browser, studio.url);
  for (const width of [1280, 800, 600, 390]) {
    await page.setViewport({ width, height: 844, hasTouch: width < 500, isMobile: width < 500 });
    await viewFitted(page);
    const top = await curveTop(page);
    await page.click('fieldset[data-band="2"] .solo');
    await page.select('#listen', '1');
    assert.equal(await page.$eval('#monitor-badge', (n) => n.hidden), false);
    assert.equal(await curveTop(page), top, `${width} px: the banner moved the curve`);
    await page.select('#listen', '2');
    const banner = await page.$eval('#monitor-badge', (n) => ({ text: n.textContent, room: n.clientHeight, needs: n.scrollHeight }));
    assert.ok(banner.needs <= banner.room, `${width} px: the banner needs ${banner.needs} px and has ${banner.room}: '${banner.text}'`);
    await page.evaluate(() => window.quorbelStudio.problem('Not loaded: a long message that wraps over more than one line at this width, which the status line holds in its own room, as every message that follows a file that did not read. '.repeat(2)));
    assert.equal(await curveTop(page), top, `${width} px: the status moved the curve`);
    // The note above the plot changes as curves are computed and measured,
    // longer with a band passed through (Q 0): the plot stays.
    await typeInto(page, 'input[aria-label="Band 3 Q"]', '0');
    assert.match(await page.$eval('#curve-note', (n) => n.textContent), /passes through/);
    assert.equal(await curveTop(page), top, `${width} px: the curve note moved the curve`);
    await typeInto(page, 'input[aria-label="Band 3 Q"]', '1');
    // Readings that grow wider: the play position late in a long file, a deep trim.
    await page.evaluate(() => {
      const studio = window.quorbelStudio;
      studio.showPosition(599.99 * studio.audio.sampleRate);
      const trim = document.querySelector('#trim');
      trim.value = '-24';
      trim.dispatchEvent(new Event('input'));
      document.querySelector('#match-value').textContent = '-18.5 dB';
    });
    assert.equal(await curveTop(page), top, `${width} px: a wider reading moved the curve`);
    await page.evaluate(() => {
      window.quorbelStudio.showPosition(0);
      const trim = document.querySelector('#trim');
      trim.value = '0';
      trim.dispatchEvent(new Event('input'));
    });
    await page.click('#monitor-off');
    await page.click('fieldset[data-band="2"] .solo');
    await page.click('fieldset[data-band="2"] .solo');
    assert.equal(await curveTop(page), top, `${width} px: the banner going moved the curve`);
  }

  await page.$eval('#curve', (n) => n.scrollIntoView({ block: 'center' }));
  // At 390 px and the defaults, the hit circles of the middle bands overlap;
  // a press inside both takes the nearer handle (under the other one here).
  const handles = await page.$$eval('.handle', (nodes) => nodes.map((n) => {
    const r = n.querySelector('.hit').getBoundingClientRect();
    return { band: Number(n.dataset.band), label: n.textContent, x: r.x + r.width / 2, y: r.y + r.height / 2, colour: getComputedStyle(n.querySelector('.ring')).stroke };
  }));
  handles.sort((a, b) => a.x - b.x);
  assert.deepEqual(handles.map((h) => h.label), ['1', '2', '3', '4'], 'numbered left to right at the defaults');
  assert.equal(new Set(handles.map((h) => h.colour)).size, 4, 'a colour per band');
  // The focus shows as a halo; the band keeps its colour.
  const focused = await page.$eval(`.handle[data-band="${handles[1].band}"]`, (n) => {
    n.focus();
    return { ring: getComputedStyle(n.querySelector('.ring')).stroke, halo: getComputedStyle(n.querySelector('.halo')).stroke };
  });
  assert.equal(focused.ring, handles[1].colour);
  assert.notEqual(focused.halo, 'none');
  const [, second, third] = handles;
  assert.ok(third.x - second.x < 36, `the middle handles are ${third.x - second.x} px apart`);
  // Nearer the third handle; the second, drawn after it, lies on top there.
  const press = { x: third.x - ((third.x - second.x) / 2 - 3), y: third.y };
  assert.ok(second.band > third.band, 'the second handle is drawn over the third');
  assert.ok(Math.hypot(press.x - second.x, press.y - second.y) < 18, 'the press is inside both hit circles');
  const before = await pageBlock(page);
  await page.touchscreen.touchStart(press.x, press.y);
  await page.touchscreen.touchMove(press.x, press.y + 20);
  await page.touchscreen.touchMove(press.x, press.y + 40);
  await page.touchscreen.touchEnd();
  await curvesSettled(page);
  const gains = await page.$$eval('input[aria-label$=" Gain"]', (nodes) => Object.fromEntries(nodes.map((n) => [n.closest('fieldset').dataset.band, Number(n.value)])));
  assert.ok(gains[third.band] < -1, `the nearer handle (band ${third.band}) went down: ${JSON.stringify(gains)}`);
  assert.equal(gains[second.band], 0, 'the handle under it stayed');
  assert.ok(!(await pageBlock(page)).equals(before));

  // A finger dragging the rightmost handle up to the top: its pop-up keeps
  // off the readouts of the values under it.
  const last = handles[3];
  await page.touchscreen.touchStart(last.x, last.y);
  for (let step = 1; step <= 5; step++) await page.touchscreen.touchMove(last.x + 2 * step, last.y - 14 * step);
  const clash = await page.evaluate(() => {
    const popup = document.querySelector('.popup').getBoundingClientRect();
    const readouts = [...document.querySelectorAll('.readout')].filter((n) => n.textContent).map((n) => n.getBoundingClientRect());
    const apart = (a, b) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
    return { visible: document.querySelector('.popup').getAttribute('visibility'), readouts: readouts.length, clash: readouts.some((r) => !apart(popup, r)) };
  });
  await page.touchscreen.touchEnd();
  assert.equal(clash.visible, 'visible');
  assert.ok(clash.readouts > 0, 'the readout shows while the finger moves');
  assert.equal(clash.clash, false, 'the pop-up covers a readout');

  // Contrast at AA (4.5:1) for text on its own background.
  await page.setViewport({ width: 1280, height: 844 });
  await viewFitted(page);
  await page.click('fieldset[data-band="1"] .solo');
  const pairs = await page.evaluate(() => {
    const plot = getComputedStyle(document.querySelector('.plot-area')).fill;
    const panel = getComputedStyle(document.querySelector('.band')).backgroundColor;
    const page = getComputedStyle(document.body).backgroundColor;
    const colour = (selector, property) => getComputedStyle(document.querySelector(selector))[property];
    return [
      ['band notes', colour('.band-note', 'color'), panel],
      ['analyser scale', colour('.grid .spectrum-scale', 'fill'), panel],
      ['axis names', colour('.grid .axis-name', 'fill'), plot],
      ['dB labels', colour('.grid .db-label', 'fill'), panel],
      ['frequency labels', colour('.grid .hz-label', 'fill'), panel],
      ['hints', colour('.hint', 'color'), panel],
      ['notes', colour('#curve-note', 'color'), panel],
      ['legends', colour('.band legend', 'color'), page],
      ['band names', colour('.band legend code', 'color'), page],
      ['handle numbers', colour('.handle text', 'fill'), colour('.handle .ring', 'fill')],
      ['status', colour('#status', 'color'), page],
      ['banner', colour('.monitor-badge', 'color'), colour('.monitor-badge', 'backgroundColor')],
      ['history', colour('#history button', 'color'), panel],
      ['pop-up labels', colour('.popup text', 'fill'), colour('.popup rect', 'fill')],
    ];
  });
  for (const [name, foreground, background] of pairs) {
    const ratio = contrast(foreground, background);
    assert.ok(ratio >= 4.5, `${name}: ${foreground} on ${background} is ${ratio.toFixed(2)}:1`);
  }

  // Handles say their frequency within its range.
  const aria = await page.$$eval('.handle', (nodes) => nodes.map((n) => ['aria-valuemin', 'aria-valuenow', 'aria-valuemax'].map((a) => Number(n.getAttribute(a)))));
  const nyquist = await page.evaluate(() => window.quorbelStudio.audio.sampleRate / 2);
  for (const [min, now, max] of aria) {
    assert.equal(min, 10);
    assert.equal(max, nyquist);
    assert.ok(now >= min && now <= max, `${now} Hz within ${min} to ${max}`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});
