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

const require = createRequire(import.meta.url);
const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');

const version = /project\(Karvell VERSION ([0-9.]+)/.exec(fs.readFileSync(path.join(root, 'CMakeLists.txt'), 'utf8'))[1];
export const dist = process.env.KARVELL_WEB_DIST || path.join(root, 'dist', `karvell-web-${version}`);
export const levels = process.env.KARVELL_LEVELS_DIR || path.join(root, '..', 'shared', 'levels');
export const cliPath = process.env.KARVELL_CLI || path.join(root, 'build', 'test', 'karvell-cli');

export const level = (name) => path.join(levels, name);
export const readLevel = (name) => new Uint8Array(fs.readFileSync(level(name)));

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
  '.wasm': 'application/wasm', '.png': 'image/png',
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
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) };
}

export const chromiumFlags = [
  '--no-sandbox', '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-dev-shm-usage',
];

// Debian's chromium, driven by puppeteer-core, with a fresh profile and
// downloads into `downloads`.
export async function launch(downloads) {
  const puppeteer = require('puppeteer-core');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'karvell-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.KARVELL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [...chromiumFlags, `--user-data-dir=${profile}`],
    defaultViewport: { width: 1400, height: 1000 },
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// Opens the page, waits for the core, and checks that no request leaves the server.
export async function openPage(browser, origin, downloads) {
  const page = await browser.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(origin + '/', { waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.ready, { timeout: 20000 });
  return { page, requests, errors };
}

// Waits until a download of that name has landed whole, and returns its bytes.
export async function downloaded(downloads, name, timeout = 20000) {
  const file = path.join(downloads, name);
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    const partial = fs.readdirSync(downloads).some((f) => f.endsWith('.crdownload'));
    if (fs.existsSync(file) && !partial) {
      const bytes = fs.readFileSync(file);
      fs.rmSync(file);
      return bytes;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`no download named ${name} in ${downloads}: ${fs.readdirSync(downloads).join(', ')}`);
}

export { execFileSync };
