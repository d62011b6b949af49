// The built page opened straight from the disk (a file: address), as a map
// maker does who double-clicks index.html after unzipping: it works, or says
// at once what to do instead; and the page in one file beside the folder.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';

import { cli, dist, downloaded, launch, level, newPage, scratch } from './support.mjs';

let chromium, tmp, downloads;

before(async () => {
  tmp = scratch();
  downloads = tmp.file('downloads');
  fs.mkdirSync(downloads);
  chromium = await launch(downloads);
});

after(async () => {
  if (chromium) await chromium.close();
  if (tmp) tmp.remove();
});

// Opens a file: address and waits until the page is ready or has said why it cannot be.
async function openFromDisk(file, prepare) {
  const opened = await newPage(chromium.browser, downloads);
  if (prepare) await opened.page.evaluateOnNewDocument(prepare);
  await opened.page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  await opened.page.waitForFunction(() => document.documentElement.dataset.ready ||
    !/^Starting/.test(document.getElementById('status').textContent), { timeout: 20000 });
  return opened;
}

const status = (page) => page.$eval('#status', (e) => ({ text: e.textContent, error: e.classList.contains('error') }));

async function swapFromDisk({ page, requests, errors }) {
  assert.ok(await page.evaluate(() => document.documentElement.dataset.ready), (await status(page)).text);
  const done = await page.evaluate(() => Number(document.body.dataset.done || 0));
  await (await page.$('#source-file')).uploadFile(level('hockey.lvl'));
  await page.waitForFunction((n) => Number(document.body.dataset.done || 0) > n, { timeout: 20000 }, done);
  await page.click('#rotate-left');
  await page.waitForFunction((n) => Number(document.body.dataset.done || 0) > n + 1, { timeout: 20000 }, done);
  await page.click('#swap');
  const bytes = await downloaded(downloads, 'hockey.lvl');
  cli('swap', level('hockey.lvl'), '-o', tmp.file('cli.lvl'), '--rotate', 'left');
  assert.deepEqual(bytes, fs.readFileSync(tmp.file('cli.lvl')));
  // Nothing but the files beside the page and what the page made itself.
  assert.deepEqual(requests.filter((url) => !/^(file|blob|data):/.test(url)), []);
  assert.deepEqual(errors, []);
  await page.close();
}

test('index.html opened from the disk starts the core and swaps as karvell-cli does', async () => {
  await swapFromDisk(await openFromDisk(path.join(dist, 'index.html')));
});

test('the page in one file runs from the disk alone, its guide link into the folder beside it', async () => {
  const oneFile = `${dist}.html`;
  const opened = await openFromDisk(oneFile);
  const guide = await opened.page.$eval('#guide', (a) => a.getAttribute('href'));
  assert.equal(guide, `${path.basename(dist)}/guide.html#in-the-browser`);
  assert.ok(fs.existsSync(path.join(path.dirname(oneFile), guide.replace(/#.*/, ''))));
  // It asks for no file but itself.
  await swapFromDisk(opened);
  assert.deepEqual(opened.requests.filter((url) => url.startsWith('file:') && url !== pathToFileURL(oneFile).href), []);
});

test('what cannot start from the disk says why and what to do, never only "Starting"', async () => {
  const alone = tmp.file('alone');
  fs.mkdirSync(alone);
  fs.copyFileSync(path.join(dist, 'index.html'), path.join(alone, 'index.html'));
  const partial = tmp.file('partial');
  fs.cpSync(dist, partial, { recursive: true });
  fs.rmSync(path.join(partial, 'karvell-core-file.js'));
  const unzip = 'Unzip the whole folder, then open index.html in it.';
  const serveInstead = 'This browser does not start Karvell from a page opened from the disk. Serve the folder with ' +
    'any static web server instead (for example, in the folder: python3 -m http.server 8028, then open ' +
    'http://127.0.0.1:8028/), or use the installed Karvell.';
  const cases = [
    { name: 'index.html alone, as a zip viewer opens it', file: path.join(alone, 'index.html'),
      text: `The page cannot start: the files of its folder are not beside it. ${unzip}` },
    { name: 'the folder without the core for the disk', file: path.join(partial, 'index.html'),
      text: `The page cannot start: karvell-core-file.js is not beside index.html. ${unzip}` },
    // A browser that starts no worker from a page on the disk at all.
    { name: 'no worker allowed', file: path.join(dist, 'index.html'),
      prepare: () => { window.Worker = function () { throw new DOMException('not from a file', 'SecurityError'); }; },
      text: serveInstead },
    // One that makes the worker and never starts it: the page does not wait for ever.
    { name: 'a worker that never answers', file: path.join(dist, 'index.html'),
      prepare: () => { window.Worker = function () { return { postMessage() {} }; }; },
      text: serveInstead },
  ];
  for (const c of cases) {
    const { page } = await openFromDisk(c.file, c.prepare);
    assert.equal((await status(page)).text, c.text, c.name);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.ready), undefined, c.name);
    await page.close();
  }
});
