// Automation audition: breakpoints for any setting, drawn on a lane over the
// audio's length or typed in a table, and heard as the worklet sends them
// before each block. The line on the lane is the module's own rule (linear
// for floats, steps for ints and flags) sampled, not a copy of it.

import { shortestFloatText } from './float-text.js';
import { ParamType, ValueKind } from './quorbel-module.js';
import { BandField } from './settings-layout.js';

const svgNamespace = 'http://www.w3.org/2000/svg';
const laneWidth = 1000;
const laneHeight = 140;
const samples = 400;

function svg(name, attributes = {}, parent = null) {
  const node = document.createElementNS(svgNamespace, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  if (parent) parent.appendChild(node);
  return node;
}

// The span a lane shows for a setting, and whether it is logarithmic.
function spanOf(param, quorbel, nyquistHz) {
  if (param.kind === ValueKind.Flag) return { low: 0, high: 1, log: false, step: true };
  if (param.kind === ValueKind.Channel) return { low: 0, high: quorbel.channels.length - 1, log: false, step: true };
  if (param.kind === ValueKind.FilterType) return { low: 0, high: quorbel.filterTypes.length - 1, log: false, step: true };
  if (param.role === BandField.FrequencyHz) return { low: 10, high: nyquistHz, log: true };
  if (param.role === BandField.Q) return { low: 0.1, high: 20, log: true };
  return { low: -24, high: 24, log: false };
}

export class AutomationEditor {
  // onChange(id, times, values) whenever a lane's breakpoints change.
  constructor(elements, quorbel, onChange, onProblem) {
    this.quorbel = quorbel;
    this.onChange = onChange;
    this.onProblem = onProblem;
    this.lanes = new Map(); // id -> [{time, value}]
    this.durationSeconds = 6;
    this.nyquistHz = 24000;
    this.elements = elements;
    for (const param of quorbel.params) {
      const option = document.createElement('option');
      option.value = String(param.id);
      option.textContent = param.name;
      elements.setting.appendChild(option);
    }
    elements.setting.value = String(quorbel.param('band2GainDb')?.id ?? 0);
    elements.setting.addEventListener('change', () => this.render());
    elements.add.addEventListener('click', () => this.addPoint(this.nextTime(), this.currentValue()));
    elements.clear.addEventListener('click', () => this.setPoints(this.selectedId(), []));

    this.svg = svg('svg', { viewBox: `0 0 ${laneWidth} ${laneHeight}`, class: 'lane', role: 'img' }, elements.lane);
    this.line = svg('polyline', { class: 'lane-line', points: '' }, this.svg);
    this.cursor = svg('line', { class: 'lane-cursor', y1: 0, y2: laneHeight, x1: -10, x2: -10 }, this.svg);
    this.dots = svg('g', {}, this.svg);
    this.labels = svg('g', { class: 'lane-labels' }, this.svg);
    this.svg.addEventListener('pointerdown', (event) => {
      if (event.target !== this.svg && event.target !== this.line) return;
      const point = this.toLane(event);
      this.addPoint(this.timeAt(point.x), this.valueAt(point.y));
    });
    this.currentValueOf = () => 0;
    this.render();
    // The labels keep their size in pixels when the lane is drawn larger or smaller.
    let shownWidth = 0;
    new ResizeObserver(() => {
      const width = Math.round(this.svg.getBoundingClientRect().width);
      if (width === shownWidth) return;
      shownWidth = width;
      this.render();
    }).observe(this.svg);
  }

  selectedId() {
    return Number(this.elements.setting.value);
  }

  selectedParam() {
    return this.quorbel.params[this.selectedId()];
  }

  setDuration(seconds) {
    this.durationSeconds = Math.max(seconds, 0.001);
    this.render();
  }

  setNyquist(nyquistHz) {
    this.nyquistHz = nyquistHz;
    this.render();
  }

  // The ids with breakpoints, and each lane as {times, values}.
  automatedIds() {
    return new Set(this.lanes.keys());
  }

  lanesForRender() {
    return [...this.lanes].map(([id, points]) => ({ id, times: points.map((p) => p.time), values: points.map((p) => p.value) }));
  }

  showPosition(seconds) {
    const x = (seconds / this.durationSeconds) * laneWidth;
    this.cursor.setAttribute('x1', x);
    this.cursor.setAttribute('x2', x);
  }

  nextTime() {
    const points = this.lanes.get(this.selectedId()) ?? [];
    return points.length ? Math.min(this.durationSeconds, points[points.length - 1].time + 1) : 0;
  }

  currentValue() {
    return this.currentValueOf(this.selectedId());
  }

  toLane(event) {
    const point = this.svg.createSVGPoint();
    point.x = event.clientX;
    point.y = event.clientY;
    return point.matrixTransform(this.svg.getScreenCTM().inverse());
  }

  timeAt(x) {
    return Math.round(Math.max(0, Math.min(1, x / laneWidth)) * this.durationSeconds * 100) / 100;
  }

  valueAt(y) {
    const span = spanOf(this.selectedParam(), this.quorbel, this.nyquistHz);
    const fraction = Math.max(0, Math.min(1, 1 - y / laneHeight));
    let value = span.log
      ? span.low * Math.pow(span.high / span.low, fraction)
      : span.low + fraction * (span.high - span.low);
    if (span.step) return Math.round(value);
    return Number(value.toPrecision(span.log ? 3 : 2));
  }

  yOf(value) {
    const span = spanOf(this.selectedParam(), this.quorbel, this.nyquistHz);
    const fraction = span.log
      ? Math.log(value / span.low) / Math.log(span.high / span.low)
      : (value - span.low) / (span.high - span.low);
    return laneHeight - Math.max(0, Math.min(1, Number.isFinite(fraction) ? fraction : 0)) * laneHeight;
  }

  addPoint(time, value) {
    const id = this.selectedId();
    const points = [...(this.lanes.get(id) ?? []), { time, value: Math.fround(value) }];
    points.sort((a, b) => a.time - b.time);
    this.setPoints(id, points);
  }

  setPoints(id, points) {
    if (points.length > 0) {
      const problem = this.quorbel.automationProblem(id, points.map((p) => p.time), points.map((p) => p.value));
      if (problem !== null) {
        this.onProblem(problem);
        this.render();
        return;
      }
    }
    if (points.length === 0) this.lanes.delete(id);
    else this.lanes.set(id, points);
    this.onChange(id, points.map((p) => p.time), points.map((p) => p.value));
    this.render();
  }

  render() {
    const id = this.selectedId();
    const param = this.selectedParam();
    const points = this.lanes.get(id) ?? [];
    const times = points.map((p) => p.time);
    const values = points.map((p) => p.value);
    let line = '';
    if (points.length) {
      for (let i = 0; i <= samples; i++) {
        const t = (i / samples) * this.durationSeconds;
        const value = this.quorbel.automationValue(id, times, values, t);
        if (Number.isFinite(value)) line += `${((t / this.durationSeconds) * laneWidth).toFixed(2)},${this.yOf(value).toFixed(2)} `;
      }
    }
    this.line.setAttribute('points', line.trim());
    this.dots.replaceChildren();
    points.forEach((p, index) => {
      const dot = svg('circle', { r: 6, cx: (p.time / this.durationSeconds) * laneWidth, cy: this.yOf(p.value), class: 'lane-dot' }, this.dots);
      dot.addEventListener('dblclick', () => this.setPoints(id, points.filter((_, i) => i !== index)));
      dot.addEventListener('pointerdown', (event) => {
        event.stopPropagation();
        dot.setPointerCapture(event.pointerId);
        const move = (e) => {
          const at = this.toLane(e);
          dot.setAttribute('cx', at.x);
          dot.setAttribute('cy', at.y);
        };
        const up = (e) => {
          dot.removeEventListener('pointermove', move);
          dot.removeEventListener('pointerup', up);
          const at = this.toLane(e);
          const moved = points.map((q, i) => (i === index ? { time: this.timeAt(at.x), value: Math.fround(this.valueAt(at.y)) } : q));
          moved.sort((a, b) => a.time - b.time);
          this.setPoints(id, moved);
        };
        dot.addEventListener('pointermove', move);
        dot.addEventListener('pointerup', up);
      });
    });
    this.labels.replaceChildren();
    const span = spanOf(param, this.quorbel, this.nyquistHz);
    // 12 pixels of text at whatever size the lane is shown.
    const ctm = this.svg.getScreenCTM();
    const unitsPerPixel = ctm && ctm.a > 0 ? 1 / ctm.a : 1;
    const size = 12 * unitsPerPixel;
    const label = (x, y, anchor, text) => {
      svg('text', { x, y, 'text-anchor': anchor, 'font-size': size.toFixed(2) }, this.labels).textContent = text;
    };
    label(4, 2 + size, 'start', String(span.high));
    label(4, laneHeight - size / 3, 'start', String(span.low));
    label(laneWidth - 4, laneHeight - size / 3, 'end', `${this.durationSeconds.toFixed(2)} s`);
    this.renderTable(id, param, points);
    const automated = [...this.lanes.keys()].map((i) => this.quorbel.params[i].name);
    this.elements.summary.textContent = automated.length ? `Automated: ${automated.join(', ')}` : 'No setting is automated.';
    this.elements.command.value = this.commandLine();
    this.svg.setAttribute('aria-label', `Automation of ${param.name}: ${points.length} breakpoints`);
  }

  // The same automation for `quorbel render`: --automate NAME=T:V,... per setting.
  commandLine() {
    return [...this.lanes]
      .map(([id, points]) => {
        const param = this.quorbel.params[id];
        const text = (v) => (param.type === ParamType.Float ? shortestFloatText(v) : String(v));
        return `--automate ${param.name}=${points.map((p) => `${p.time}:${text(p.value)}`).join(',')}`;
      })
      .join(' ');
  }

  renderTable(id, param, points) {
    const body = this.elements.table;
    body.replaceChildren();
    points.forEach((p, index) => {
      const row = document.createElement('tr');
      const timeCell = document.createElement('td');
      const time = document.createElement('input');
      time.type = 'text';
      time.inputMode = 'decimal';
      time.value = String(p.time);
      time.setAttribute('aria-label', `Breakpoint ${index + 1} time in seconds`);
      time.name = `breakpoint-${index + 1}-time`;
      time.id = `breakpoint-${index + 1}-time`;
      time.addEventListener('change', () => {
        const seconds = Number(time.value);
        if (time.value.trim() === '' || !Number.isFinite(seconds)) {
          this.onProblem(`breakpoint ${index + 1}: '${time.value}' is not a number of seconds`);
          time.value = String(p.time);
          return;
        }
        const moved = points.map((q, i) => (i === index ? { ...q, time: seconds } : q));
        if (seconds >= 0) moved.sort((a, b) => a.time - b.time);
        this.setPoints(id, moved);
      });
      timeCell.appendChild(time);
      const valueCell = document.createElement('td');
      const value = document.createElement('input');
      value.type = 'text';
      value.value = param.type === ParamType.Float ? shortestFloatText(p.value) : String(p.value);
      value.setAttribute('aria-label', `Breakpoint ${index + 1} value of ${param.name}`);
      value.name = `breakpoint-${index + 1}-value`;
      value.id = `breakpoint-${index + 1}-value`;
      value.addEventListener('change', () => {
        const parsed = this.quorbel.parseValue(id, value.value);
        if (parsed.error) {
          this.onProblem(parsed.error);
          value.value = String(p.value);
          return;
        }
        this.setPoints(id, points.map((q, i) => (i === index ? { ...q, value: parsed.value } : q)));
      });
      valueCell.appendChild(value);
      const removeCell = document.createElement('td');
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = 'Remove';
      remove.setAttribute('aria-label', `Remove breakpoint ${index + 1}`);
      remove.addEventListener('click', () => this.setPoints(id, points.filter((_, i) => i !== index)));
      removeCell.appendChild(remove);
      row.append(timeCell, valueCell, removeCell);
      body.appendChild(row);
    });
  }
}
