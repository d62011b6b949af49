// Flying the map and the Problems list on the page: the arena settings
// chosen as a browser hands them over (names without folders, or a dropped
// folder's), a Warbird flown with the keys held for ticks of a clock the test
// holds, its track byte for byte karvell-cli fly's for the same keys, Esc
// putting the view back with the map and its history as they were; the
// Problems list naming what an edit broke and going to its place.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { cli, downloaded, launch, level, loadCore, openPage, readLevel, scratch, serve } from './support.mjs';

const settingsDir = path.join(path.dirname(level('hockey.lvl')), '..', 'settings');
// arena.conf and what it includes, each under its own name or under its folder.
const settingsPaths = () => [path.join(settingsDir, 'arena.conf'),
  ...fs.readdirSync(path.join(settingsDir, 'svs')).sort().map((name) => path.join(settingsDir, 'svs', name))];
const flat = () => settingsPaths().map((file) => ({ name: path.basename(file), bytes: new Uint8Array(fs.readFileSync(file)) }));
const inFolders = () => settingsPaths().map((file) => ({
  name: 'settings/' + path.relative(settingsDir, file).split(path.sep).join('/'), bytes: new Uint8Array(fs.readFileSync(file)),
}));
const missingIncludes = ['arena.conf, line 41: cannot open arena settings "flags.conf": No such file or directory',
  'arena.conf, line 43: cannot open arena settings "balls.conf": No such file or directory'];

let tmp, core;
before(async () => {
  tmp = scratch();
  core = await loadCore();
});
after(() => tmp.remove());

describe('arena settings through the core', () => {
  test('a settings file and its includes, chosen without their folders or dropped as one, read as karvell-cli reads them', () => {
    // A dropped folder's files are named as they lie in it.
    const inFolder = missingIncludes.map((w) => w.replace('arena.conf', 'settings/arena.conf').replace('"', '"settings/'));
    for (const [name, files, warnings] of [['flat', flat(), missingIncludes], ['folders', inFolders(), inFolder],
      ['the includes first', flat().reverse(), missingIncludes]]) {
      const session = new core.KarvellSession();
      const read = session.openArenaSettings(files);
      assert.equal(read.ok, true, read.text);
      assert.equal(read.text, 'Flights and the check use the settings of arena.conf and the 12 files it includes; 2 warnings: ' +
        warnings.join('; '), name);
      assert.deepEqual(session.arena(), { name: 'arena.conf', warnings }, name);
    }
    // Nothing chosen changes nothing.
    const session = new core.KarvellSession();
    assert.equal(session.openArenaSettings([]).ok, false);
    assert.equal(session.arena().name, '');
  });
});

