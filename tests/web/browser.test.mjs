// The built page in headless Chromium, served from 127.0.0.1: what a map maker
// downloads is byte for byte what karvell-cli writes, the preview is what
// karvell-cli render draws, and the core's messages reach the status line.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { execFileSync, spawnSync } from 'node:child_process';
import { after, before, test } from 'node:test';

import { cli, cliPath, comparePixels, decodePng, dist, downloaded, launch, level, openPage, scratch, serve } from './support.mjs';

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

// The preview's pixels, passed as base64: a canvas as wide as the page is
// millions of numbers, more than Firefox's remote protocol passes as an array.
async function canvasPixels() {
  const shown = await page.$eval('#preview', (canvas) => {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let text = '';
    for (let at = 0; at < data.data.length; at += 0x8000) text += String.fromCharCode(...data.data.subarray(at, at + 0x8000));
    return { width: data.width, height: data.height, rgba: btoa(text), view: canvas.dataset.view };
  });
  return { ...shown, rgba: new Uint8Array(Buffer.from(shown.rgba, 'base64')) };
}

async function waitForDrawn(action) {
  const before = await page.$eval('#preview', (e) => Number(e.dataset.drawn || 0));
  await action();
  // A drag or key may queue more drawings: wait until the last is on the canvas.
  await page.waitForFunction((n) => {
    const shown = document.getElementById('preview').dataset;
    return Number(shown.drawn || 0) > n && !shown.drawing;
  }, { timeout: 20000 }, before);
}

const tableText = '1 5\n5 1\n2 0\n3 200\n';

const selectedRow = () => page.$eval('#table-body tr.selected', (tr) => Number(tr.dataset.code)).catch(() => -1);
const rowValue = (code) => page.$eval(`#table-body tr:nth-child(${code + 1}) input`, (e) => e.value);
const focused = () => page.evaluate(() => {
  const e = document.activeElement;
  const row = e.closest('tr[data-code]');
  if (row) return `row ${row.dataset.code}`;
  return e.id || `${e.name}=${e.value}`;
});

async function withCtrl(key) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
}

test('before any level "Swap tiles!" cannot be pressed, and says what it waits for', async () => {
  assert.equal(await page.$eval('#swap', (e) => e.disabled), true);
  assert.equal(await page.$eval('#swap-hint', (e) => e.textContent), 'Open a source level first.');
  assert.deepEqual(await page.$$eval('#undo, #redo', (b) => b.map((e) => [e.textContent, e.disabled])), [['Undo', true], ['Redo', true]]);
});

test('Tab goes through the page as it reads: files, the swap, the tilesets, the table as one stop, the preview', async () => {
  await upload('#source-file', level('hockey.lvl'));
  await upload('#target-file', level('tactical2.lvl'));
  assert.equal(await page.$eval('#swap', (e) => e.disabled), false);
  await page.evaluate(() => { document.activeElement.blur(); window.scrollTo(0, 0); });
  await page.mouse.click(2, 2);
  const stops = [];
  for (let i = 0; i < 24; i++) {
    await page.keyboard.press('Tab');
    stops.push(await focused());
  }
  assert.deepEqual(stops, [
    'guide', 'source-file', 'target-file', 'forget-target',
    'rotate-right', 'rotate-left', 'mirror-top-bottom', 'mirror-left-right', 'remap-turned', 'swap', 'edit-map',
    'source-tileset', 'target-tileset',
    'match', 'reset', 'table-file', 'save-table', 'used-only', 'find-code', 'row 0',
    'preview=source', 'zoom-out', 'zoom', 'zoom-in',
  ]);
  await act(() => page.click('#forget-target'));
});

