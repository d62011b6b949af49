// The core runs here, off the page's thread, so a full map never stalls the page.
// Messages: {id, method, args} -> {id, result} or {id, error}; one session for the page.
/* global importScripts, createKarvellCore */
'use strict';

const started = performance.now();
// Made from one text with the core and its WebAssembly (base64) in front of
// this file, a worker has them already; else they come from the server.
if (typeof createKarvellCore === 'undefined') importScripts('karvell-core.js');
const options = {};
if (typeof self.karvellWasm === 'string') {
  const text = atob(self.karvellWasm);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  options.wasmBinary = bytes;
  delete self.karvellWasm;
}
let coreModule = null;
const ready = createKarvellCore(options).then((core) => {
  coreModule = core;
  const session = new core.KarvellSession();
  self.postMessage({ ready: true, ms: performance.now() - started });
  return session;
}, (error) => {
  self.postMessage({ ready: false, error: 'The core could not start: ' + String(error && error.message || error) });
  throw error;
});

// Bytes go back without a copy: the page owns them from now on.
function transfers(value, list = []) {
  if (value instanceof Uint8Array) list.push(value.buffer);
  else if (value && typeof value === 'object') for (const key of Object.keys(value)) transfers(value[key], list);
  return list;
}

// A picture's pixels lie in the core's memory until its next picture (which
// no transfer may take): they go to the page in a buffer it gave back after
// drawing an earlier one, so that redrawing a large view makes no garbage.
// Pictures of at least this many bytes come back (page.js says so too).
const PAGE_KEEPS = 1 << 16;
const kept = [];
const KEPT_MOST = 6;
function handedOn(result) {
  const pixels = result && result.rgba;
  if (!(pixels instanceof Uint8Array) || pixels.buffer !== coreModule.HEAPU8.buffer) return result;
  // Small pictures (a stroke's cells) cost nothing to make afresh.
  const at = pixels.length < PAGE_KEEPS ? -1
    : kept.findIndex((buffer) => buffer.byteLength >= pixels.length && buffer.byteLength <= 4 * pixels.length);
  const buffer = at >= 0 ? kept.splice(at, 1)[0] : new ArrayBuffer(pixels.length);
  const copy = new Uint8Array(buffer, 0, pixels.length);
  copy.set(pixels);
  return { ...result, rgba: copy };
}

self.onmessage = async (event) => {
  const { id, method, args, giveBack } = event.data;
  if (giveBack) {
    // The smallest goes when too many are kept.
    kept.push(giveBack);
    kept.sort((a, b) => a.byteLength - b.byteLength);
    if (kept.length > KEPT_MOST) kept.shift();
    return;
  }
  try {
    const session = await ready;
    if (typeof session[method] !== 'function') throw new Error('no such command: ' + method);
    const t0 = performance.now();
    const made = session[method](...args);
    const t1 = performance.now();
    const result = handedOn(made);
    // The core's own time, and with the copy of a picture out of its memory.
    self.postMessage({ id, result, ms: performance.now() - t0, coreMs: t1 - t0 }, transfers(result));
  } catch (error) {
    self.postMessage({ id, error: String(error && error.message || error) });
  }
};