describe('flying the map and its problems on the page', () => {
  let server, chromium, page, downloads;

  before(async () => {
    downloads = tmp.file('downloads');
    fs.mkdirSync(downloads);
    server = await serve();
    chromium = await launch(downloads);
    ({ page } = await openPage(chromium.browser, server.origin, downloads));
    // The flight's frames come at requestAnimationFrame, its ticks from this clock: a frame
    // takes up to 10 ticks of those the test hands out, so the same keys fly the same ticks.
    await page.evaluate(() => {
      window.flightTime = 0;
      window.flightTicks = 0;
      window.karvellFlightClock = () => {
        const ticks = Math.min(10, window.flightTicks);
        window.flightTicks -= ticks;
        window.flightTime += ticks * 10;
        return window.flightTime;
      };
    });
  });

  after(async () => {
    if (chromium) await chromium.close();
    if (server) await server.close();
  });

  async function act(action) {
    const before = await page.evaluate(() => Number(document.body.dataset.done || 0));
    await action();
    await page.waitForFunction((n) => Number(document.body.dataset.done || 0) > n, { timeout: 20000 }, before);
  }
  const settled = () => page.evaluate(() => window.karvellEditorSettled());
  const status = () => page.$eval('#status', (e) => e.textContent);
  const view = () => page.$eval('#map', (e) => e.dataset.view.split(',').map(Number));
  const editor = () => page.evaluate(() => core('editor')); // eslint-disable-line no-undef
  async function pixelOf(x, y) {
    const [[left, top, , , p], box] = await Promise.all([view(), page.$eval('#map', (e) => e.getBoundingClientRect().toJSON())]);
    return { x: box.left + (x - left) * p + p / 2, y: box.top + (y - top) * p + p / 2 };
  }
  // Puts the view's top-left at a cell, as the wheel or the overview would.
  async function viewAt(left, top) {
    await page.evaluate((l, t) => { ev.left = l; ev.top = t; return drawEditor(); }, left, top); // eslint-disable-line no-undef
    await settled();
  }
  async function chooseSettings(files) {
    await act(async () => {
      const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#map-arena-settings')]);
      await chooser.accept(files);
    });
  }
  // Holds a key until the core holds it (or lets it go), then hands out `ticks` and waits until they are flown.
  async function keys(held) {
    await page.waitForFunction((want) => document.getElementById('map').dataset.flightKeys === want, {}, held);
  }
  async function fly(ticks) {
    const from = await page.$eval('#map', (e) => Number(e.dataset.flightTick || 0));
    await page.evaluate((n) => { window.flightTicks += n; }, ticks);
    await page.waitForFunction((n) => Number(document.getElementById('map').dataset.flightTick) === n, { timeout: 30000 }, from + ticks);
  }
  async function saveMap() {
    await act(() => page.click('#map-save'));
    return downloaded(downloads, 'hockey.lvl');
  }

  test('a Warbird flown from the centre into the goal area is warped by the region given an auto-warp; its track is karvell-cli fly\'s; Esc puts the view back', async () => {
    await act(async () => (await page.$('#source-file')).uploadFile(level('hockey.lvl')));
    await act(() => page.click('#edit-map'));
    await settled();
    await chooseSettings(settingsPaths());
    assert.equal(await status(), 'Flights and the check use the settings of arena.conf and the 12 files it includes; 2 warnings: ' +
      missingIncludes.join('; '));
    // The left goal warps a ship that enters it; the map saved with it, for karvell-cli fly.
    await page.evaluate(async () => {
      const goal = (await core('regions')).find((r) => r.name === 'freq0goal'); // eslint-disable-line no-undef
      await core('chooseRegion', goal.key); // eslint-disable-line no-undef
      const read = await core('regionProperties'); // eslint-disable-line no-undef
      const flags = Object.fromEntries(read.flags.map((f) => [f.chunk, f.on]));
      return core('setRegionProperties', { name: read.name, flags, autoWarp: { x: 600, y: 470, arena: '' }, colour: null }); // eslint-disable-line no-undef
    });
    await settled();
    const saved = await saveMap();
    fs.writeFileSync(tmp.file('hockey.lvl'), saved);
    const before = await editor();

    await viewAt(500, 500);
    const shown = await view();
    const centre = await pixelOf(512, 512);
    await page.mouse.move(centre.x, centre.y);
    await act(() => page.click('#map-fly'));
    assert.match(await status(), /^Flying a Warbird from \(8200, 8200\) with the settings of arena\.conf: /);
    const flying = await editor();
    assert.equal(flying.flying, true);
    assert.equal(flying.commands['map.fly'].caption, 'End the flight');
    for (const id of ['map.undo', 'map.save', 'map.paste', 'region.new'])
      assert.equal(await page.$eval(`#${id.replace('.', '-').replace(/[A-Z]/g, (c) => '-' + c.toLowerCase())}`, (e) => e.disabled), true, id);
    assert.equal(await page.$eval('#tools button[data-tool=stamp]', (e) => e.disabled), true);

    // A quarter turn to the left, then straight on down the rink.
    await page.keyboard.down('ArrowLeft');
    await keys('Left');
    await fly(50);
    await page.keyboard.up('ArrowLeft');
    await page.keyboard.down('ArrowUp');
    await keys('Up');
    await fly(1200);
    await page.keyboard.up('ArrowUp');
    await keys('');
    await fly(100);
    assert.match(await page.$eval('#map-pointer', (e) => e.textContent), /^Warbird · x \d+, y \d+ · /);
    // The view follows the ship.
    assert.notDeepEqual(await view(), shown);

    const flown = JSON.parse(await page.evaluate(() => core('flightJson'))); // eslint-disable-line no-undef
    const warps = flown.events.filter((e) => e.kind === 'warp');
    assert.deepEqual(warps.map((e) => [e.region, e.x, e.y]), [['freq0goal', 9608, 7528]]);
    fs.writeFileSync(tmp.file('keys.txt'), '50 left\n1200 up\n100\n');
    const scripted = cli('fly', tmp.file('hockey.lvl'), '--ship', '1', '--at', '8200,8200', '--heading', '0',
      '--settings', path.join(settingsDir, 'arena.conf'), '--keys', tmp.file('keys.txt'), '--json');
    assert.equal(await page.evaluate(() => core('flightJson')), scripted.stdout); // eslint-disable-line no-undef

    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.getElementById('status').textContent === 'The flight ended: the view is back where it was');
    await settled();
    assert.deepEqual(await view(), shown);
    const after = await editor();
    assert.equal(after.flying, false);
    for (const key of ['undoCaption', 'redoCaption', 'unsavedEdits', 'modified', 'changes']) assert.deepEqual(after[key], before[key], key);
    assert.equal(await page.$eval('#tools button[data-tool=stamp]', (e) => e.disabled), false);
    // What Save writes is what it wrote before the flight.
    assert.deepEqual(await saveMap(), saved);
  });

  test('the Problems list names a spawn made solid and a pocket walled off, and Enter or a double-click goes to its place', async () => {
    fs.writeFileSync(tmp.file('spawn.conf'), '[Spawn]\nTeam0-X=420\nTeam0-Y=512\n');
    const checked = () => page.$eval('#problem-list', (e) => Number(e.dataset.checked || 0));
    let done = await checked();
    await chooseSettings([tmp.file('spawn.conf')]);
    await page.waitForFunction((n) => Number(document.getElementById('problem-list').dataset.checked || 0) > n, { timeout: 30000 }, done);
    assert.match(await page.$eval('#problems-summary', (e) => e.textContent), /^\d+ problems, checked with the settings of spawn\.conf$/);
    const rows = () => page.$$eval('#problem-list tbody tr', (trs) => trs.map((tr) => tr.title));
    assert.equal((await rows()).includes('spawn-in-wall at (420, 512)'), false);

    // The spawn painted solid with the brush (code 1, the palette's second tile); a pocket
    // walled off: a block of wall, its inside selected and deleted.
    await page.keyboard.press('b');
    await page.evaluate(() => core('setPaintCode', 1)); // eslint-disable-line no-undef
    await viewAt(410, 500);
    let at = await pixelOf(420, 512);
    await page.mouse.click(at.x, at.y);
    await settled();
    await viewAt(436, 466);
    await page.keyboard.press('p');
    const drag = async (from, to) => {
      const [a, b] = [await pixelOf(...from), await pixelOf(...to)];
      await page.mouse.move(a.x, a.y);
      await page.mouse.down();
      await page.mouse.move(b.x, b.y);
      await page.mouse.up();
      await settled();
    };
    await drag([440, 470], [451, 481]);
    await page.keyboard.press('r');
    await drag([442, 472], [449, 479]);
    done = await checked();
    await page.keyboard.press('Delete');
    await settled();
    const pocketTitle = 'unreachable-area at (442, 472), 8 x 8 cells';
    await page.waitForFunction((n, title) => Number(document.getElementById('problem-list').dataset.checked || 0) > n &&
      [...document.querySelectorAll('#problem-list tbody tr')].some((tr) => tr.title === title), { timeout: 30000 }, done, pocketTitle);
    const listed = await rows();
    assert.ok(listed.includes('spawn-in-wall at (420, 512)'), listed.join('\n'));
    const pocket = listed.indexOf(pocketTitle);
    assert.equal(await page.$eval(`#problem-list tbody tr:nth-child(${pocket + 1})`, (tr) => tr.textContent),
      'An open area of 64 cells from (442, 472) to (449, 479) that no ship can reach from the spawn places');
    const undo = (await editor()).undoCaption;

    // Enter on its row centres the view on the pocket, and frames it there.
    await viewAt(700, 700);
    await page.focus(`#problem-list tbody tr:nth-child(${pocket + 1})`);
    await page.keyboard.press('Enter');
    await settled();
    let [left, top, w, h] = await view();
    assert.deepEqual([left + Math.floor(w / 2), top + Math.floor(h / 2)], [446, 476]);
    assert.equal((await page.evaluate(() => core('problems'))).chosen, pocket); // eslint-disable-line no-undef
    assert.equal(await status(), 'An open area of 64 cells from (442, 472) to (449, 479) that no ship can reach from the spawn places');
    // A double-click on the spawn's row goes there.
    const spawn = listed.indexOf('spawn-in-wall at (420, 512)');
    at = await page.$eval(`#problem-list tbody tr:nth-child(${spawn + 1})`, (tr) => {
      tr.scrollIntoView({ block: 'nearest' });
      const r = tr.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await page.mouse.click(at.x, at.y, { clickCount: 2 });
    await settled();
    [left, top, w, h] = await view();
    assert.deepEqual([left + Math.floor(w / 2), top + Math.floor(h / 2)], [420, 512]);
    // The check read the map and wrote nothing: no step of its own.
    assert.equal((await editor()).undoCaption, undo);
  });
});
