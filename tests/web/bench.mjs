// Figures for the studio, not tests: `make bench-web`.
//
// 1. The module's cost per 128-frame render quantum at 48 kHz, under Node.js:
//    the effect alone, with the monitor, and with the second effect a solo
//    runs, against the 2.67 ms a quantum lasts.
// 2. The curve while a handle is dragged, in headless Chromium: the time the
//    module takes for a 1024-point response from the coefficients, and the
//    curve updates per second during a drag, with two Q 40 bells at 20 and
//    40 Hz (the impulse measurement of the settled curve, in its worker, is
//    timed too).

import fs from 'node:fs';
import path from 'node:path';

import { QuorbelModule } from '../../studio/page/js/quorbel-module.js';
import { buildWebDir, launchBrowser, openStudio, startStudio } from './harness.mjs';

const rate = 48000;
const quantum = 128;

function quantumCost() {
  const q = QuorbelModule.instantiate(new WebAssembly.Module(fs.readFileSync(path.join(buildWebDir, 'quorbel.wasm'))));
  const block = q.presetToBlock(q.demoPreset(), 'demo').block;
  const { left, right } = q.demoSignal(rate, true);
  const effect = q.createEffect(rate, block);
  const solo = q.createEffect(rate, q.store(block, q.param('band2Enabled').id, 0));
  const monitor = q.createMonitor(rate);
  q.setMonitor(monitor, { bypass: false, matched: false, solo: 2, listen: 0, trimDb: 0 });
  const run = (withMonitor, withSolo, quanta) => {
    let frame = 0;
    const started = process.hrtime.bigint();
    for (let n = 0; n < quanta; n++) {
      if (frame + quantum > left.length) frame = 0;
      effect.refreshViews();
      effect.left.set(left.subarray(frame, frame + quantum));
      effect.right.set(right.subarray(frame, frame + quantum));
      if (withMonitor) {
        monitor.refreshViews();
        monitor.dry.set(effect.left.subarray(0, quantum));
        monitor.dryRight.set(effect.right.subarray(0, quantum));
      }
      if (withSolo) {
        solo.refreshViews();
        solo.left.set(effect.left.subarray(0, quantum));
        solo.right.set(effect.right.subarray(0, quantum));
        solo.process(quantum, frame);
        monitor.alternatives[1][0].set(solo.left.subarray(0, quantum));
        monitor.alternatives[1][1].set(solo.right.subarray(0, quantum));
      }
      effect.process(quantum, frame);
      if (withMonitor) monitor.process(effect, quantum);
      frame += quantum;
    }
    return Number(process.hrtime.bigint() - started) / 1000 / quanta;
  };
  const budget = (1e6 * quantum) / rate;
  const rows = [];
  for (const [name, withMonitor, withSolo] of [
    ['effect', false, false],
    ['effect + monitor', true, false],
    ['effect + monitor + solo effect', true, true],
  ]) {
    run(withMonitor, withSolo, 2000);
    const runs = [1, 2, 3, 4, 5].map(() => run(withMonitor, withSolo, 20000)).sort((a, b) => a - b);
    rows.push({ name, us: runs[2], share: (100 * runs[2]) / budget });
  }
  return { budget, rows };
}

async function curveRate() {
  const studio = await startStudio();
  const browser = await launchBrowser();
  try {
    const { page } = await openStudio(browser, studio.url);
    const preset = JSON.stringify({
      band2Channel: 'mid', band2FrequencyHz: 20, band2GainDb: 12, band2Q: 40,
      band3Channel: 'mid', band3FrequencyHz: 40, band3GainDb: 12, band3Q: 40,
    });
    const compute = await page.evaluate((text) => {
      const s = window.quorbelStudio;
      const { block } = s.quorbel.presetToBlock(text, 'bench');
      s.loadBlock(block, 'the bench preset');
      const started = performance.now();
      for (let i = 0; i < 200; i++) s.quorbel.bandResponse(block, 48000, 1024);
      return (performance.now() - started) / 200;
    }, preset);
    // The measurement of the settled curve, in the worker.
    const measureStarted = Date.now();
    await page.waitForFunction(() => document.body.dataset.curves === 'ready', { timeout: 120000 });
    const measureMs = Date.now() - measureStarted;
    // Drag band 3 back and forth for two seconds.
    const box = await (await page.$('.handle[data-band="3"]')).boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    const before = await page.evaluate(() => window.quorbelStudio.curveFrames);
    const started = Date.now();
    let moves = 0;
    while (Date.now() - started < 2000) {
      const dx = 60 * Math.sin(moves / 5);
      await page.mouse.move(x + dx, y - dx / 2);
      moves += 1;
    }
    const seconds = (Date.now() - started) / 1000;
    const frames = (await page.evaluate(() => window.quorbelStudio.curveFrames)) - before;
    await page.mouse.up();
    return { compute, updates: frames / seconds, moves: moves / seconds, measureMs };
  } finally {
    await browser.close();
    await studio.stop();
  }
}

const cost = quantumCost();
console.log(`wasm cost per ${quantum}-frame quantum at ${rate} Hz (budget ${cost.budget.toFixed(0)} us), Node ${process.version}:`);
for (const row of cost.rows) console.log(`  ${row.name.padEnd(32)} ${row.us.toFixed(1).padStart(7)} us  ${row.share.toFixed(2).padStart(6)} % of the quantum`);
const curve = await curveRate();
console.log('curve with two Q 40 bells at 20 and 40 Hz, in headless Chromium:');
console.log(`  1024-point response from the coefficients  ${curve.compute.toFixed(3)} ms`);
console.log(`  during a drag                               ${curve.updates.toFixed(1)} curve updates/s (${curve.moves.toFixed(0)} pointer moves/s)`);
console.log(`  settled impulse measurement, in its worker  ${curve.measureMs} ms`);
