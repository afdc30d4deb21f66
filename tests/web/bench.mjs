// Figures for the studio, not tests: `make bench-web`.
//
// 1. The module's cost per 128-frame render quantum at 48 kHz, under Node.js:
//    the effect alone, with the monitor, and with the four effects without a
//    band each that the worklet runs for the solo, against the 2.67 ms a
//    quantum lasts.
// 2. The curve while a handle is dragged, in headless Chromium: the time the
//    module takes for a 1024-point response from the coefficients, and the
//    curve updates per second during a drag, with two Q 40 bells at 20 and
//    40 Hz (the impulse measurement of the settled curve, in its worker, is
//    timed too).
// 3. What the page costs the machine, in headless Chromium: the CPU time of
//    each of the browser's processes, read from /proc, over a few seconds
//    while the demo plays with the analyser on and the pointer over the
//    plot, and while it is stopped, as a share of one core.

import { spawnSync } from 'node:child_process';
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
  // As the worklet runs them: one effect without each band, for the solo.
  const solos = [1, 2, 3, 4].map((band) => q.createEffect(rate, q.store(block, q.param(`band${band}Enabled`).id, 0)));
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
        solos.forEach((solo, b) => {
          solo.refreshViews();
          solo.left.set(effect.left.subarray(0, quantum));
          solo.right.set(effect.right.subarray(0, quantum));
          solo.process(quantum, frame);
          monitor.alternatives[b][0].set(solo.left.subarray(0, quantum));
          monitor.alternatives[b][1].set(solo.right.subarray(0, quantum));
        });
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
    ['effect + monitor + 4 solo effects', true, true],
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

const clockTicks = Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout.trim()) || 100;

// The processes under `root`: [{pid, kind}], kind from Chromium's --type.
function processTree(root) {
  const parents = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone
    }
  }
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = parents.get(p)) if (p === root) return true;
    return false;
  };
  return [...parents.keys()].filter(inTree).map((pid) => {
    let kind = 'browser';
    try {
      // Processes the zygote forks write their arguments into one string.
      const args = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' ');
      const type = /--type=(\S+)/.exec(args)?.[1];
      const sub = /--utility-sub-type=(\S+)/.exec(args)?.[1];
      if (type) kind = sub ? `${type} (${sub})` : type;
    } catch {
      // gone
    }
    return { pid, kind };
  });
}

// CPU seconds (user + system) a process has used.
function cpuSeconds(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return (Number(fields[11]) + Number(fields[12])) / clockTicks;
  } catch {
    return 0;
  }
}

// Per kind of process, the share of a core used over `seconds`.
async function cpuShare(root, seconds) {
  const processes = processTree(root);
  const before = processes.map((p) => cpuSeconds(p.pid));
  const started = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const wall = Number(process.hrtime.bigint() - started) / 1e9;
  const shares = new Map();
  processes.forEach((p, i) => shares.set(p.kind, (shares.get(p.kind) ?? 0) + (100 * (cpuSeconds(p.pid) - before[i])) / wall));
  return shares;
}

async function pageCost() {
  const studio = await startStudio();
  const browser = await launchBrowser();
  try {
    for (const blank of await browser.pages()) await blank.close();
    const { page } = await openStudio(browser, studio.url);
    const root = browser.process().pid;
    const view = await page.evaluate(() => {
      const v = window.quorbelStudio.view;
      const rect = v.svg.getBoundingClientRect();
      return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
    });
    await page.mouse.move(view.x, view.y);
    await page.click('#play');
    await page.waitForFunction(() => window.quorbelStudio.analyser.running);
    await new Promise((resolve) => setTimeout(resolve, 2000));
    // The pointer stays over the plot: its readout follows the analyser.
    await page.mouse.move(view.x + 20, view.y);
    const playing = await cpuShare(root, 8);
    await page.click('#stop');
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const stopped = await cpuShare(root, 8);
    return { playing, stopped };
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
const machine = await pageCost();
console.log('the page in headless Chromium, % of one core from /proc (demo mix, analyser on, pointer over the plot):');
const kinds = [...new Set([...machine.playing.keys(), ...machine.stopped.keys()])].sort();
const total = (shares) => [...shares.values()].reduce((a, b) => a + b, 0);
console.log(`  ${'process'.padEnd(44)} ${'playing'.padStart(8)} ${'stopped'.padStart(8)}`);
for (const kind of kinds) {
  console.log(`  ${kind.padEnd(44)} ${(machine.playing.get(kind) ?? 0).toFixed(1).padStart(8)} ${(machine.stopped.get(kind) ?? 0).toFixed(1).padStart(8)}`);
}
console.log(`  ${'all of them'.padEnd(44)} ${total(machine.playing).toFixed(1).padStart(8)} ${total(machine.stopped).toFixed(1).padStart(8)}`);
