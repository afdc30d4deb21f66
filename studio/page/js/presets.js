// Presets and parameter blocks in and out of the page, through the module's
// copy of the tool's codec: the JSON `render --preset` reads and `params
// decode` prints, and the 76-byte block `params encode` writes. A file that
// does not read gives its reason and changes nothing.

import { download } from './downloads.js';

const utf8 = new TextDecoder('utf-8', { fatal: true });

export function exportPreset(quorbel, block, name = 'quorbel-preset.json') {
  download(new Blob([quorbel.presetText(block)], { type: 'application/json' }), name);
}

export function exportBlock(block, name = 'quorbel-preset.bin') {
  download(new Blob([block], { type: 'application/octet-stream' }), name);
}

// {block} or {error} for a preset file's bytes.
export function readPreset(quorbel, file) {
  let text;
  try {
    text = utf8.decode(file.bytes);
  } catch {
    return { error: `'${file.name}' is not UTF-8 text, so not a preset` };
  }
  return quorbel.presetToBlock(text, file.name);
}

// {block} or {error} for a block file's bytes.
export function readBlock(quorbel, file) {
  return quorbel.importBlock(file.bytes, file.name);
}
