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
const ready = createKarvellCore(options).then((core) => {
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

self.onmessage = async (event) => {
  const { id, method, args } = event.data;
  try {
    const session = await ready;
    if (typeof session[method] !== 'function') throw new Error('no such command: ' + method);
    const t0 = performance.now();
    const result = session[method](...args);
    const ms = performance.now() - t0;
    self.postMessage({ id, result, ms }, transfers(result));
  } catch (error) {
    self.postMessage({ id, error: String(error && error.message || error) });
  }
};
