// The page's settings history, its two slots and its preset library under
// Node.js, with the studio module's own codec: what a long session or a
// browser's storage can do to them.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { PresetLibrary } from '../../studio/page/js/preset-library.js';
import { QuorbelModule } from '../../studio/page/js/quorbel-module.js';
import { SettingsHistory } from '../../studio/page/js/settings-history.js';
import { SettingsSlots } from '../../studio/page/js/settings-slots.js';
import { buildWebDir } from './harness.mjs';

const quorbel = QuorbelModule.instantiate(new WebAssembly.Module(fs.readFileSync(path.join(buildWebDir, 'quorbel.wasm'))));
const gainId = quorbel.params.find((p) => p.name === 'band2GainDb').id;
const withGain = (db) => quorbel.store(quorbel.defaultBlock(), gainId, db);

test('the history keeps its last 500 steps, steps back anywhere, and drops what was ahead at a new change', () => {
  const history = new SettingsHistory(withGain(0), 'Opened');
  assert.equal(history.record(withGain(0), 'nothing'), false, 'the same settings make no step');
  for (let i = 1; i <= 600; i++) assert.equal(history.record(withGain(i / 100), `gain ${i}`), true);
  assert.equal(history.steps.length, 500);
  assert.equal(history.steps[0].what, 'gain 101', 'the oldest steps went');
  assert.equal(history.position, 499);
  let undone = 0;
  while (history.undo()) undone++;
  assert.equal(undone, 499);
  assert.equal(quorbel.value(history.block, gainId), Math.fround(1.01));
  for (const outside of [-1, 500, 1.5, NaN]) assert.equal(history.goTo(outside), null);
  assert.equal(quorbel.value(history.goTo(250), gainId), Math.fround(3.51));
  assert.ok(history.canRedo());
  history.record(withGain(-3), 'cut');
  assert.deepEqual([history.steps.length, history.position, history.canRedo()], [252, 251, false]);
});

test('slots: copying and swapping are steps of the histories they change; choosing runs the slot\'s own last step', () => {
  const slots = new SettingsSlots(withGain(0));
  slots.history.record(withGain(-6), 'cut');
  assert.equal(slots.copy(), true);
  assert.equal(slots.copy(), false, 'a copy of the same settings is no step');
  assert.equal(quorbel.value(slots.choose('B'), gainId), -6);
  slots.history.record(withGain(4), 'boost');
  assert.equal(quorbel.value(slots.swap(), gainId), -6, 'B runs what A held');
  assert.equal(quorbel.value(slots.choose('A'), gainId), 4);
  assert.deepEqual(slots.history.steps.map((s) => s.what), ['Opened', 'cut', 'Swapped with B']);
  assert.equal(quorbel.value(slots.history.undo(), gainId), -6, 'A\'s undo takes its swap back');
  assert.deepEqual(slots.histories.get('B').steps.map((s) => s.what), ['Opened', 'Copied from A', 'boost', 'Swapped with A']);
});

// A storage that holds what it is given, and can be made to refuse.
function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    refuse: false,
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem(key, value) {
      if (this.refuse) throw new Error('QuotaExceededError');
      items.set(key, String(value));
    },
    items,
  };
}

test('the preset library keeps presets by name as the tool\'s JSON and never writes over presets it cannot read', () => {
  const storage = memoryStorage();
  const library = new PresetLibrary(quorbel, storage);
  assert.deepEqual(library.list().map((p) => p.name), ['Footsteps', 'Dialogue', 'Distance', 'Radio']);
  assert.deepEqual(library.save('  ', withGain(1)), { error: 'a preset needs a name' });
  assert.deepEqual(library.save(' Cave ', withGain(-2.5)), { replaced: false, name: 'Cave' });
  assert.deepEqual(library.save('Cave', withGain(-3)), { replaced: true, name: 'Cave' });
  const cave = library.find('Cave', false);
  assert.equal(cave.text, quorbel.presetText(withGain(-3)), 'kept as the text params decode prints');
  assert.equal(quorbel.value(library.recall(cave).block, gainId), -3);
  // Another library over the same storage (a reload) finds it.
  assert.deepEqual(new PresetLibrary(quorbel, storage).list().map((p) => p.name).slice(4), ['Cave']);

  // A full storage: the save is refused with the browser's reason, and nothing changes.
  storage.refuse = true;
  assert.match(library.save('Hall', withGain(1)).error, /would not keep the presets \(QuotaExceededError\)/);
  storage.refuse = false;
  assert.equal(library.find('Hall', false), null);

  // Stored presets that do not read are listed as none, and left as they are.
  for (const stored of ['{"Cave": ', '[1, 2]', '"text"']) {
    const broken = memoryStorage({ 'quorbel-studio.presets': stored });
    const unreadable = new PresetLibrary(quorbel, broken);
    assert.equal(unreadable.list().length, 4);
    assert.match(unreadable.problem(), /do not read as a list of presets/);
    assert.match(unreadable.save('New', withGain(1)).error, /do not read/);
    assert.match(unreadable.remove('Cave'), /do not read/);
    assert.equal(broken.items.get('quorbel-studio.presets'), stored, `${stored}: left as it was`);
  }
  // A stored preset whose text no longer reads is refused at recall with the codec's reason.
  const stale = new PresetLibrary(quorbel, memoryStorage({ 'quorbel-studio.presets': JSON.stringify({ Old: '{"band9Gain": 1}' }) }));
  assert.match(stale.recall(stale.find('Old', false)).error, /band9Gain/);
});
