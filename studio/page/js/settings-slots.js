// Two settings slots, A and B, each with its own history: the one chosen is
// what the effect runs and what every edit changes. Copying and swapping are
// steps in the histories they change, so they undo like any edit.

import { SettingsHistory } from './settings-history.js';

export const slotNames = ['A', 'B'];

export class SettingsSlots {
  constructor(block) {
    this.histories = new Map(slotNames.map((name) => [name, new SettingsHistory(block, 'Opened')]));
    this.active = 'A';
  }

  get history() {
    return this.histories.get(this.active);
  }

  get other() {
    return this.active === 'A' ? 'B' : 'A';
  }

  // The chosen slot's settings.
  choose(name) {
    this.active = name;
    return this.history.block;
  }

  // The chosen slot's settings into the other one.
  copy() {
    const from = this.active;
    return this.histories.get(this.other).record(this.history.block, `Copied from ${from}`);
  }

  // The two slots' settings exchanged; the chosen slot's new settings.
  swap() {
    const a = this.histories.get('A');
    const b = this.histories.get('B');
    const [blockA, blockB] = [a.block, b.block];
    a.record(blockB, 'Swapped with B');
    b.record(blockA, 'Swapped with A');
    return this.history.block;
  }
}