test('the tileset pictures by keyboard, and Ctrl+Z and Ctrl+Y for the table\'s steps, named as the window names them', async () => {
  // Arrows move over the source tileset, Enter selects the tile's row and leaves the focus on the picture.
  await page.focus('#source-tileset');
  for (const key of ['ArrowRight', 'ArrowRight', 'ArrowDown']) await page.keyboard.press(key);
  assert.equal(await page.$eval('#source-hover', (e) => e.textContent), 'code 22');
  await page.keyboard.press('Enter');
  assert.equal(await selectedRow(), 22);
  assert.equal(await focused(), 'source-tileset');
  // On the target tileset the cursor starts on the row's target; Space makes the tile the target.
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'target-tileset');
  await page.keyboard.press('ArrowUp');
  assert.deepEqual(await act(() => page.keyboard.press(' ')), { text: 'Code 22 now translates to 3', error: false });
  assert.equal(await rowValue(22), '3');
  assert.equal(await page.$eval('#undo', (e) => e.textContent), 'Undo Code 22 \u2192 3');

  assert.deepEqual(await act(() => withCtrl('z')), { text: 'Undid Code 22 \u2192 3', error: false });
  assert.equal(await rowValue(22), '22');
  assert.deepEqual(await page.$$eval('#undo, #redo', (b) => b.map((e) => [e.textContent, e.disabled])),
    [['Undo', true], ['Redo Code 22 \u2192 3', false]]);
  assert.deepEqual(await act(() => withCtrl('y')), { text: 'Redid Code 22 \u2192 3', error: false });
  assert.equal(await rowValue(22), '3');

  // In a row's box, a target typed and not yet stored is what Ctrl+Z takes back first.
  const input = await page.$('#table-body tr:nth-child(23) input');
  await input.evaluate((e) => { e.focus(); e.select(); });
  await input.type('77');
  const done = await page.evaluate(() => document.body.dataset.done);
  await withCtrl('z');
  assert.equal(await rowValue(22), '3');
  assert.equal(await page.evaluate(() => document.body.dataset.done), done);
  assert.deepEqual(await act(() => withCtrl('z')), { text: 'Undid Code 22 \u2192 3', error: false });
  assert.equal(await rowValue(22), '22');
  await act(() => page.click('#reset'));
});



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
  await act(() => page.click('#reset'));
  await upload('#source-file', level('flagging48b.lvl'));
  await page.click('input[name=preview][value=source]');
  await waitForDrawn(() => page.select('#zoom', '4'));
  await page.focus('#preview');
  await waitForDrawn(() => page.keyboard.press('ArrowRight'));
  await waitForDrawn(() => page.keyboard.press('ArrowDown'));
  // The preview spans the page below the table: brought into sight to be dragged.
  await page.$eval('#preview', (e) => e.scrollIntoView({ block: 'center' }));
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

test('an empty file is refused as the target, in the page and by karvell-cli, and the target stays', async () => {
  fs.writeFileSync(tmp.file('empty.lvl'), '');
  await upload('#source-file', level('hockey.lvl'));
  await upload('#target-file', level('tactical2.lvl'));
  assert.deepEqual(await upload('#target-file', tmp.file('empty.lvl')),
    { text: 'Cannot read a tileset from "empty.lvl": the file is empty', error: true });
  assert.equal(await page.$eval('#target-name', (e) => e.textContent), 'tactical2.lvl');
  const said = await act(() => page.click('#swap'));
  assert.equal(said.error, false);
  assert.doesNotMatch(said.text, /metadata left out/);
  cli('swap', level('hockey.lvl'), '-o', tmp.file('kept.lvl'), '--tileset', level('tactical2.lvl'));
  assert.deepEqual(await downloaded(downloads, 'hockey.lvl'), fs.readFileSync(tmp.file('kept.lvl')));
  for (const strict of [[], ['--strict']]) {
    const run = spawnSync(cliPath, ['swap', level('hockey.lvl'), '-o', tmp.file('never.lvl'), '--tileset', tmp.file('empty.lvl'), ...strict], { encoding: 'utf8' });
    assert.equal(run.status, 1, strict.join(''));
    assert.equal(run.stderr, `karvell-cli: Cannot read a tileset from "${tmp.file('empty.lvl')}": the file is empty\n`);
    assert.equal(fs.existsSync(tmp.file('never.lvl')), false);
  }
  await act(() => page.click('#forget-target'));
});

