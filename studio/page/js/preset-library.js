// Named presets kept in the browser (localStorage), each as the tool's
// preset JSON (what `params decode` prints), beside the factory set. Every
// preset becomes settings through the module's codec, as an imported file does.
// Stored presets that do not read are never written over: saving and
// deleting are refused until they are cleared.

import { factoryPresets } from './factory-presets.js';

const storageKey = 'quorbel-studio.presets';

export class PresetLibrary {
  constructor(quorbel, storage = globalThis.localStorage) {
    this.quorbel = quorbel;
    this.storage = storage;
    this.factory = factoryPresets.map(({ name, settings }) => {
      const result = quorbel.presetToBlock(JSON.stringify(settings), `factory preset '${name}'`);
      if (result.error) throw new Error(result.error);
      return { name, factory: true, text: quorbel.presetText(result.block) };
    });
  }

  // [{name, factory, text}]: the factory set, then the saved ones by name.
  list() {
    const saved = Object.entries(this.read().saved ?? {})
      .filter(([, text]) => typeof text === 'string')
      .map(([name, text]) => ({ name, factory: false, text }));
    saved.sort((a, b) => a.name.localeCompare(b.name));
    return [...this.factory, ...saved];
  }

  find(name, factory) {
    return this.list().find((p) => p.name === name && p.factory === factory) ?? null;
  }

  // {block} or {error}.
  recall(preset) {
    return this.quorbel.presetToBlock(preset.text, `preset '${preset.name}'`);
  }

  // {replaced} or {error}: the block saved under the name.
  save(name, block) {
    const trimmed = name.trim();
    if (!trimmed) return { error: 'a preset needs a name' };
    const { saved, error: unread } = this.read();
    if (unread) return { error: unread };
    const replaced = Object.hasOwn(saved, trimmed);
    saved[trimmed] = this.quorbel.presetText(block);
    const error = this.write(saved);
    return error ? { error } : { replaced, name: trimmed };
  }

  // null, or why the preset was not deleted.
  remove(name) {
    const { saved, error } = this.read();
    if (error) return error;
    delete saved[name];
    return this.write(saved);
  }

  // {saved: {name: text}} or {error}.
  read() {
    let text;
    try {
      text = this.storage?.getItem(storageKey) ?? '{}';
    } catch (error) {
      return { error: `the browser would not give the presets kept in it (${error.message})` };
    }
    try {
      const parsed = JSON.parse(text);
      if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) return { saved: parsed };
    } catch {
      // said below
    }
    return { error: `the presets kept in this browser (${storageKey}) do not read as a list of presets, and are left as they are` };
  }

  // Why the stored presets cannot be listed, or null.
  problem() {
    return this.read().error ?? null;
  }

  // null, or why the browser would not keep them.
  write(saved) {
    try {
      this.storage.setItem(storageKey, JSON.stringify(saved));
      return null;
    } catch (error) {
      return `the browser would not keep the presets (${error.message})`;
    }
  }
}
