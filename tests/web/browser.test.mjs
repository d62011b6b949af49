// The built page in headless Chromium, served from 127.0.0.1: what a map maker
// downloads is byte for byte what karvell-cli writes, the preview is what
// karvell-cli render draws, and the core's messages reach the status line.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { execFileSync } from 'node:child_process';
import { after, before, test } from 'node:test';

import { cli, comparePixels, decodePng, downloaded, launch, level, openPage, scratch, serve } from './support.mjs';

let server, chromium, page, requests, pageErrors, tmp, downloads;

before(async () => {
  tmp = scratch();
  downloads = tmp.file('downloads');
  fs.mkdirSync(downloads);
  server = await serve();
  chromium = await launch(downloads);
  ({ page, requests, errors: pageErrors } = await openPage(chromium.browser, server.origin, downloads));
});

after(async () => {
  if (chromium) await chromium.close();
  if (server) await server.close();
  if (tmp) tmp.remove();
});

const status = () => page.$eval('#status', (e) => ({ text: e.textContent, error: e.classList.contains('error') }));

// Runs a page action and waits until the command it starts has finished.
async function act(action) {
  const before = await page.evaluate(() => Number(document.body.dataset.done || 0));
  await action();
  await page.waitForFunction((n) => Number(document.body.dataset.done || 0) > n, { timeout: 20000 }, before);
  return status();
}

const upload = (selector, ...files) => act(async () => (await page.$(selector)).uploadFile(...files));

async function setChecked(id, on) {
  if ((await page.$eval(id, (e) => e.checked)) !== on) await act(() => page.click(id));
}

async function canvasPixels() {
  return page.$eval('#preview', (canvas) => {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    return { width: data.width, height: data.height, rgba: Array.from(data.data), view: canvas.dataset.view };
  });
}

async function waitForDrawn(action) {
  const before = await page.$eval('#preview', (e) => Number(e.dataset.drawn || 0));
  await action();
  await page.waitForFunction((n) => Number(document.getElementById('preview').dataset.drawn || 0) > n, { timeout: 20000 }, before);
  // A drag or key may queue one more drawing; wait until none is pending.
  await new Promise((r) => setTimeout(r, 100));
}

const tableText = '1 5\n5 1\n2 0\n3 200\n';