test('several levels, two of them odd: each level\'s warnings below the status line and in a text file in the zip, as karvell-cli prints them', async () => {
  const dir = tmp.file('odd');
  fs.mkdirSync(dir);
  fs.writeFileSync(`${dir}/cut.lvl`, fs.readFileSync(level('hockey.lvl')).subarray(0, 30000));
  fs.writeFileSync(`${dir}/notes.lvl`, 'This is a note, not a level.\n');
  fs.copyFileSync(level('bbase.lvl'), `${dir}/bbase.lvl`);
  const names = ['cut.lvl', 'notes.lvl', 'bbase.lvl'];
  const said = await upload('#source-file', ...names.map((name) => `${dir}/${name}`));
  assert.match(said.text, /^Swapped 3 levels in [\d.]+ s into karvell-swapped\.zip: 4 warnings for 2 levels, listed below and in karvell-swapped\.txt in the zip$/);
  assert.equal(said.error, false);
  assert.equal(await page.$eval('#status', (e) => e.classList.contains('warning')), true);

  // One level at a time, so that karvell-cli prints them in the order the page swaps them.
  const run = spawnSync(cliPath, ['swap', ...names, '--out-dir', 'out', '--jobs', '1'], { cwd: dir, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const printed = run.stderr.split('\n').filter((line) => line.startsWith('karvell-cli: warning: '))
    .map((line) => line.replace(/^karvell-cli: /, '').replace(/: out\//, ': '));
  // The note's last byte makes no record: a warning of its own.
  assert.equal(printed.length, 4);
  assert.deepEqual(await page.$$eval('#status-list li', (items) => items.map((e) => e.textContent)), printed);

  const zip = tmp.file('odd.zip');
  fs.writeFileSync(zip, await downloaded(downloads, 'karvell-swapped.zip'));
  execFileSync('python3', ['-c', 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])', zip, tmp.file('odd-unzipped')]);
  assert.deepEqual(fs.readFileSync(tmp.file('odd-unzipped/karvell-swapped.txt'), 'utf8').split('\n'), [...printed, said.text.replace(/ into karvell-swapped\.zip.*/, ''), '']);
  for (const name of names) assert.deepEqual(fs.readFileSync(tmp.file(`odd-unzipped/${name}`)), fs.readFileSync(`${dir}/out/${name}`), name);
});

test('levels dropped on the two zones open as the file boxes open them, several at once swapped into one zip; a drop elsewhere leaves the page', async () => {
  await page.evaluate(() => { window.scrollTo(0, 0); window.karvellSamePage = true; });
  const middle = async (selector) => {
    const box = await (await page.$(selector)).boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  };
  // A drag of files from the desktop, as the browser hands it to the page.
  const drag = async (selector, files) => {
    const at = await middle(selector);
    const data = { items: [], files, dragOperationsMask: 1 };
    await page.mouse.dragEnter(at, data);
    await page.mouse.dragOver(at, data);
    return { at, data };
  };
  const drop = (zone, ...files) => act(async () => {
    const { at, data } = await drag(zone, files);
    assert.equal(await page.$eval(zone, (e) => e.classList.contains('over')), true, `${zone} shows the drag over it`);
    await page.mouse.drop(at, data);
  });

  // Elsewhere on the page a drop is no command, and the browser does not open the file in the page's place.
  const done = await page.evaluate(() => document.body.dataset.done);
  const { at, data } = await drag('header h1', [level('hockey.lvl')]);
  await page.mouse.drop(at, data);

  assert.deepEqual(await drop('#source-drop', level('hockey.lvl')), { text: 'Loaded the tileset of hockey.lvl into both tilesets', error: false });
  assert.equal(await page.evaluate(() => document.body.dataset.done), String(Number(done) + 1));
  assert.deepEqual(await drop('#target-drop', level('tactical2.lvl')), { text: 'Loaded the target tileset from tactical2.lvl', error: false });
  assert.deepEqual(await page.$$eval('#source-drop, #target-drop', (zones) => zones.map((e) => e.classList.contains('over'))), [false, false]);
  assert.deepEqual(await page.$$eval('#source-name, #target-name', (names) => names.map((e) => e.textContent)), ['hockey.lvl', 'tactical2.lvl']);

  const names = ['duelpub.lvl', 'bbase.lvl'];
  const said = await drop('#source-drop', ...names.map(level));
  assert.match(said.text, /^Swapped 2 levels in [\d.]+ s into karvell-swapped\.zip$/);
  const zip = tmp.file('dropped.zip');
  fs.writeFileSync(zip, await downloaded(downloads, 'karvell-swapped.zip'));
  execFileSync('python3', ['-c', 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])', zip, tmp.file('dropped')]);
  cli('swap', ...names.map(level), '--out-dir', tmp.file('dropped-cli'), '--tileset', level('tactical2.lvl'));
  for (const name of names) assert.deepEqual(fs.readFileSync(tmp.file(`dropped/${name}`)), fs.readFileSync(tmp.file(`dropped-cli/${name}`)), name);

  assert.equal(await page.evaluate(() => window.karvellSamePage), true);
  assert.equal(page.url(), server.origin + '/');
  await act(() => page.click('#forget-target'));
});

test('remap turned tiles: said as it is ticked, in the window\'s words, and swapped as karvell-cli swap --remap-tiles', async () => {
  await upload('#source-file', level('miniduel.lvl'));
  assert.deepEqual(await act(() => page.click('#rotate-right')), { text: 'Turn right', error: false });
  assert.deepEqual(await act(() => page.click('#remap-turned')), { text: 'Turn right \u00B7 Remap turned tiles', error: false });
  assert.equal(await page.$eval('#orientation', (e) => e.textContent), 'Turn right \u00B7 Remap turned tiles');
  const said = await act(() => page.click('#swap'));
  assert.match(said.text, /^Swapped [\d,]+ tiles into miniduel\.lvl \(turned right, remapped [\d,]+ codes to their turned pictures/);
  cli('swap', level('miniduel.lvl'), '-o', tmp.file('remapped.lvl'), '--rotate', 'right', '--remap-tiles');
  assert.deepEqual(await downloaded(downloads, 'miniduel.lvl'), fs.readFileSync(tmp.file('remapped.lvl')));
  await act(() => page.click('#remap-turned'));
  assert.deepEqual(await act(() => page.click('#rotate-right')), { text: 'No turn or mirror', error: false });
});

// Found with the find box or chosen on the source tileset, at three window sizes.
test('a found or chosen row is shown whole, below the table\'s heading and above the status bar', async () => {
  await upload('#source-file', level('hockey.lvl'));
  const where = (code) => page.evaluate((c) => {
    const box = (e) => e.getBoundingClientRect();
    const row = box(document.querySelector(`#table-body tr[data-code="${c}"]`));
    return { top: row.top, bottom: row.bottom, heading: box(document.querySelector('#table thead')).bottom,
      status: box(document.getElementById('footer')).top };
  }, code);
  for (const [width, height] of [[1280, 900], [1920, 1080], [1024, 700]]) {
    await page.setViewport({ width, height });
    // The space a revealed row keeps clear of the status bar follows the bar's height, which the new width may change.
    await page.waitForFunction(() => getComputedStyle(document.documentElement).getPropertyValue('--footer').trim() ===
      `${Math.ceil(document.getElementById('footer').getBoundingClientRect().height)}px`);
    for (const [code, choose] of [[200, 'find'], [3, 'find'], [150, 'tileset'], [250, 'find']]) {
      // Only the codes hockey.lvl uses shown: a row asked for by its code is shown all the same.
      await page.evaluate(() => {
        window.scrollTo(0, 0);
        document.getElementById('table-scroll').scrollTop = 0;
        if (!document.getElementById('used-only').checked) document.getElementById('used-only').click();
      });
      if (choose === 'find') {
        await page.$eval('#find-code', (e) => { e.value = ''; });
        await page.type('#find-code', String(code));
        await page.keyboard.press('Enter');
      } else {
        // Up and left to code 1 first; then a row down is 19 codes on.
        await page.focus('#source-tileset');
        const keys = [['ArrowUp', 9], ['ArrowLeft', 18], ['ArrowDown', Math.floor((code - 1) / 19)], ['ArrowRight', (code - 1) % 19]];
        for (const [key, n] of keys) for (let i = 0; i < n; i++) await page.keyboard.press(key);
        await page.keyboard.press('Enter');
      }
      await page.waitForFunction((c) => document.querySelector(`#table-body tr[data-code="${c}"]`).classList.contains('selected'), {}, code);
      assert.equal(await selectedRow(), code, `${width} x ${height}, code ${code}`);
      const at = await where(code);
      assert.ok(at.top >= at.heading - 0.5, `${width} x ${height}, code ${code}: row at ${at.top}, heading ends at ${at.heading}`);
      assert.ok(at.bottom <= at.status + 0.5, `${width} x ${height}, code ${code}: row ends at ${at.bottom}, status bar at ${at.status}`);
    }
  }
  await page.setViewport({ width: 1400, height: 1000 });
});

test('the preview draws one canvas pixel to a screen pixel, fills its row, and shows the whole map at 1/16', async () => {
  for (const dpr of [1, 2]) {
    // A screen of another pixel ratio; the next drawing sizes the canvas for it.
    await page.setViewport({ width: 1280, height: 900, deviceScaleFactor: dpr });
    await page.waitForFunction((ratio) => window.devicePixelRatio === ratio, {}, dpr);
    for (const zoom of ['4', '1']) {
      await waitForDrawn(() => page.select('#zoom', zoom));
      const shown = await page.$eval('#preview', (c) => {
        const r = c.getBoundingClientRect();
        return { width: c.width, height: c.height, shownWidth: r.width * devicePixelRatio, shownHeight: r.height * devicePixelRatio,
          row: c.parentElement.clientWidth * devicePixelRatio, view: c.dataset.view };
      });
      const label = `${dpr}x at 1/${16 / Number(zoom)}`;
      assert.ok(Math.abs(shown.width - shown.shownWidth) < 0.01 && Math.abs(shown.height - shown.shownHeight) < 0.01,
        `${label}: ${shown.width} x ${shown.height} canvas pixels shown on ${shown.shownWidth} x ${shown.shownHeight} screen pixels`);
      if (zoom === '1') assert.equal(shown.view, 'source,0,0,1024,1024,1', label);
      else assert.ok(shown.row - shown.width < Number(zoom), `${label}: ${shown.width} of ${shown.row} pixels`);
    }
    // What the screen shows is the canvas itself, pixel for pixel, and karvell-cli render's picture.
    await waitForDrawn(() => page.select('#zoom', '8'));
    const drawn = await canvasPixels();
    const [, x, y, w, h] = drawn.view.split(',');
    cli('render', level('hockey.lvl'), '-o', tmp.file('half.png'), '--scale', '1/2', '--area', [x, y, w, h].join(','));
    assert.equal(comparePixels(drawn, decodePng(fs.readFileSync(tmp.file('half.png')))), '', `${dpr}x`);
    await page.$eval('#preview', (e) => e.scrollIntoView({ block: 'start' }));
    const screen = decodePng(await (await page.$('#preview')).screenshot({ clip: { x: 0, y: 0, width: 200 / dpr, height: 120 / dpr } }));
    const corner = { width: 200, height: 120, rgba: new Uint8Array(200 * 120 * 4) };
    for (let row = 0; row < 120; row++) corner.rgba.set(drawn.rgba.slice(row * drawn.width * 4, (row * drawn.width + 200) * 4), row * 200 * 4);
    assert.equal(comparePixels(screen, corner), '', `${dpr}x on the screen`);
  }
  await page.setViewport({ width: 1400, height: 1000, deviceScaleFactor: 1 });
  await waitForDrawn(() => page.select('#zoom', '1'));
});

// Put before the page's scripts: while `karvellHold.on`, what the page asks of
// the core waits here rather than reaching the worker, so that a test can give
// a second command while the first is certainly still running.
function holdCoreCalls() {
  const post = Worker.prototype.postMessage;
  const held = [];
  window.karvellHold = {
    on: false,
    get waiting() { return held.length; },
    release() {
      this.on = false;
      for (const [worker, args] of held.splice(0)) post.apply(worker, args);
    },
  };
  Worker.prototype.postMessage = function (...args) {
    if (window.karvellHold.on && args[0] && 'method' in args[0]) held.push([this, args]);
    else post.apply(this, args);
  };
}

test('while a command runs, another one is turned away in the status line and never runs', async () => {
  const { page: busy, errors } = await openPage(chromium.browser, server.origin, downloads, holdCoreCalls);
  try {
    const done = () => busy.evaluate(() => Number(document.body.dataset.done || 0));
    const before = await done();
    await busy.evaluate(() => { window.karvellHold.on = true; });
    await (await busy.$('#source-file')).uploadFile(level('hockey.lvl'));
    await busy.waitForFunction(() => document.body.classList.contains('busy') && window.karvellHold.waiting > 0);

    for (const other of [() => busy.$('#target-file').then((input) => input.uploadFile(level('tactical2.lvl'))), () => busy.click('#reset')]) {
      await busy.evaluate(() => { document.getElementById('status').textContent = ''; });
      await other();
      await busy.waitForFunction(() => document.getElementById('status').textContent !== '');
      assert.equal(await busy.$eval('#status', (e) => e.textContent), 'Still working on the last command\u2026');
    }
    await busy.evaluate(() => window.karvellHold.release());
    await busy.waitForFunction((n) => Number(document.body.dataset.done || 0) > n, {}, before);
    assert.equal(await done(), before + 1);
    assert.equal(await busy.$eval('#status', (e) => e.textContent), 'Loaded the tileset of hockey.lvl into both tilesets');
    assert.equal(await busy.$eval('#target-name', (e) => e.textContent), 'The source level\'s own tileset');
    assert.equal(await busy.evaluate(() => document.body.classList.contains('busy')), false);
    assert.deepEqual(errors, []);
  } finally {
    await busy.close();
  }
});

// Put before the page's scripts, in place of the browser's launch queue, which
// only a launch of the installed app fills: the test hands the page's
// consumer what such a launch hands it.
function standInLaunchQueue() {
  Object.defineProperty(window, 'launchQueue', {
    configurable: true,
    value: { setConsumer(consumer) { window.karvellLaunch = consumer; } },
  });
}

test('"open with" the installed app: the level it is given becomes the source level; a launch without files does nothing', async () => {
  const { page: app, errors } = await openPage(chromium.browser, server.origin, downloads, standInLaunchQueue);
  try {
    await app.waitForFunction(() => typeof window.karvellLaunch === 'function');
    const before = await app.evaluate(() => Number(document.body.dataset.done || 0));
    // The files as a launch gives them: handles to files, here in the page's own storage.
    await app.evaluate(async (name, base64) => {
      const folder = await navigator.storage.getDirectory();
      const handle = await folder.getFileHandle(name, { create: true });
      const writable = await handle.createWritable();
      await writable.write(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
      await writable.close();
      await window.karvellLaunch({ files: [] });
      window.karvellLaunch({ files: [handle] });
    }, 'hockey.lvl', fs.readFileSync(level('hockey.lvl')).toString('base64'));
    await app.waitForFunction((n) => Number(document.body.dataset.done || 0) > n, { timeout: 20000 }, before);
    assert.equal(await app.evaluate(() => Number(document.body.dataset.done)), before + 1);
    assert.equal(await app.$eval('#status', (e) => e.textContent), 'Loaded the tileset of hockey.lvl into both tilesets');
    assert.equal(await app.$eval('#source-name', (e) => e.textContent), 'hockey.lvl');

    const swapped = await app.evaluate(() => Number(document.body.dataset.done));
    await app.click('#swap');
    await app.waitForFunction((n) => Number(document.body.dataset.done || 0) > n, { timeout: 20000 }, swapped);
    cli('swap', level('hockey.lvl'), '-o', tmp.file('launched.lvl'));
    assert.deepEqual(await downloaded(downloads, 'hockey.lvl'), fs.readFileSync(tmp.file('launched.lvl')));
    assert.deepEqual(errors, []);
  } finally {
    await app.close();
  }
});

test('the guide is beside the page, and its link goes to the part about the page', async () => {
  assert.equal(await page.$eval('#guide', (a) => a.getAttribute('href')), 'guide.html#in-the-browser');
  const guide = fs.readFileSync(`${dist}/guide.html`, 'utf8');
  assert.match(guide, /<h2 id="in-the-browser">In the browser<\/h2>/);
  for (const [, picture] of guide.matchAll(/<img alt="[^"]*" src="([^"]+)"/g)) assert.ok(fs.existsSync(`${dist}/${picture}`), picture);
});

test('nothing but the page\'s own server was asked for anything, and no script failed', () => {
  const elsewhere = requests.filter((url) => !url.startsWith(server.origin + '/') && !/^(data|blob):/.test(url));
  assert.deepEqual(elsewhere, []);
  assert.deepEqual(pageErrors, []);
});
