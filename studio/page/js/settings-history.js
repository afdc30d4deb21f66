// The settings after each finished change, and what made it: undo, redo and
// a step back to any point in the list. A change made after stepping back
// drops the steps that were ahead. The oldest steps go past `limit`.

export class SettingsHistory {
  constructor(block, what, limit = 500) {
    this.steps = [{ block, what }];
    this.position = 0;
    this.limit = limit;
  }

  get block() {
    return this.steps[this.position].block;
  }

  // Adds the settings a change made; false when they are the settings now.
  record(block, what) {
    if (sameBytes(block, this.block)) return false;
    this.steps.length = this.position + 1;
    this.steps.push({ block, what });
    if (this.steps.length > this.limit) this.steps.splice(0, this.steps.length - this.limit);
    this.position = this.steps.length - 1;
    return true;
  }

  canUndo() {
    return this.position > 0;
  }

  canRedo() {
    return this.position < this.steps.length - 1;
  }

  // The settings at step `index`, now the current step, or null outside the list.
  goTo(index) {
    if (!Number.isInteger(index) || index < 0 || index >= this.steps.length) return null;
    this.position = index;
    return this.block;
  }

  undo() {
    return this.canUndo() ? this.goTo(this.position - 1) : null;
  }

  redo() {
    return this.canRedo() ? this.goTo(this.position + 1) : null;
  }
}

export function sameBytes(a, b) {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}
