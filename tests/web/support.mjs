// What the web tests share: where things are, karvell-cli as the reference,
// the built core under Node, and the built page in headless Chromium served
// from 127.0.0.1.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const require = createRequire(import.meta.url);
const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');

const version = /project\(Karvell VERSION ([0-9.]+)/.exec(fs.readFileSync(path.join(root, 'CMakeLists.txt'), 'utf8'))[1];
export const dist = process.env.KARVELL_WEB_DIST || path.join(root, 'dist', `karvell-web-${version}`);
export const levels = process.env.KARVELL_LEVELS_DIR || path.join(root, '..', 'shared', 'levels');
export const cliPath = process.env.KARVELL_CLI || path.join(root, 'build', 'test', 'karvell-cli');
// The native replay of editor commands the editor's tests compare with.
export const editReplayPath = process.env.KARVELL_EDIT_REPLAY || path.join(path.dirname(cliPath), 'karvell-edit-replay');
export const editSession = JSON.parse(fs.readFileSync(path.join(here, 'edit-session.json'), 'utf8'));

export const level = (name) => path.join(levels, name);
export const readLevel = (name) => new Uint8Array(fs.readFileSync(level(name)));

// What the desktop editor's Save writes after the commands of edit-session.json on the level.
export const wallSession = JSON.parse(fs.readFileSync(path.join(here, 'wall-session.json'), 'utf8'));
export const regionSession = JSON.parse(fs.readFileSync(path.join(here, 'region-session.json'), 'utf8'));

export function replayedNatively(levelName, outFile, commands = 'edit-session.json') {
  const run = spawnSync(editReplayPath, [level(levelName), path.join(here, commands), outFile], { encoding: 'utf8' });
  if (run.error) throw run.error;
  if (run.status !== 0) throw new Error(`karvell-edit-replay failed (${run.status}): ${run.stderr}`);
  return new Uint8Array(fs.readFileSync(outFile));
}

export function scratch() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'karvell-web-'));
  return { dir, file: (name) => path.join(dir, name), remove: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

// Runs karvell-cli; throws with what it said when it fails.
export function cli(...args) {
  const run = spawnSync(cliPath, args, { encoding: 'utf8' });
  if (run.error) throw run.error;
  if (run.status !== 0) throw new Error(`karvell-cli ${args.join(' ')} failed (${run.status}): ${run.stderr}`);
  return { stdout: run.stdout, stderr: run.stderr };
}

// The built core under Node, with its .wasm handed over as bytes (Node's
// fetch cannot read a file path).
export async function loadCore() {
  const createKarvellCore = require(path.join(dist, 'karvell-core.js'));
  return createKarvellCore({ wasmBinary: fs.readFileSync(path.join(dist, 'karvell-core.wasm')) });
}

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

// A static server for the built folder on 127.0.0.1 and a free port.
export async function serve(folder = dist) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(folder, name === '/' ? 'index.html' : name);
    if (!file.startsWith(folder + path.sep) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  // Closed, it keeps no connection open either: a page then has no server at all.
  const close = () => new Promise((r) => { server.close(r); server.closeAllConnections(); });
  return { origin: `http://127.0.0.1:${server.address().port}`, close };
}

export const chromiumFlags = [
  '--no-sandbox', '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-dev-shm-usage',
];

// Debian's chromium, driven by puppeteer-core, with a fresh profile. With
// KARVELL_BROWSER=firefox, Firefox ESR instead (a check by hand: not part of
// scripts/test); downloads then land in `downloads`, given here.
export async function launch(downloads) {
  const puppeteer = require('puppeteer-core');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'karvell-browser-'));
  const firefox = process.env.KARVELL_BROWSER === 'firefox';
  const browser = await puppeteer.launch(firefox ? {
    browser: 'firefox',
    executablePath: process.env.KARVELL_FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
    defaultViewport: { width: 1400, height: 1000 },
    extraPrefsFirefox: {
      'browser.download.folderList': 2,
      'browser.download.dir': downloads || profile,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'network.captive-portal-service.enabled': false,
      'app.update.enabled': false,
    },
  } : {
    executablePath: process.env.KARVELL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [...chromiumFlags, `--user-data-dir=${profile}`, ...(process.env.KARVELL_CHROMIUM_FLAGS ? process.env.KARVELL_CHROMIUM_FLAGS.split(' ') : [])],
    defaultViewport: { width: 1400, height: 1000 },
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close, firefox };
}

// A new tab that lists every request it makes and every script error, and
// saves downloads into `downloads`.
export async function newPage(browser, downloads) {
  const page = await browser.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  if (process.env.KARVELL_BROWSER !== 'firefox') {
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  }
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  return { page, requests, errors };
}

// Opens the page and waits for the core. `beforeLoad`, when given, runs in
// the page before any of its own scripts (what a test puts in the browser's place).
export async function openPage(browser, origin, downloads, beforeLoad) {
  const opened = await newPage(browser, downloads);
  if (beforeLoad) await opened.page.evaluateOnNewDocument(beforeLoad);
  await opened.page.goto(origin + '/', { waitUntil: 'load' });
  await opened.page.waitForFunction(() => document.documentElement.dataset.ready, { timeout: 20000 });
  return opened;
}

// Waits until a download of that name has landed whole, and returns its bytes.
export async function downloaded(downloads, name, timeout = 20000) {
  const file = path.join(downloads, name);
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    const partial = fs.readdirSync(downloads).some((f) => f.endsWith('.crdownload') || f.endsWith('.part'));
    if (fs.existsSync(file) && !partial) {
      const bytes = fs.readFileSync(file);
      fs.rmSync(file);
      return bytes;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`no download named ${name} in ${downloads}: ${fs.readdirSync(downloads).join(', ')}`);
}

// The pixels of an 8-bit RGB or RGBA PNG (what karvell-cli render writes) as RGBA.
export function decodePng(bytes) {
  const view = Buffer.from(bytes);
  let at = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (at < view.length) {
    const length = view.readUInt32BE(at);
    const type = view.toString('latin1', at + 4, at + 8);
    const body = view.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || ![2, 6].includes(body[9])) throw new Error('decodePng: only 8-bit RGB(A), not interlaced');
      channels = body[9] === 2 ? 3 : 4;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = v & 0xFF;
    }
  }
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0, j = 0; i < width * height; i++, j += channels) {
    rgba.set(rows.subarray(j, j + 3), i * 4);
    rgba[i * 4 + 3] = channels === 4 ? rows[j + 3] : 255;
  }
  return { width, height, rgba };
}

// The number of pixels that differ, and the first of them, for a readable failure.
export function comparePixels(actual, expected) {
  if (actual.width !== expected.width || actual.height !== expected.height)
    return `size ${actual.width} x ${actual.height}, expected ${expected.width} x ${expected.height}`;
  let differ = 0, first = '';
  for (let i = 0; i < expected.rgba.length; i += 4) {
    for (let k = 0; k < 4; k++) {
      if (actual.rgba[i + k] !== expected.rgba[i + k]) {
        if (!differ) first = `pixel ${(i / 4) % expected.width},${Math.floor(i / 4 / expected.width)}: ${Array.from(actual.rgba.subarray(i, i + 4))} vs ${Array.from(expected.rgba.subarray(i, i + 4))}`;
        differ++;
        break;
      }
    }
  }
  return differ ? `${differ} pixels differ, first ${first}` : '';
}

export { execFileSync };