test('swap with a table and each orientation: the download is karvell-cli swap\'s level', async () => {
  fs.writeFileSync(tmp.file('table.txt'), tableText);
  assert.equal((await upload('#source-file', level('hockey.lvl'))).text, 'Loaded the tileset of hockey.lvl into both tilesets');
  assert.equal((await upload('#target-file', level('tactical2.lvl'))).text, 'Loaded the target tileset from tactical2.lvl');
  assert.equal((await upload('#table-file', tmp.file('table.txt'))).text, 'Loaded the translation table from table.txt (4 changed codes)');
  const cases = [
    { checks: [], args: [] },
    { checks: ['#rotate-right'], args: ['--rotate', 'right'] },
    { checks: ['#rotate-left'], args: ['--rotate', 'left'] },
    { checks: ['#mirror-top-bottom'], args: ['--mirror', 'top-bottom'] },
    { checks: ['#mirror-left-right'], args: ['--mirror', 'left-right'] },
    { checks: ['#rotate-left', '#mirror-top-bottom', '#mirror-left-right'], args: ['--rotate', 'left', '--mirror', 'top-bottom', '--mirror', 'left-right'] },
  ];
  for (const c of cases) {
    for (const id of ['#rotate-right', '#rotate-left', '#mirror-top-bottom', '#mirror-left-right']) await setChecked(id, c.checks.includes(id));
    const said = await act(() => page.click('#swap'));
    assert.equal(said.error, false, said.text);
    assert.match(said.text, /^Swapped [\d,]+ tiles into hockey\.lvl \(/);
    const bytes = await downloaded(downloads, 'hockey.lvl');
    cli('swap', level('hockey.lvl'), '-o', tmp.file('cli.lvl'), '--tileset', level('tactical2.lvl'), '--table', tmp.file('table.txt'), ...c.args);
    assert.deepEqual(bytes, fs.readFileSync(tmp.file('cli.lvl')), c.args.join(' ') || 'no turn');
  }

  // The result preview shows the last new level as karvell-cli renders it.
  await waitForDrawn(() => page.select('#zoom', '2'));
  const shown = await canvasPixels();
  const [which, x, y, w, h] = shown.view.split(',');
  assert.equal(which, 'result');
  fs.writeFileSync(tmp.file('last.lvl'), fs.readFileSync(tmp.file('cli.lvl')));
  cli('render', tmp.file('last.lvl'), '-o', tmp.file('last.png'), '--scale', '1/8', '--area', [x, y, w, h].join(','));
  assert.equal(comparePixels(shown, decodePng(fs.readFileSync(tmp.file('last.png')))), '');
  for (const id of ['#rotate-left', '#mirror-top-bottom', '#mirror-left-right']) await setChecked(id, false);
});

test('match two tilesets and save the table: karvell-cli match\'s file and sentence', async () => {
  await upload('#source-file', level('duelpub.lvl'));
  await upload('#target-file', level('turfwars.lvl'));
  const matched = await act(() => page.click('#match'));
  const { stderr } = cli('match', level('duelpub.lvl'), level('turfwars.lvl'), '-o', tmp.file('match.txt'));
  assert.equal(matched.text, stderr.trim());
  const saved = await act(() => page.click('#save-table'));
  assert.match(saved.text, /^Saved the translation table to table\.txt \(/);
  assert.deepEqual(await downloaded(downloads, 'table.txt'), fs.readFileSync(tmp.file('match.txt')));
});

test('the source preview, zoomed and moved by keys and by dragging, is karvell-cli render\'s picture', async () => {
  await page.click('#reset');
  await upload('#source-file', level('flagging48b.lvl'));
  await page.click('input[name=preview][value=source]');
  await waitForDrawn(() => page.select('#zoom', '4'));
  await page.focus('#preview');
  await waitForDrawn(() => page.keyboard.press('ArrowRight'));
  await waitForDrawn(() => page.keyboard.press('ArrowDown'));
  const box = await (await page.$('#preview')).boundingBox();
  await waitForDrawn(async () => {
    await page.mouse.move(box.x + 300, box.y + 200);
    await page.mouse.down();
    await page.mouse.move(box.x + 260, box.y + 150, { steps: 4 });
    await page.mouse.up();
  });
  for (const [scale, keys] of [['1/4', []], ['1', ['+', '+']]]) {
    for (const key of keys) await waitForDrawn(() => page.keyboard.press(key));
    const shown = await canvasPixels();
    const [which, x, y, w, h] = shown.view.split(',');
    assert.equal(which, 'source');
    cli('render', level('flagging48b.lvl'), '-o', tmp.file('view.png'), '--scale', scale, '--area', [x, y, w, h].join(','));
    assert.equal(comparePixels(shown, decodePng(fs.readFileSync(tmp.file('view.png')))), '', `at ${scale}, ${shown.view}`);
  }
});

test('a table row edited in place, as in the table window', async () => {
  const input = await page.$('#table-body tr:nth-child(6) input');
  await input.evaluate((e) => { e.focus(); e.select(); });
  const stored = await act(() => input.type('9\n'));
  assert.deepEqual(stored, { text: 'Code 5 now translates to 9', error: false });
  assert.match(await page.$eval('#table-body tr:nth-child(6)', (tr) => tr.className), /changed/);
  await input.evaluate((e) => { e.focus(); e.select(); });
  const refused = await act(() => input.type('nine\n'));
  assert.deepEqual(refused, { text: '"nine" is not a tile code (0-255); code 5 still translates to 9', error: true });
  await act(() => page.click('#reset'));
});

test('a file that is no level and a damaged level: the core\'s message, and the page goes on', async () => {
  fs.writeFileSync(tmp.file('notes.lvl'), 'This is a note, not a level.\n');
  fs.writeFileSync(tmp.file('damaged.lvl'), fs.readFileSync(level('duelpub.lvl')).subarray(0, 100));
  assert.deepEqual(await upload('#source-file', tmp.file('notes.lvl')),
    { text: 'Cannot read a tileset from "notes.lvl": it has no tileset image', error: true });
  assert.deepEqual(await upload('#source-file', tmp.file('damaged.lvl')),
    { text: 'Cannot read a tileset from "damaged.lvl": it ends inside its colour table', error: true });
  assert.deepEqual(await upload('#target-file', tmp.file('damaged.lvl')),
    { text: 'Cannot read a tileset from "damaged.lvl": it ends inside its colour table', error: true });
  // The target chosen before stays; a swap of the damaged level says why it cannot be.
  assert.equal(await page.$eval('#target-name', (e) => e.textContent), 'turfwars.lvl');

  await upload('#source-file', level('bbase.lvl'));
  const said = await act(() => page.click('#swap'));
  assert.equal(said.error, false, said.text);
  cli('swap', level('bbase.lvl'), '-o', tmp.file('bbase.lvl'), '--tileset', level('turfwars.lvl'));
  assert.deepEqual(await downloaded(downloads, 'bbase.lvl'), fs.readFileSync(tmp.file('bbase.lvl')));
  await act(() => page.click('#forget-target'));
});

test('several levels at once: one zip of karvell-cli swap --out-dir\'s levels, failures named', async () => {
  await setChecked('#rotate-right', true);
  const names = ['duelpub.lvl', 'hockey.lvl', 'afterburner.lvl'];
  const said = await upload('#source-file', ...names.map(level), tmp.file('damaged.lvl'));
  assert.match(said.text, /^Swapped 3 levels, 1 failed, in [\d.]+ s into karvell-swapped\.zip: Cannot read a tileset from "damaged\.lvl"/);
  assert.equal(said.error, true);
  const zip = tmp.file('swapped.zip');
  fs.writeFileSync(zip, await downloaded(downloads, 'karvell-swapped.zip'));
  execFileSync('python3', ['-c', 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; z.extractall(sys.argv[2])', zip, tmp.file('unzipped')]);
  cli('swap', ...names.map(level), '--out-dir', tmp.file('cli-out'), '--rotate', 'right');
  assert.deepEqual(fs.readdirSync(tmp.file('unzipped')).sort(), [...names].sort());
  for (const name of names) assert.deepEqual(fs.readFileSync(tmp.file(`unzipped/${name}`)), fs.readFileSync(tmp.file(`cli-out/${name}`)), name);
  await setChecked('#rotate-right', false);
});

test('nothing but the page\'s own server was asked for anything, and no script failed', () => {
  const elsewhere = requests.filter((url) => !url.startsWith(server.origin + '/') && !/^(data|blob):/.test(url));
  assert.deepEqual(elsewhere, []);
  assert.deepEqual(pageErrors, []);
});
