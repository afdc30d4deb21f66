// The preset browser: the factory presets and the ones saved in this
// browser, each to recall, export as the tool's JSON or (saved ones) delete,
// and a name to save the settings under.

function make(tag, attributes = {}, parent = null, text = null) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  if (text !== null) node.textContent = text;
  if (parent) parent.appendChild(node);
  return node;
}

export class PresetBrowser {
  // elements: {list, name, save}; onRecall(preset), onExport(preset),
  // onDelete(preset), onSave(name).
  constructor(elements, { onRecall, onExport, onDelete, onSave }) {
    this.elements = elements;
    const save = () => onSave(elements.name.value);
    elements.save.addEventListener('click', save);
    elements.name.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') save();
    });
    elements.list.addEventListener('click', (event) => {
      const button = event.target.closest('button[data-act]');
      if (!button) return;
      const preset = this.presets[Number(button.closest('li').dataset.index)];
      ({ recall: onRecall, export: onExport, delete: onDelete })[button.dataset.act](preset);
    });
  }

  // presets: [{name, factory, text}]; current: the one last recalled or saved.
  show(presets, current = null) {
    this.presets = presets;
    const items = presets.map((preset, index) => {
      const item = make('li', { 'data-index': index, 'data-name': preset.name, class: preset.factory ? 'factory' : 'saved' });
      const recall = make('button', { type: 'button', 'data-act': 'recall', class: 'preset-name' }, item, preset.name);
      if (current && current.name === preset.name && current.factory === preset.factory) recall.setAttribute('aria-current', 'true');
      if (preset.factory) make('span', { class: 'preset-kind' }, item, 'factory');
      make('button', { type: 'button', 'data-act': 'export', 'aria-label': `Export ${preset.name} as JSON` }, item, 'Export');
      if (!preset.factory) make('button', { type: 'button', 'data-act': 'delete', 'aria-label': `Delete ${preset.name}` }, item, 'Delete');
      return item;
    });
    this.elements.list.replaceChildren(...items);
  }
}
