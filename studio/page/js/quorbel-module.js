// The bridge to quorbel.wasm, the plug-in's own DSP and the tool's codecs
// built to WebAssembly. One instance per realm: the page, the measuring
// worker and the AudioWorklet each instantiate the compiled module once.
//
// Works in an AudioWorkletGlobalScope too, which has no TextEncoder or
// TextDecoder: texts cross as UTF-8 through the small coders below.

const wasiSuccess = 0;
const wasiBadDescriptor = 8;

// The module is standalone wasm: besides memory growth it asks only for the
// environment (empty here), for exit, which nothing calls, and for reads of
// a file descriptor, which nothing opens.
function imports(memoryRef) {
  return {
    env: {
      emscripten_notify_memory_growth() {
        memoryRef.grown = true;
      },
    },
    wasi_snapshot_preview1: {
      environ_sizes_get(countAddress, sizeAddress) {
        const view = new DataView(memoryRef.memory.buffer);
        view.setUint32(countAddress, 0, true);
        view.setUint32(sizeAddress, 0, true);
        return wasiSuccess;
      },
      environ_get() {
        return wasiSuccess;
      },
      proc_exit(code) {
        throw new Error(`quorbel.wasm exited with ${code}`);
      },
      // The module reads files only from memory; a descriptor is never open.
      fd_pread() {
        return wasiBadDescriptor;
      },
    },
  };
}

