// The slot buttons (A, B, copy, swap) and the chosen slot's history as a
// list: each finished change by what made it, the current one marked, the
// steps ahead of it (which redo brings back) dimmed. Choosing a step goes
// back (or forward) to it.

import { slotNames } from './settings-slots.js';

export class HistoryView {
  // elements: {slots: {A, B}, copy, swap, list}; onChoose(slotName),
  // onCopy(), onSwap(), onStep(index).
  constructor(elements, { onChoose, onCopy, onSwap, onStep }) {
    this.elements = elements;
    for (const name of slotNames) elements.slots[name].addEventListener('click', () => onChoose(name));
    elements.copy.addEventListener('click', () => onCopy());
    elements.swap.addEventListener('click', () => onSwap());
    elements.list.addEventListener('click', (event) => {
      const button = event.target.closest('button[data-step]');
      if (button) onStep(Number(button.dataset.step));
    });
  }

  show(slots) {
    const { slots: buttons, copy, list } = this.elements;
    for (const name of slotNames) buttons[name].setAttribute('aria-pressed', String(name === slots.active));
    copy.textContent = `Copy ${slots.active} to ${slots.other}`;
    const history = slots.history;
    const items = history.steps.map((step, index) => {
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.step = String(index);
      button.textContent = step.what;
      if (index === history.position) button.setAttribute('aria-current', 'step');
      if (index > history.position) button.classList.add('ahead');
      item.appendChild(button);
      return item;
    });
    list.replaceChildren(...items);
    list.setAttribute('aria-label', `Slot ${slots.active} history, ${history.steps.length} steps, at step ${history.position + 1}`);
    const current = list.querySelector('[aria-current]');
    if (current) list.scrollTop = Math.max(0, current.parentElement.offsetTop - list.clientHeight / 2);
  }
}
