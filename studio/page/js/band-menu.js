// The right-click menu of a band's handle (also the context-menu key or
// Shift+F10 on a focused handle): a list of actions, the arrow keys moving
// between them, Escape closing it and giving the focus back.

export class BandMenu {
  constructor(container) {
    this.container = container;
    this.node = document.createElement('div');
    this.node.className = 'band-menu';
    this.node.setAttribute('role', 'menu');
    this.node.hidden = true;
    container.appendChild(this.node);
    this.node.addEventListener('keydown', (event) => {
      const items = [...this.node.querySelectorAll('[role=menuitem]')];
      const at = items.indexOf(document.activeElement);
      const step = { ArrowDown: 1, ArrowUp: -1 }[event.key];
      if (step !== undefined) {
        event.preventDefault();
        items[(at + step + items.length) % items.length].focus();
      } else if (event.key === 'Home' || event.key === 'End') {
        event.preventDefault();
        items[event.key === 'Home' ? 0 : items.length - 1].focus();
      } else if (event.key === 'Escape' || event.key === 'Tab') {
        event.preventDefault();
        this.close(true);
      }
    });
    document.addEventListener('pointerdown', (event) => {
      if (!this.node.hidden && !this.node.contains(event.target)) this.close(false);
    });
  }

  // items: [{label, act, disabled}] at (clientX, clientY); returnFocus: the
  // node that had the focus.
  open(title, items, clientX, clientY, returnFocus) {
    this.returnFocus = returnFocus;
    this.node.setAttribute('aria-label', title);
    this.node.replaceChildren(...items.map(({ label, act, disabled = false }) => {
      const item = document.createElement('button');
      item.type = 'button';
      item.setAttribute('role', 'menuitem');
      item.textContent = label;
      // Still focusable, as menus keep their items in reach, but inert.
      if (disabled) item.setAttribute('aria-disabled', 'true');
      item.addEventListener('click', () => {
        if (disabled) return;
        this.close(false);
        act();
      });
      return item;
    }));
    this.node.hidden = false;
    const frame = this.container.getBoundingClientRect();
    const x = Math.max(0, Math.min(frame.width - this.node.offsetWidth, clientX - frame.left));
    const y = Math.max(0, Math.min(frame.height - this.node.offsetHeight, clientY - frame.top));
    this.node.style.left = `${x}px`;
    this.node.style.top = `${y}px`;
    this.node.querySelector('[role=menuitem]')?.focus();
  }

  close(restoreFocus) {
    if (this.node.hidden) return;
    this.node.hidden = true;
    if (restoreFocus) this.returnFocus?.focus();
  }
}