function utf8Encode(text) {
  const bytes = [];
  for (const char of text) {
    const c = char.codePointAt(0);
    if (c < 0x80) bytes.push(c);
    else if (c < 0x800) bytes.push(0xc0 | (c >> 6), 0x80 | (c & 63));
    else if (c < 0x10000) bytes.push(0xe0 | (c >> 12), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
    else bytes.push(0xf0 | (c >> 18), 0x80 | ((c >> 12) & 63), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
  }
  return bytes;
}

function utf8Decode(bytes, start, end) {
  let text = '';
  for (let i = start; i < end; ) {
    const b = bytes[i++];
    let c = b;
    if (b >= 0xf0) c = ((b & 7) << 18) | ((bytes[i++] & 63) << 12) | ((bytes[i++] & 63) << 6) | (bytes[i++] & 63);
    else if (b >= 0xe0) c = ((b & 15) << 12) | ((bytes[i++] & 63) << 6) | (bytes[i++] & 63);
    else if (b >= 0xc0) c = ((b & 31) << 6) | (bytes[i++] & 63);
    text += String.fromCodePoint(c);
  }
  return text;
}

export const ParamType = Object.freeze({ Bool: 0, Int: 1, Float: 2 });
export const ValueKind = Object.freeze({ Flag: 0, Channel: 1, FilterType: 2, Number: 3 });

export class QuorbelModule {
  // From a compiled WebAssembly.Module, synchronously (the worklet's way).
  static instantiate(compiled) {
    const memoryRef = { memory: null, grown: false };
    const instance = new WebAssembly.Instance(compiled, imports(memoryRef));
    return new QuorbelModule(instance, memoryRef);
  }

  // Compiles while the bytes stream in; the server sends application/wasm.
  static async compile(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`cannot load ${url}: HTTP ${response.status}`);
    return WebAssembly.compileStreaming(response);
  }

  constructor(instance, memoryRef) {
    this.exports = instance.exports;
    memoryRef.memory = this.exports.memory;
    this.memoryRef = memoryRef;
    // Runs the static constructors: the plug-in's registration joins the list.
    this.exports._initialize();
    this.blockSize = this.exports.quorbel_block_size();
    this.bandCount = this.exports.quorbel_band_count();
    // band: 0 to bandCount - 1; role: what the setting is to its band, "Enabled",
    // "Channel", "GainDb", "FrequencyHz", "Type" or "Q" (BandField).
    this.params = [];
    for (let id = 0; id < this.exports.quorbel_param_count(); id++) {
      this.params.push({
        id,
        name: this.text(this.exports.quorbel_param_name(id)),
        type: this.exports.quorbel_param_type(id),
        kind: this.exports.quorbel_param_kind(id),
        defaultValue: this.exports.quorbel_param_default(id),
        band: this.exports.quorbel_param_band(id),
        role: this.text(this.exports.quorbel_param_role(id)),
      });
    }
    // [{value, label}]: the channel values and their names.
    this.channels = [];
    for (let value = 0; value < this.exports.quorbel_channel_count(); value++) {
      this.channels.push({ value, label: this.text(this.exports.quorbel_channel_name(value)) });
    }
    // [{value, label}]: the type codes offered, each named by the shape the
    // plug-in builds for it.
    this.filterTypes = [];
    for (let value = 0; value < this.exports.quorbel_type_code_count(); value++) {
      this.filterTypes.push({ value, label: this.shapeName(this.filterShape(value)) });
    }
    this.scratchBlock = this.exports.malloc(this.blockSize);
  }

  get memory() {
    return this.exports.memory;
  }

  // The shape (a filters::FilterShape number) a Butterworth band builds for
  // the type code `type`.
  filterShape(type) {
    return this.exports.quorbel_filter_shape(type);
  }

  // A shape's name ("low shelf"), or undefined for a number that is no shape.
  shapeName(shape) {
    return this.text(this.exports.quorbel_filter_shape_name(shape)) || undefined;
  }

  // Whether a band of the shape uses its gain: the shelves do, low and high pass do not.
  shapeUsesGain(shape) {
    return this.exports.quorbel_filter_shape_uses_gain(shape) !== 0;
  }

  bytes() {
    return new Uint8Array(this.exports.memory.buffer);
  }

  // The NUL-terminated UTF-8 text at `address`, or null for address 0.
  text(address) {
    if (address === 0) return null;
    const bytes = this.bytes();
    let end = address;
    while (bytes[end] !== 0) end++;
    return utf8Decode(bytes, address, end);
  }

  // Calls fn with the addresses of the given texts, copied in and freed after.
  withTexts(texts, fn) {
    const addresses = texts.map((text) => {
      const encoded = utf8Encode(text);
      const address = this.exports.malloc(encoded.length + 1);
      const bytes = this.bytes();
      bytes.set(encoded, address);
      bytes[address + encoded.length] = 0;
      return address;
    });
    try {
      return fn(...addresses);
    } finally {
      for (const address of addresses) this.exports.free(address);
    }
  }

  withBlock(block, fn) {
    this.bytes().set(block, this.scratchBlock);
    const result = fn(this.scratchBlock);
    return [result, this.bytes().slice(this.scratchBlock, this.scratchBlock + this.blockSize)];
  }

  param(name) {
    return this.params.find((p) => p.name === name);
  }

  // The setting of band `band` (0 to bandCount - 1) in `role`, or undefined.
  paramOf(band, role) {
    return this.params.find((p) => p.band === band && p.role === role);
  }

  // --- blocks and presets ----------------------------------------------

  defaultBlock() {
    return this.withBlock(new Uint8Array(this.blockSize), (address) => this.exports.quorbel_block_defaults(address))[1];
  }

  // The block after SetParam(id, value): what the parameter object holds.
  store(block, id, value) {
    return this.withBlock(block, (address) => this.exports.quorbel_block_store(address, id, value))[1];
  }

  value(block, id) {
    return this.withBlock(block, (address) => this.exports.quorbel_block_value(address, id))[0];
  }

  // The preset text `quorbel params decode` prints for the block.
  presetText(block) {
    return this.withBlock(block, (address) => this.text(this.exports.quorbel_block_to_preset(address)))[0];
  }

  // {block} or {error}: the block `render --preset` makes of the text.
  presetToBlock(text, source) {
    return this.withTexts([text, source], (textAddress, sourceAddress) => {
      const [error, block] = this.withBlock(new Uint8Array(this.blockSize), (address) =>
        this.text(this.exports.quorbel_preset_to_block(textAddress, sourceAddress, address)),
      );
      return error === null ? { block } : { error };
    });
  }

  // {block} or {error}: a block file's bytes, checked.
  importBlock(bytes, source) {
    const address = this.exports.malloc(Math.max(bytes.length, 1));
    try {
      this.bytes().set(bytes, address);
      return this.withTexts([source], (sourceAddress) => {
        const [error, block] = this.withBlock(new Uint8Array(this.blockSize), (blockAddress) =>
          this.text(this.exports.quorbel_block_import(address, bytes.length, sourceAddress, blockAddress)),
        );
        return error === null ? { block } : { error };
      });
    } finally {
      this.exports.free(address);
    }
  }

  // {value} or {error}: the float a host sends for typed text, as --set reads it.
  parseValue(id, text) {
    const out = this.exports.malloc(4);
    try {
      const error = this.withTexts([text], (address) => this.text(this.exports.quorbel_parse_value(id, address, out)));
      return error === null ? { value: new Float32Array(this.memory.buffer, out, 1)[0] } : { error };
    } finally {
      this.exports.free(out);
    }
  }

  // --- effects ---------------------------------------------------------

  createEffect(sampleRate, block) {
    const handle = block
      ? this.withBlock(block, (address) => this.exports.quorbel_effect_create(sampleRate, address))[0]
      : this.exports.quorbel_effect_create(sampleRate, 0);
    if (handle === 0) throw new Error(`the plug-in refused to start at ${sampleRate} Hz`);
    return new Effect(this, handle);
  }

  // The value automation breakpoints give at a time, by the tool's rule.
  automationValue(id, times, values, timeSeconds) {
    return this.withPoints(times, values, (t, v) =>
      this.exports.quorbel_automation_value(t, v, times.length, id, timeSeconds),
    );
  }

  // null, or what is wrong with breakpoints for the setting, by the tool's rule.
  automationProblem(id, times, values) {
    return this.withPoints(times, values, (t, v) =>
      this.text(this.exports.quorbel_automation_problem(t, v, times.length, id)),
    );
  }

  withPoints(times, values, fn) {
    const t = this.exports.malloc(8 * Math.max(times.length, 1));
    const v = this.exports.malloc(4 * Math.max(values.length, 1));
    try {
      new Float64Array(this.memory.buffer, t, times.length).set(times);
      new Float32Array(this.memory.buffer, v, values.length).set(values);
      return fn(t, v);
    } finally {
      this.exports.free(t);
      this.exports.free(v);
    }
  }

  // --- response and demo -----------------------------------------------

  // {frequencyHz, midDb, sideDb} as `quorbel response` measures them.
  measureResponse(block, sampleRate, points) {
    const count = this.withBlock(block, (address) =>
      this.exports.quorbel_response_measure(address, sampleRate, points),
    )[0];
    if (count === 0) throw new Error('the response could not be measured');
    const values = new Float64Array(this.memory.buffer, this.exports.quorbel_response_values(), 3 * count);
    return {
      frequencyHz: values.slice(0, count),
      midDb: values.slice(count, 2 * count),
      sideDb: values.slice(2 * count, 3 * count),
    };
  }

  // The signal of `quorbel demo`: {left, right} at the rate; with `mixed`,
  // the studio's demo, its wide part laid over the rest.
  demoSignal(sampleRate, mixed = false) {
    const framesAddress = this.exports.malloc(4);
    const make = mixed ? this.exports.quorbel_studio_demo_signal : this.exports.quorbel_demo_signal;
    const address = make(sampleRate, framesAddress);
    const frames = new Int32Array(this.memory.buffer, framesAddress, 1)[0];
    this.exports.free(framesAddress);
    if (address === 0) throw new Error('the demo signal could not be made');
    const interleaved = new Float32Array(this.memory.buffer, address, 2 * frames);
    const left = new Float32Array(frames);
    const right = new Float32Array(frames);
    for (let i = 0; i < frames; i++) {
      left[i] = interleaved[2 * i];
      right[i] = interleaved[2 * i + 1];
    }
    this.exports.free(address);
    return { left, right };
  }

  demoPreset() {
    return this.text(this.exports.quorbel_demo_preset());
  }

  // {frequencyHz, bandDb: [an array per band], midDb, sideDb, bands: [{enabled, side,
  // runs, reason}]}: the response from the coefficients the effect runs, at
  // the points `quorbel response` uses.
  bandResponse(block, sampleRate, points) {
    const text = this.withBlock(block, (address) => this.text(this.exports.quorbel_band_response(address, sampleRate, points)))[0];
    const bands = JSON.parse(text);
    if (!Array.isArray(bands)) throw new Error(bands.error);
    const n = this.bandCount;
    const values = new Float64Array(this.memory.buffer, this.exports.quorbel_response_values(), (n + 3) * points);
    const curve = (i) => values.slice(i * points, (i + 1) * points);
    return {
      frequencyHz: curve(0),
      bandDb: Array.from({ length: n }, (_, b) => curve(1 + b)),
      midDb: curve(n + 1),
      sideDb: curve(n + 2),
      bands,
    };
  }

  // {channels, problem}: the header's channel count (0 when unknown) and
  // what `quorbel render` would refuse the bytes for, as its message, or
  // null; decodedFrames, once the browser has decoded them (else -1).
  checkAudioFile(bytes, name, decodedFrames = -1) {
    const address = this.exports.malloc(Math.max(bytes.length, 1));
    const channelsAddress = this.exports.malloc(4);
    try {
      this.bytes().set(bytes, address);
      return this.withTexts([name], (nameAddress) => {
        const problem = this.text(this.exports.quorbel_audio_check(address, bytes.length, nameAddress, decodedFrames, channelsAddress));
        return { problem, channels: new Int32Array(this.memory.buffer, channelsAddress, 1)[0] };
      });
    } finally {
      this.exports.free(address);
      this.exports.free(channelsAddress);
    }
  }

  // The monitor of what the listener hears; see StudioMonitor.h.
  createMonitor(sampleRate) {
    const handle = this.exports.quorbel_monitor_create(sampleRate);
    if (handle === 0) throw new Error('no memory for the monitor');
    return new Monitor(this, handle);
  }

  setMonitor(monitor, { bypass, matched, solo, listen, trimDb }) {
    this.exports.quorbel_monitor_set(monitor.handle, bypass ? 1 : 0, matched ? 1 : 0, solo, listen, trimDb);
  }

  // Four float peaks, then the overs as a double, at `address`.
  takeMonitorLevels(monitor, address) {
    this.exports.quorbel_monitor_take_levels(monitor.handle, address, address + 16);
  }

  monitorMatchDb(monitor) {
    return this.exports.quorbel_monitor_match_db(monitor.handle);
  }

  // {peak, overs} of `frames` frames of stereo at two addresses; `scratch`
  // holds two doubles.
  clipReport(leftAddress, rightAddress, frames, scratch) {
    this.exports.quorbel_clip_report(leftAddress, rightAddress, frames, scratch);
    const out = new Float64Array(this.memory.buffer, scratch, 2);
    return { peak: out[0], overs: out[1] };
  }

  // Peaks of left, right, mid and side over `frames` frames at two addresses.
  peakLevels(leftAddress, rightAddress, frames, outAddress) {
    this.exports.quorbel_peak_levels(leftAddress, rightAddress, frames, outAddress);
  }
}

// The monitor's buffers as views, remade only when memory has grown.
export class Monitor {
  constructor(module, handle) {
    this.module = module;
    this.handle = handle;
    this.maxFrames = 4096;
    this.dryAddress = module.exports.quorbel_monitor_dry(handle);
    this.alternativeAddresses = Array.from({ length: module.bandCount }, (_, b) => b + 1).map((band) => module.exports.quorbel_monitor_alternative(handle, band));
    this.analysisAddress = module.exports.quorbel_monitor_analysis(handle);
    this.refreshViews();
  }

  refreshViews() {
    const buffer = this.module.memory.buffer;
    if (this.viewBuffer === buffer) return;
    this.viewBuffer = buffer;
    const view = (address, index) => new Float32Array(buffer, address + 4 * index * this.maxFrames, this.maxFrames);
    this.dry = view(this.dryAddress, 0);
    this.dryRight = view(this.dryAddress, 1);
    // Per band (index band - 1): the output of the effect without it, [left, right].
    this.alternatives = this.alternativeAddresses.map((address) => [view(address, 0), view(address, 1)]);
    this.analysis = [0, 1, 2, 3].map((i) => view(this.analysisAddress, i));
  }

  // What is heard of the effect's output, in place in the effect's buffer.
  process(effect, frames) {
    const left = effect.samplesAddress;
    const right = effect.samplesAddress + 4 * effect.maxFrames;
    this.module.exports.quorbel_monitor_process(this.handle, left, right, frames, left, right);
  }

  destroy() {
    this.module.exports.quorbel_monitor_destroy(this.handle);
    this.handle = 0;
  }
}

// One effect in the module: a parameter object and an effect instance made
// through the plug-in's registration record.
export class Effect {
  constructor(module, handle) {
    this.module = module;
    this.handle = handle;
    this.maxFrames = module.exports.quorbel_effect_max_frames();
    this.samplesAddress = module.exports.quorbel_effect_samples(handle);
    this.refreshViews();
  }

  // Views onto the block's two channels; remade only when memory has grown.
  refreshViews() {
    const buffer = this.module.memory.buffer;
    if (this.viewBuffer === buffer) return;
    this.viewBuffer = buffer;
    this.left = new Float32Array(buffer, this.samplesAddress, this.maxFrames);
    this.right = new Float32Array(buffer, this.samplesAddress + 4 * this.maxFrames, this.maxFrames);
  }

  set(id, value) {
    return this.module.exports.quorbel_effect_set(this.handle, id, value);
  }

  loadBlock(block) {
    return this.module.withBlock(block, (address) =>
      this.module.exports.quorbel_effect_load_block(this.handle, address, block.length),
    )[0];
  }

  reset() {
    return this.module.exports.quorbel_effect_reset(this.handle);
  }

  // Automation due at startFrame, then Execute on `frames` frames of left/right, in place.
  process(frames, startFrame) {
    this.module.exports.quorbel_effect_process(this.handle, frames, startFrame);
  }

  // null, or what is wrong with the breakpoints. No points removes the lane.
  automate(id, times, values) {
    return this.module.withPoints(times, values, (t, v) =>
      this.module.text(this.module.exports.quorbel_effect_automate(this.handle, id, t, v, times.length)),
    );
  }

  destroy() {
    this.module.exports.quorbel_effect_destroy(this.handle);
    this.handle = 0;
  }
}
