// The map editor of the page: the core's editor under Node and the page's
// editor view in headless Chromium save what the desktop editor's Save writes
// for the same commands (karvell-edit-replay replays them natively), and the
// view draws what karvell-cli render draws of the saved level.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, test } from 'node:test';

import {
  cli, comparePixels, decodePng, downloaded, editSession, launch, level, loadCore, openPage, readLevel,
  regionSession, replayedNatively, scratch, serve, wallSession,
} from './support.mjs';

let core, tmp;
before(async () => {
  core = await loadCore();
  tmp = scratch();
});
after(() => tmp.remove());

// The commands of edit-session.json (or another list) through the core's bindings, as the page calls them.
function replayThroughCore(session, commands = editSession) {
  const held = { left: false, middle: false, right: false };
  let saved = null;
  for (const c of commands) {
    const button = c.button || 'left';
    switch (c.do) {
      case 'editMap': assert.equal(session.editMap().ok, true); break;
      case 'code': session.setPaintCode(c.code); break;
      case 'tool': assert.equal(session.setTool(c.tool), true); break;
      case 'press':
        held[button] = true;
        session.pressWithKeys(button, Boolean(c.alt), Boolean(c.shift), Boolean(c.ctrl), c.x, c.y);
        break;
      case 'move': session.move(held.left, held.middle, held.right, c.x, c.y); break;
      case 'release': held[button] = false; session.release(held.left, held.middle, held.right, c.x, c.y); break;
      case 'wallSet': session.setWallSet(c.set); break;
      case 'wallShape': session.setWallShape(c.shape); break;
      case 'wallSlot': assert.equal(session.setWallSlot(c.set, c.slot, c.code).ok, true); break;
      case 'walls.clear': assert.equal(session.runCommand(c.do, { set: c.set }).ok, true); break;
      case 'region.new': case 'region.rename': assert.equal(session.runCommand(c.do, { text: c.name }).ok, true); break;
      case 'chooseRegion': session.chooseRegion(session.regions().find((r) => r.name === c.name).key); break;
      case 'region.delete': assert.equal(session.runCommand(c.do, null).ok, true); break;
      case 'region.properties': {
        // As the dialog: the named boxes clicked, the auto-warp given.
        const read = session.regionProperties();
        const flags = Object.fromEntries(read.flags.map((f) => [f.chunk, c.flags.includes(f.chunk) ? !f.on : f.on]));
        const autoWarp = c.autoWarp ? { x: c.autoWarp[0], y: c.autoWarp[1], arena: '' } : read.autoWarp;
        assert.equal(session.setRegionProperties({ name: read.name, flags, autoWarp, colour: null }).ok, true);
        break;
      }
      case 'map.paste': session.runCommand(c.do, { x: c.x, y: c.y }); break;
      case 'map.save': saved = session.saveMap(); break;
      default:
        // The rest are the editor's commands, run by their ids as the page's buttons and keys run them.
        assert.ok(['map.copy', 'map.cut', 'map.delete', 'map.undo', 'map.redo'].includes(c.do), 'no such command: ' + c.do);
        session.runCommand(c.do, null);
    }
  }
  return saved;
}

// The 16 codes of each DCWT chunk of a level's metadata, read here apart
// from the core: the metadata's chunks are "DCWT", a 32-bit size, the data.
function dcwtChunks(bytes) {
  const data = Buffer.from(bytes);
  const sets = [];
  for (let at = data.indexOf('DCWT'); at >= 0; at = data.indexOf('DCWT', at + 4)) {
    if (data.readUInt32LE(at + 4) === 16) sets.push([...data.subarray(at + 8, at + 24)]);
  }
  return sets;
}

// Where karvell-cli render --regions outlines a level's regions over cells
// (x, y, w, h) at 1x: each pixel its line's colour, or null. A drawing of
// its own, apart from the editor's overlay.
function outlines(file, area) {
  const plain = rendered(file, area), lined = rendered(file, area, '1', '--regions');
  const at = [];
  for (let i = 0; i < plain.rgba.length; i += 4) {
    const same = plain.rgba[i] === lined.rgba[i] && plain.rgba[i + 1] === lined.rgba[i + 1] && plain.rgba[i + 2] === lined.rgba[i + 2];
    at.push(same ? null : [...lined.rgba.subarray(i, i + 3)]);
  }
  return { width: plain.width, height: plain.height, at };
}

// Where the overlay (straight R G B A, the view's size) draws a region's
// edge, it is the line karvell-cli render --regions draws, in its colour
// (within the rounding of the overlay's 230 of 255): the first pixel that
// is not, or ''. A cell's corner pixel may lie on two regions' lines, which
// the two drawings put one over the other each its own way.
function edgesAgainstOutlines(overlay, lines) {
  for (let i = 0; i < lines.at.length; i++) {
    const line = lines.at[i], px = overlay.rgba.subarray(i * 4, i * 4 + 4);
    const edge = px[3] === 230;
    const x = (i % lines.width) % 16, y = Math.floor(i / lines.width) % 16;
    const corner = (x === 0 || x === 15) && (y === 0 || y === 15);
    const near = line && (corner || line.every((c, k) => Math.abs(c - px[k]) <= 1));
    if (edge !== Boolean(line) || (line && !near))
      return `pixel ${i % lines.width},${Math.floor(i / lines.width)}: overlay ${[...px]}, outline ${line}`;
  }
  return '';
}

// The picture karvell-cli render draws of a level over cells (x, y, w, h) at 1x.
function rendered(file, [x, y, w, h], scale = '1', ...more) {
  const png = tmp.file('rendered.png');
  cli('render', file, '-o', png, '--scale', scale, '--area', [x, y, w, h].join(','), ...more);
  return decodePng(fs.readFileSync(png));
}

describe('the editor through the core', () => {
  test('an editing session saves the native editor\'s bytes, and the view at 1x is karvell-cli render of them', () => {
    const expected = replayedNatively('miniduel.lvl', tmp.file('native.lvl'));
    const session = new core.KarvellSession();
    assert.equal(session.openSource('miniduel.lvl', readLevel('miniduel.lvl')).ok, true);
    const saved = replayThroughCore(session);
    assert.equal(saved.ok, true, saved.text);
    assert.equal(saved.name, 'miniduel.lvl');
    assert.match(saved.text, /^Saved [0-9,]+ tiles to miniduel\.lvl /);
    assert.deepEqual(saved.bytes, expected);
    assert.equal(session.editor().unsavedEdits, false);

    fs.writeFileSync(tmp.file('saved.lvl'), saved.bytes);
    const area = [484, 490, 50, 44];
    const view = session.renderMap(...area, 16);
    assert.equal(comparePixels(view, rendered(tmp.file('saved.lvl'), area)), '');
  });

  test('the level\'s wall-tile sets as read, and a session with the wall brush saves the native editor\'s bytes', () => {
    const session = new core.KarvellSession();
    assert.equal(session.openSource('bugbat.lvl', readLevel('bugbat.lvl')).ok, true);
    assert.equal(session.editMap().ok, true);
    const walls = session.wallSets();
    assert.deepEqual(walls.sets.slice(0, 2), dcwtChunks(readLevel('bugbat.lvl')));
    assert.deepEqual(walls.sets.slice(2), Array(6).fill(Array(16).fill(0)));
    assert.deepEqual([...walls.layout].sort((a, b) => a - b), [...Array(16).keys()]);
    assert.equal(walls.slotNames.length, 16);

    const expected = replayedNatively('bugbat.lvl', tmp.file('native-walls.lvl'), 'wall-session.json');
    const replay = new core.KarvellSession();
    assert.equal(replay.openSource('bugbat.lvl', readLevel('bugbat.lvl')).ok, true);
    const saved = replayThroughCore(replay, wallSession);
    assert.equal(saved.ok, true, saved.text);
    assert.deepEqual(saved.bytes, expected);
    // The brush drew: the map is not the level as it was.
    assert.notDeepEqual(saved.bytes, new Uint8Array(readLevel('bugbat.lvl')));
    assert.equal(replay.editor().wallSet, 0);
    assert.equal(replay.editor().wallShape, 'freehand');
  });

  test('regions: drawn as the desktop overlays them, named under the pointer, and a session with the region tool and the panel\'s commands saves the native editor\'s bytes', () => {
    const session = new core.KarvellSession();
    assert.equal(session.openSource('hockey.lvl', readLevel('hockey.lvl')).ok, true);
    assert.equal(session.editMap().ok, true);
    const listed = session.regions();
    assert.deepEqual(listed.slice(0, 2).map((r) => [r.name, r.colour, r.tiles, r.shown]), [['freq0goal', '#dcebe9', 120, true], ['freq1goal', '#efbba8', 120, true]]);
    assert.equal(session.pointerLine(512, 512, 16), 'x 512, y 512 · code 0 · empty cell · regions: focircle, freq1area, droparea · 1x');
    const area = [480, 430, 60, 40];
    const fromCore = (picture) => {
      // Laid into a picture of the whole area, as the page puts it on its canvas.
      const whole = { width: area[2] * 16, height: area[3] * 16, rgba: new Uint8Array(area[2] * area[3] * 1024) };
      for (let y = 0; y < picture.height; y++)
        whole.rgba.set(picture.rgba.subarray(y * picture.width * 4, (y + 1) * picture.width * 4), ((picture.y + y) * whole.width + picture.x) * 4);
      return whole;
    };
    const lines = outlines(level('hockey.lvl'), area);
    assert.equal(edgesAgainstOutlines(fromCore(session.renderRegions(...area, 16)), lines), '');
    // Hidden, one by its box or all: nothing of it is drawn.
    const freq0box = listed[4];
    assert.equal(freq0box.name, 'freq0box');
    session.setRegionShown(freq0box.key, false);
    const without = fromCore(session.renderRegions(...area, 16));
    const hex = (rgb) => '#' + rgb.map((c) => c.toString(16).padStart(2, '0')).join('');
    const othersOnly = { ...lines, at: lines.at.map((line) => (line && hex(line) === freq0box.colour ? null : line)) };
    assert.notDeepEqual(othersOnly.at, lines.at);
    assert.equal(edgesAgainstOutlines(without, othersOnly), '');
    assert.equal(session.regions()[4].shown, false);
    session.setRegionShown(freq0box.key, true);
    session.setRegionsShown(false);
    assert.equal(session.renderRegions(...area, 16).width, 0);
    session.setRegionsShown(true);
    // Past every region, nothing to draw.
    assert.equal(session.renderRegions(0, 0, 64, 64, 16).width, 0);

    const expected = replayedNatively('hockey.lvl', tmp.file('native-regions.lvl'), 'region-session.json');
    const replay = new core.KarvellSession();
    assert.equal(replay.openSource('hockey.lvl', readLevel('hockey.lvl')).ok, true);
    const saved = replayThroughCore(replay, regionSession);
    assert.equal(saved.ok, true, saved.text);
    assert.deepEqual(saved.bytes, expected);
    const bench = replay.regions().find((r) => r.name === 'bench1');
    assert.deepEqual([bench.tiles, bench.what], [232, 'no weapons, auto-warp to (508, 449)']);
    assert.equal(replay.regions().some((r) => r.name === 'freq1safe'), false);
  });

  test('the Regions panel\'s commands: named undo steps, refusals that change nothing, and the chosen region after a delete', () => {
    const session = new core.KarvellSession();
    assert.equal(session.openSource('hockey.lvl', readLevel('hockey.lvl')).ok, true);
    assert.equal(session.editMap().ok, true);
    assert.equal(session.newRegionName(), 'New Region 13');
    session.setTool('region');
    assert.equal(session.editor().region, 0);
    // No region chosen: the tool says what to do and changes nothing.
    assert.match(session.pressWithKeys('left', false, false, false, 500, 500).text, /^Choose a region in the Regions list first/);
    session.release(false, false, false, 500, 500);
    assert.equal(session.editor().undoCaption, 'Undo Edit Map');
    for (const [name, why] of [['', /^A region needs a name/], ['FREQ0GOAL', /^There is a region "freq0goal" already/]]) {
      const refused = session.newRegion(name);
      assert.deepEqual([refused.ok, why.test(refused.text)], [false, true], refused.text);
    }
    assert.equal(session.editor().undoCaption, 'Undo Edit Map');
    assert.equal(session.newRegion('bench0').ok, true);
    const bench = session.regions().at(-1);
    assert.deepEqual([bench.name, bench.tiles, session.editor().region], ['bench0', 0, bench.key]);
    assert.equal(session.editor().undoCaption, 'Undo New region "bench0"');
    assert.equal(session.renameRegion('freq1GOAL').ok, false);
    assert.equal(session.renameRegion('bench1').ok, true);
    assert.equal(session.editor().undoCaption, 'Undo Rename region "bench0" to "bench1"');
    // Deleted, its neighbour in the list is chosen; the undo brings it back.
    session.chooseRegion(session.regions()[4].key);
    assert.equal(session.deleteRegion().ok, true);
    assert.equal(session.editor().undoCaption, 'Undo Delete region "freq0box"');
    assert.equal(session.editor().region, session.regions()[4].key);
    assert.equal(session.regions()[4].name, 'freq1box');
    session.mapUndo();
    assert.equal(session.regions()[4].name, 'freq0box');
    // A wall-tile slot takes codes 0-255 only.
    assert.equal(session.setWallSlot(0, 3, 256).ok, false);
    assert.equal(session.setWallSlot(0, 3, 40).ok, true);
    assert.equal(session.wallSets().sets[0][3], 40);
    assert.equal(session.editor().undoCaption, 'Undo Wall tile');
    assert.equal(session.clearWallSet(0).ok, true);
    assert.equal(session.editor().undoCaption, 'Undo Clear wall set');
    // The name New Region would offer next taken already, in another case: the one after it.
    assert.equal(session.newRegionName(), 'New Region 14');
    assert.equal(session.newRegion('new region 15').ok, true);
    assert.equal(session.newRegionName(), 'New Region 16');
  });

  test('Edit Map shows the loaded cells as the table and the target tileset will save them', () => {
    const session = new core.KarvellSession();
    assert.equal(session.openSource('miniduel.lvl', readLevel('miniduel.lvl')).ok, true);
    assert.equal(session.openTarget('tactical2.lvl', readLevel('tactical2.lvl')).ok, true);
    assert.equal(session.storeEntry(146, 5).ok, true);
    assert.equal(session.storeEntry(110, 0).ok, true);
    assert.equal(session.editMap().ok, true);
    assert.equal(session.editor().unsavedEdits, false);
    assert.equal(session.pointerLine(507, 514, 16), 'x 507, y 514 · code 146, saved as 5 · wall tile · 1x');
    const saved = session.saveMap();
    assert.equal(saved.ok, true, saved.text);
    fs.writeFileSync(tmp.file('tabled.lvl'), saved.bytes);
    const area = [490, 490, 48, 48];
    for (const [p, scale] of [[16, '1'], [1, '1/16']])
      assert.equal(comparePixels(session.renderMap(...area, p), rendered(tmp.file('tabled.lvl'), area, scale)), '', scale);
    // 4x is 2x twice as large, 8x four times.
    // A picture lies in the core's drawing buffer until the next: the first is kept as a copy.
    const drawn = session.renderMap(500, 510, 3, 2, 32);
    const twice = { ...drawn, rgba: drawn.rgba.slice() };
    for (const [p, shift] of [[64, 1], [128, 2]]) {
      const larger = session.renderMap(500, 510, 3, 2, p);
      assert.equal(larger.width, (1 << shift) * twice.width);
      for (let y = 0; y < larger.height; y++)
        for (let x = 0; x < larger.width; x++)
          for (let k = 0; k < 4; k++)
            assert.equal(larger.rgba[(y * larger.width + x) * 4 + k], twice.rgba[((y >> shift) * twice.width + (x >> shift)) * 4 + k]);
    }
    assert.equal(session.pointerLine(2000, 3, 64), 'x 2000, y 3 · outside the map · 4x');
    assert.equal(session.pointerLine(2000, 3, 128), 'x 2000, y 3 · outside the map · 8x');
    assert.equal(session.renderMap(0, 0, 1, 1, 256).ok, false);
    assert.equal(session.renderMap(0, 0, 1, 1, 3).ok, false);
  });

  test('undo and redo name their steps; the empty-map question; unsaved edits until saved or discarded', () => {
    const session = new core.KarvellSession();
    assert.equal(session.saveMap().ok, false);
    assert.equal(session.editMap().ok, false);
    assert.equal(session.openSource('smallmap.lvl', readLevel('smallmap.lvl')).ok, true);
    assert.equal(session.editMap().ok, true);
    assert.equal(session.emptyMapQuestion(), '');
    session.setTool('select');
    session.selectAll();
    assert.equal(session.deleteSelection().ok, true);
    const shown = session.editor();
    assert.equal(shown.unsavedEdits, true);
    assert.match(shown.undoCaption, /^Undo Delete/);
    assert.match(session.emptyMapQuestion(),
      /^The map is empty\. Saving replaces smallmap\.lvl \(1,236 tiles.*\) with a level without tiles\.$/);
    session.mapUndo();
    assert.equal(session.emptyMapQuestion(), '');
    assert.match(session.editor().redoCaption, /^Redo Delete/);
    session.mapRedo();
    session.forgetMapEdits();
    assert.equal(session.editor().unsavedEdits, false);
    const saved = session.saveMap();
    assert.equal(saved.ok, true, saved.text);
    assert.match(saved.text, /^Saved 0 tiles to smallmap\.lvl/);
    // After that save the level Save replaces has no tiles: nothing to ask.
    assert.equal(session.emptyMapQuestion(), '');
  });
});

describe('the editor on the page', () => {
  let server, chromium, page, requests, pageErrors, downloads;

  before(async () => {
    downloads = tmp.file('downloads');
    fs.mkdirSync(downloads);
    server = await serve();
    chromium = await launch(downloads);
    ({ page, requests, errors: pageErrors } = await openPage(chromium.browser, server.origin, downloads));
  });

  after(async () => {
    if (chromium) await chromium.close();
    if (server) await server.close();
  });

  const status = () => page.$eval('#status', (e) => ({ text: e.textContent, error: e.classList.contains('error') }));
  // Runs `action`, then waits until the core has done what it asked and the view shows it.
  async function drawnAfter(action) {
    await action();
    await page.evaluate(() => window.karvellEditorSettled());
  }
  async function act(action) {
    const before = await page.evaluate(() => Number(document.body.dataset.done || 0));
    await action();
    await page.waitForFunction((n) => Number(document.body.dataset.done || 0) > n, { timeout: 20000 }, before);
  }
  async function answer(buttonText) {
    await page.waitForSelector('#ask[open]');
    const text = await page.$eval('#ask-text', (e) => e.textContent);
    const buttons = await page.$$('#ask-buttons button');
    for (const button of buttons)
      if (await button.evaluate((b) => b.textContent) === buttonText) { await button.click(); return text; }
    throw new Error(`no button ${buttonText} for "${text}"`);
  }
  async function withCtrl(key) {
    await page.keyboard.down('Control');
    await page.keyboard.press(key);
    await page.keyboard.up('Control');
  }
  // The page pixel of a cell's middle, from the view the editor last drew.
  async function pixelOf(x, y) {
    const [view, box] = await page.$eval('#map', (e) => {
      const r = e.getBoundingClientRect();
      return [e.dataset.view.split(',').map(Number), { left: r.left, top: r.top }];
    });
    const [left, top, w, h, p] = view;
    assert.ok(x >= left && x < left + w - 1 && y >= top && y < top + h - 1, `cell ${x},${y} is out of the view ${view}`);
    return { x: box.left + (x - left) * p + p / 2, y: box.top + (y - top) * p + p / 2 };
  }
  async function openEditor(name) {
    await act(async () => (await page.$('#source-file')).uploadFile(level(name)));
    await drawnAfter(() => act(() => page.click('#edit-map')));
  }

  // The page pixel of a tile of a 16-pixel grid on a canvas (the palette, a wall-tile set).
  async function tileOf(selector, column, row) {
    const box = await page.$eval(selector, (e) => {
      e.scrollIntoView({ block: 'nearest' });
      const r = e.getBoundingClientRect();
      return { left: r.left + e.clientLeft, top: r.top + e.clientTop };
    });
    return { x: box.left + column * 16 + 8, y: box.top + row * 16 + 8 };
  }
  async function clickCode(code) {
    const at = await tileOf('#palette', code % 16, Math.floor(code / 16));
    await page.mouse.click(at.x, at.y);
  }
  // A name typed into the name box that `button` opens.
  async function named(button, name) {
    await act(async () => {
      await page.click(button);
      await page.waitForSelector('#ask-name[open]');
      await page.keyboard.type(name);
      await page.keyboard.press('Enter');
    });
  }

  // Each command as a map maker gives it: keys for the tools and the
  // clipboard, the palette for the code, the mouse on the map, the panels'
  // buttons and boxes for the wall-tile sets and the regions.
  async function drive(commands) {
    // The tools' keys as the core lists them for the page's key map.
    const keys = Object.fromEntries((await page.evaluate(() => core('tools'))).map((tool) => [tool.id, tool.key])); // eslint-disable-line no-undef
    for (const c of commands) {
      // The map in sight, where a panel's button may have scrolled it.
      if ('x' in c) await page.$eval('#map', (e) => e.scrollIntoView({ block: 'nearest' }));
      const at = 'x' in c ? await pixelOf(c.x, c.y) : null;
      switch (c.do) {
        case 'editMap': break;  // openEditor did it
        case 'code':
          await clickCode(c.code);
          await page.waitForFunction((code) => document.getElementById('palette-code').textContent.startsWith(`Paints code ${code} `), {}, c.code);
          break;
        case 'tool': await page.keyboard.press(keys[c.tool]); break;
        case 'press': {
          const held = [c.shift && 'Shift', c.ctrl && 'Control'].filter(Boolean);
          for (const key of held) await page.keyboard.down(key);
          await page.mouse.move(at.x, at.y);
          await page.mouse.down({ button: c.button || 'left' });
          for (const key of held) await page.keyboard.up(key);
          break;
        }
        case 'move': await page.mouse.move(at.x, at.y); break;
        case 'release': await page.mouse.move(at.x, at.y); await page.mouse.up({ button: c.button || 'left' }); break;
        case 'wallSet': await page.click(`#wall-sets figure:nth-child(${c.set + 1}) button`); break;
        case 'wallShape': await page.click(`input[name=wall-shape][value=${c.shape}]`); break;
        case 'wallSlot': {
          // The slot's place in the set's 4 x 4 grid, then the tile in the palette.
          const place = (await page.evaluate(() => core('wallSets'))).layout.indexOf(c.slot); // eslint-disable-line no-undef
          const slot = await tileOf(`#wall-set-${c.set + 1}`, place % 4, Math.floor(place / 4));
          await page.mouse.click(slot.x, slot.y);
          await page.waitForFunction((text) => document.getElementById('status').textContent.startsWith(text), {}, `Set ${c.set + 1}, slot ${c.slot} `);
          await clickCode(c.code);
          await page.waitForFunction((text) => document.getElementById('status').textContent.startsWith(text), {}, `Set ${c.set + 1}, slot ${c.slot} (`);
          break;
        }
        case 'walls.clear': await page.click(`#wall-sets figure:nth-child(${c.set + 1}) button.clear`); break;
        case 'region.new': await named('#region-new', c.name); break;
        case 'region.rename': await named('#region-rename', c.name); break;
        case 'region.delete': await page.click('#region-delete'); break;
        case 'chooseRegion': {
          const row = await page.waitForFunction((name) => [...document.querySelectorAll('#region-list tbody tr')]
            .find((tr) => tr.cells[0].textContent === name), {}, c.name);
          await row.evaluate((tr) => tr.scrollIntoView({ block: 'nearest' }));
          await (await row.$('td.tiles')).click();
          await page.waitForFunction((name) => document.querySelector('#region-list tr.chosen').cells[0].textContent === name, {}, c.name);
          break;
        }
        case 'region.properties':
          await act(async () => {
            await page.click('#region-properties');
            await page.waitForSelector('#region-dialog[open]');
            for (const chunk of c.flags || []) await page.click(`#region-flags input[data-chunk=${chunk}]`);
            if (c.autoWarp) {
              if (!await page.$eval('#region-warp', (e) => e.checked)) await page.click('#region-warp');
              for (const [id, value] of [['#region-warp-x', c.autoWarp[0]], ['#region-warp-y', c.autoWarp[1]]]) {
                await page.click(id, { clickCount: 3 });
                await page.keyboard.type(String(value));
              }
            }
            await page.click('#region-dialog button[value=ok]');
          });
          break;
        case 'map.copy': await withCtrl('c'); break;
        case 'map.cut': await withCtrl('x'); break;
        case 'map.paste': await page.mouse.move(at.x, at.y); await withCtrl('v'); break;
        case 'map.delete': await page.keyboard.press('Delete'); break;
        case 'map.undo': await withCtrl('z'); break;
        case 'map.redo': await withCtrl('y'); break;
        case 'map.save': await act(() => page.click('#map-save')); break;
        default: throw new Error('no such command: ' + c.do);
      }
      await drawnAfter(() => Promise.resolve());
    }
    // The editor back in sight as Edit Map shows it, where a panel's button scrolled the page.
    await page.$eval('#editor-part', (e) => e.scrollIntoView({ block: 'start' }));
  }

  // The whole cells of the map's canvas, or of the one over it (the regions, the grid, the frames).
  async function mapPixels(id = 'map') {
    const shown = await page.$eval('#map', (map, id) => {
      const [, , w, h, p] = map.dataset.view.split(',').map(Number);
      const canvas = document.getElementById(id);
      const width = Math.floor(canvas.width / p), height = Math.floor(canvas.height / p);
      const data = canvas.getContext('2d').getImageData(0, 0, width * p, height * p);
      let text = '';
      for (let at = 0; at < data.data.length; at += 0x8000) text += String.fromCharCode(...data.data.subarray(at, at + 0x8000));
      return { width: data.width, height: data.height, rgba: btoa(text), view: map.dataset.view, cells: [width, height], drawn: [w, h] };
    }, id);
    return { ...shown, rgba: new Uint8Array(Buffer.from(shown.rgba, 'base64')) };
  }

  test('an editing session by mouse and keys downloads the native editor\'s bytes; the canvas is karvell-cli render of them', async () => {
    const expected = replayedNatively('miniduel.lvl', tmp.file('native-page.lvl'));
    await openEditor('miniduel.lvl');
    assert.equal(await page.$eval('#editor-part', (e) => e.hidden), false);
    await page.focus('#map');
    await drive(editSession);
    assert.deepEqual(new Uint8Array(await downloaded(downloads, 'miniduel.lvl')), expected);
    assert.match((await status()).text, /^Saved [0-9,]+ tiles to miniduel\.lvl/);
    assert.equal(await page.$eval('#map-undo', (b) => b.textContent.startsWith('Undo Paste')), true);

    // Escape drops the selection's frame: then the canvas is the map alone.
    await drawnAfter(() => page.keyboard.press('Escape'));
    const shown = await mapPixels();
    const [x, y] = shown.view.split(',').map(Number);
    fs.writeFileSync(tmp.file('page-saved.lvl'), expected);
    assert.equal(comparePixels(shown, rendered(tmp.file('page-saved.lvl'), [x, y, ...shown.cells])), '');
  });

  // The core's draw operations as the page's painter lays them over the map:
  // the grid, the selection's frame and a floating copy's tiles.
  test('the grid, the selection\'s frame and a floating copy lie over the map, never in it, where the core puts them', async () => {
    await openEditor('miniduel.lvl');
    await drawnAfter(() => page.click('#regions-shown'));
    await page.focus('#map');
    const over = () => mapPixels('map-over');
    const pixel = (shown, x, y) => [...shown.rgba.subarray((y * shown.width + x) * 4, (y * shown.width + x) * 4 + 4)];
    const [left, top, , , p] = (await over()).view.split(',').map(Number);
    const px = (x) => (x - left) * p, py = (y) => (y - top) * p;

    await drawnAfter(() => page.click('#map-grid'));
    const grid = await over();
    assert.deepEqual(pixel(grid, px(510), py(510) + 5), [255, 255, 255, 60]);
    assert.deepEqual(pixel(grid, px(510) + 5, py(510) + 5), [0, 0, 0, 0]);
    await drawnAfter(() => page.click('#map-grid'));
    await page.focus('#map');

    const keys = Object.fromEntries((await page.evaluate(() => core('tools'))).map((tool) => [tool.id, tool.key])); // eslint-disable-line no-undef
    await page.keyboard.press(keys.select);
    const from = await pixelOf(507, 514), to = await pixelOf(509, 515);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y);
    await drawnAfter(() => page.mouse.up());
    // Dashed white over solid black, just inside the cells; nothing inside them.
    const framed = await over();
    assert.deepEqual(pixel(framed, px(507) + 2, py(514)), [255, 255, 255, 255]);
    assert.deepEqual(pixel(framed, px(507) + 6, py(514)), [0, 0, 0, 255]);
    assert.deepEqual(pixel(framed, px(507) + 6, py(514) - 1), [0, 0, 0, 0]);
    assert.deepEqual(pixel(framed, px(508), py(515)), [0, 0, 0, 0]);

    const map = await mapPixels();
    await withCtrl('c');
    const target = await pixelOf(520, 520);
    await page.mouse.move(target.x, target.y);
    await drawnAfter(() => withCtrl('v'));
    await drawnAfter(() => page.mouse.move(target.x + 1, target.y));
    const floating = await over();
    assert.equal(comparePixels(await mapPixels(), map), '');
    // Each cell of the copy shows its tile as the map draws it, the map's own where it is empty.
    let tiles = 0;
    for (let y = 514; y < 516; y++)
      for (let x = 507; x < 510; x++) {
        const line = await page.evaluate((cx, cy) => core('pointerLine', cx, cy, 16), x, y); // eslint-disable-line no-undef
        const saved = Number((line.match(/saved as (\d+)/) || line.match(/code (\d+)/))[1]);
        if (saved) tiles++;
        for (let dy = 1; dy < p - 1; dy++)
          for (let dx = 1; dx < p - 1; dx++) {
            const shown = pixel(floating, px(x + 13) + dx, py(y + 6) + dy);
            assert.deepEqual(shown, saved ? pixel(map, px(x) + dx, py(y) + dy) : [0, 0, 0, 0], `cell ${x},${y} (code ${saved})`);
          }
      }
    assert.ok(tiles > 0);
    await drawnAfter(() => page.keyboard.press('Escape'));
    await drawnAfter(() => page.keyboard.press('Escape'));
    assert.equal((await over()).rgba.some((v) => v !== 0), false);
    await drawnAfter(() => page.click('#regions-shown'));
  });

  test('the pointer line, the palette\'s kinds, Ctrl+wheel zoom and scrolling by wheel, keys and middle drag', async () => {
    const at = await pixelOf(507, 514);
    await page.mouse.move(at.x, at.y);
    await page.waitForFunction(() => document.getElementById('map-pointer').textContent.startsWith('x 507, y 514'));
    assert.equal(await page.$eval('#map-pointer', (e) => e.textContent), 'x 507, y 514 · code 146 · wall tile · 1x');
    const palette = await page.$eval('#palette', (e) => e.getBoundingClientRect().toJSON());
    await page.mouse.move(palette.left + 1 + (171 % 16) * 16 + 4, palette.top + 1 + Math.floor(171 / 16) * 16 + 4);
    await page.waitForFunction(() => document.getElementById('palette-hover').textContent !== '');
    assert.equal(await page.$eval('#palette-hover', (e) => e.textContent), 'code 171 · safe-zone tile');

    const view = async () => (await page.$eval('#map', (e) => e.dataset.view)).split(',').map(Number);
    const [left, top] = await view();
    await drawnAfter(async () => { await page.focus('#map'); await page.keyboard.press('ArrowRight'); });
    assert.ok((await view())[0] > left);
    await drawnAfter(async () => { await page.mouse.move(at.x, at.y); await page.mouse.wheel({ deltaY: 160 }); });
    assert.ok((await view())[1] > top);
    const [l2, t2] = await view();
    await drawnAfter(async () => {
      await page.mouse.down({ button: 'middle' });
      await page.mouse.move(at.x + 64, at.y + 32);
      await page.mouse.up({ button: 'middle' });
    });
    assert.deepEqual((await view()).slice(0, 2), [l2 - 4, t2 - 2]);
    await drawnAfter(async () => {
      await page.keyboard.down('Control');
      await page.mouse.wheel({ deltaY: -100 });
      await page.keyboard.up('Control');
    });
    assert.equal((await view())[4], 32);
    // The core's zoom steps, up to 8x, where the wheel stops.
    assert.deepEqual(await page.$$eval('#map-zoom option', (options) => options.map((o) => o.textContent)),
      ['1/16', '1/8', '1/4', '1/2', '1x', '2x', '4x', '8x']);
    for (const p of [64, 128, 128]) {
      await drawnAfter(async () => {
        await page.keyboard.down('Control');
        await page.mouse.wheel({ deltaY: -100 });
        await page.keyboard.up('Control');
      });
      assert.equal((await view())[4], p);
    }
    assert.equal(await page.$eval('#map-zoom', (e) => e.value), '128');
    await page.mouse.move(at.x + 1, at.y);
    await page.waitForFunction(() => document.getElementById('map-pointer').textContent.endsWith(' · 8x'));
    await drawnAfter(() => page.select('#map-zoom', '16'));
  });

  test('the overview shows the whole map, and a click there moves the view\'s middle to that place', async () => {
    await page.waitForFunction(() => Number(document.getElementById('overview').dataset.drawn || 0) > 0, { timeout: 20000 });
    const box = await page.$eval('#overview', (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left + e.clientLeft, top: r.top + e.clientTop, width: e.clientWidth };
    });
    assert.equal(box.width, 256);
    await drawnAfter(() => page.mouse.click(box.left + 64, box.top + 192));
    const [left, top, w, h] = (await page.$eval('#map', (e) => e.dataset.view)).split(',').map(Number);
    assert.ok(Math.abs(left + w / 2 - 256) <= 1 && Math.abs(top + h / 2 - 768) <= 1, `view ${left},${top} ${w}x${h}`);
    // Back where the other tests draw.
    await drawnAfter(() => page.mouse.click(box.left + 128, box.top + 128));
  });

  test('Edit Map asks before it replaces unsaved edits; each answer; the empty-map question, each answer', async () => {
    await page.focus('#map');
    await page.keyboard.press('r');
    await drawnAfter(() => withCtrl('a'));
    await drawnAfter(() => page.keyboard.press('Delete'));
    assert.equal(await page.$eval('#editor-part', (e) => e.dataset.unsaved), 'true');

    await act(async () => { await page.click('#edit-map'); assert.equal(await answer('Cancel'), 'Save changes to miniduel.lvl?'); });
    assert.equal((await status()).text, 'Edit Map cancelled: the editor keeps its unsaved edits');
    assert.equal(await page.$eval('#editor-part', (e) => e.dataset.unsaved), 'true');

    await act(async () => {
      await page.click('#map-save');
      assert.match(await answer('Cancel'), /^The map is empty\. Saving replaces miniduel\.lvl \([0-9,]+ tiles.*\) with a level without tiles\.$/);
    });
    assert.deepEqual(await status(), { text: 'Not saved: miniduel.lvl is as it was', error: true });

    // Save from the Edit Map question: the empty-map question comes next, then the download.
    await act(async () => {
      await page.click('#edit-map');
      await answer('Save');
      await answer('Save anyway');
    });
    const empty = await downloaded(downloads, 'miniduel.lvl');
    fs.writeFileSync(tmp.file('empty.lvl'), empty);
    assert.match(cli('info', tmp.file('empty.lvl')).stdout, /records: +0\n/);
    assert.equal(await page.$eval('#editor-part', (e) => e.dataset.unsaved), 'false');

    await drawnAfter(() => page.keyboard.press('b'));
    const at = await pixelOf(500, 500);
    await drawnAfter(() => page.mouse.click(at.x, at.y));
    await act(async () => { await page.click('#edit-map'); await answer('Discard'); });
    assert.equal(await page.$eval('#editor-part', (e) => e.dataset.unsaved), 'false');
    assert.equal(await page.$eval('#map-undo', (b) => b.textContent), 'Undo Edit Map');
  });

  test('the page asks before it is closed or reloaded with unsaved edits', async () => {
    await page.focus('#map');
    const at = await pixelOf(500, 500);
    await drawnAfter(() => page.mouse.click(at.x, at.y));
    const asked = new Promise((resolve) => page.once('dialog', async (dialog) => {
      resolve(dialog.type());
      await dialog.dismiss();
    }));
    await page.evaluate(() => setTimeout(() => location.reload(), 0));
    assert.equal(await asked, 'beforeunload');
    // Still the same page, with its edits.
    assert.equal(await page.$eval('#editor-part', (e) => e.dataset.unsaved), 'true');
  });

  test('the table as the window\'s: each code\'s kind and its target\'s, the colour and the sentence of a target of another kind', async () => {
    const row = '#table-body tr:nth-child(172)';
    const input = await page.$(`${row} input`);
    await input.evaluate((e) => { e.focus(); e.select(); });
    await act(() => input.type('2\n'));
    assert.equal((await status()).text, 'Code 171 now translates to 2: safe-zone tiles become wall tiles');
    const shown = await page.$eval(row, (tr) => ({ className: tr.className, title: tr.title, kinds: [...tr.querySelectorAll('td.kind')].map((td) => td.textContent) }));
    assert.match(shown.className, /\botherkind\b/);
    assert.deepEqual(shown.kinds, ['safe-zone tile', 'wall tile']);
    assert.equal(shown.title, 'Code 171 (safe-zone tile) translates to 2 (wall tile): another kind of tile in the game');
    await act(() => page.click('#reset'));
    assert.doesNotMatch(await page.$eval(row, (tr) => tr.className), /otherkind/);
  });

  test('the wall tiles: the level\'s sets shown; W, a set\'s button and the shapes by mouse download the native editor\'s bytes', async () => {
    const expected = replayedNatively('bugbat.lvl', tmp.file('native-walls-page.lvl'), 'wall-session.json');
    await act(async () => (await page.$('#source-file')).uploadFile(level('bugbat.lvl')));
    await drawnAfter(() => act(async () => { await page.click('#edit-map'); await answer('Discard'); }));
    assert.equal(await page.$eval('#map-title', (e) => e.textContent), 'bugbat.lvl');
    await drawnAfter(() => page.select('#map-zoom', '16'));
    // Set 1's top-left slot, as the level holds it.
    const sets = dcwtChunks(readLevel('bugbat.lvl'));
    const first = await page.$eval('#wall-set-1', (e) => e.getBoundingClientRect().toJSON());
    await page.mouse.move(first.left + 4, first.top + 4);
    // Chromium hands a move to the page with the next frame.
    await page.waitForFunction(() => document.getElementById('wall-hover').textContent !== '');
    assert.match(await page.$eval('#wall-hover', (e) => e.textContent), new RegExp(`^set 1, slot 9 · [a-z -]+ · code ${sets[0][9]}$`));
    await page.focus('#map');
    await drive(wallSession);
    assert.deepEqual(new Uint8Array(await downloaded(downloads, 'bugbat.lvl')), expected);
    assert.equal(await page.$eval('#wall-sets figure:nth-child(1) button', (b) => b.getAttribute('aria-pressed')), 'true');
    assert.equal(await page.$eval('#tools button[data-tool=wall]', (b) => b.getAttribute('aria-pressed')), 'true');
  });

  // Another pixel ratio, and the page laid out for it as a browser's resize lays it out (the emulation
  // sends none, and the preview above the editor would change size in the middle of a screenshot).
  async function setPixelRatio(ratio) {
    const previews = await page.$eval('#preview', (e) => Number(e.dataset.drawn || 0));
    await page.setViewport({ width: 1400, height: 1000, deviceScaleFactor: ratio });
    await page.evaluate(() => window.dispatchEvent(new Event('resize')));
    await page.waitForFunction((n) => Number(document.getElementById('preview').dataset.drawn || 0) > n, {}, previews);
  }

  test('on a screen of pixel ratio 2 the editor draws one canvas pixel to a screen pixel, and the pointer finds its cell', async () => {
    await setPixelRatio(2);
    await page.focus('#map');
    for (const zoom of ['16', '64', '32']) {
      await drawnAfter(() => page.select('#map-zoom', zoom));
      const shown = await page.$eval('#map', (c) => {
        const r = c.getBoundingClientRect();
        return { width: c.width, height: c.height, shownWidth: r.width * devicePixelRatio, shownHeight: r.height * devicePixelRatio,
          row: c.parentElement.clientWidth * devicePixelRatio, view: c.dataset.view.split(',').map(Number) };
      });
      assert.ok(Math.abs(shown.width - shown.shownWidth) < 0.01 && Math.abs(shown.height - shown.shownHeight) < 0.01,
        `${zoom}: ${shown.width} x ${shown.height} canvas pixels shown on ${shown.shownWidth} x ${shown.shownHeight} screen pixels`);
      assert.ok(shown.row - shown.width < 1, `${zoom}: ${shown.width} of ${shown.row} pixels`);
      assert.equal(shown.view[4], Number(zoom));
    }
    // At 2x a cell is 32 screen pixels, 16 of the page's.
    const [left, top] = (await page.$eval('#map', (e) => e.dataset.view)).split(',').map(Number);
    const box = await page.$eval('#map', (e) => e.getBoundingClientRect().toJSON());
    await page.mouse.move(box.left + 5 * 16 + 8, box.top + 3 * 16 + 8);
    await page.waitForFunction((text) => document.getElementById('map-pointer').textContent.startsWith(text), {},
      `x ${left + 5}, y ${top + 3} `);
    // What the screen shows is the canvas itself, pixel for pixel.
    await page.mouse.move(0, 0);
    const corner = await page.$eval('#map', (canvas) => [...canvas.getContext('2d').getImageData(0, 0, 320, 192).data]);
    const screen = decodePng(await (await page.$('#map')).screenshot({ clip: { x: 0, y: 0, width: 160, height: 96 } }));
    assert.equal(comparePixels(screen, { width: 320, height: 192, rgba: new Uint8Array(corner) }), '');
    await setPixelRatio(1);
    await drawnAfter(() => page.select('#map-zoom', '16'));
  });

  test('regions on the page: listed, drawn over the map and the overview (never into the map), named under the pointer; the region tool and the panel by mouse and keys download the native editor\'s bytes', async () => {
    const expected = replayedNatively('hockey.lvl', tmp.file('native-regions-page.lvl'), 'region-session.json');
    await openEditor('hockey.lvl');
    const listed = await page.$$eval('#region-list tbody tr', (rows) => rows.map((tr) =>
      [tr.cells[0].textContent, tr.querySelector('.swatch').style.background, tr.cells[1].textContent, tr.querySelector('input').checked]));
    assert.equal(listed.length, 12);
    assert.deepEqual(listed[0], ['freq0goal', 'rgb(220, 235, 233)', '120', true]);
    await page.focus('#map');
    await drive(regionSession);
    assert.deepEqual(new Uint8Array(await downloaded(downloads, 'hockey.lvl')), expected);
    assert.deepEqual(await page.$$eval('#region-list tbody tr', (rows) => rows.filter((tr) => tr.cells[0].textContent === 'bench1')
      .map((tr) => [tr.cells[1].textContent, tr.cells[2].textContent])), [['232', 'no weapons, auto-warp to (508, 449)']]);

    // The map's canvas is the map alone; the regions lie over it as karvell-cli render --regions outlines them
    // (the chosen region is drawn over the others: the last in the list, as there).
    await drive([{ do: 'chooseRegion', name: 'bench1' }]);
    const saved = tmp.file('page-regions.lvl');
    fs.writeFileSync(saved, expected);
    const map = await mapPixels();
    const area = [...map.view.split(',').map(Number).slice(0, 2), ...map.cells];
    assert.equal(comparePixels(map, rendered(saved, area)), '');
    assert.equal(edgesAgainstOutlines(await mapPixels('map-over'), outlines(saved, area)), '');

    const at = await pixelOf(500, 510);
    await page.mouse.move(at.x, at.y);
    await page.waitForFunction(() => document.getElementById('map-pointer').textContent.startsWith('x 500, y 510'));
    assert.equal(await page.$eval('#map-pointer', (e) => e.textContent), 'x 500, y 510 · code 0 · empty cell · regions: focircle, freq0area · 1x');

    // A cell of freq0area alone, its box unticked; then all of them by "Show regions".
    const overAt = async (x, y) => {
      const [left, top, , , p] = (await page.$eval('#map', (e) => e.dataset.view)).split(',').map(Number);
      return page.$eval('#map-over', (c, px, py) => [...c.getContext('2d').getImageData(px, py, 1, 1).data], (x - left) * p + 8, (y - top) * p + 8);
    };
    const overview = () => page.$eval('#overview', (c) => [...c.getContext('2d').getImageData(0, 0, 256, 256).data].join());
    const withRegions = await overview();
    // freq0area's own colour, #6f34e3, at the fill's 90 of 255 (as a canvas rounds its premultiplied pixels).
    const fill = await overAt(485, 510);
    assert.ok(fill[3] === 90 && [111, 52, 227].every((c, k) => Math.abs(c - fill[k]) <= 2), String(fill));
    await drawnAfter(() => page.$$eval('#region-list tbody tr', (rows) => rows.find((tr) => tr.cells[0].textContent === 'freq0area').querySelector('input').click()));
    assert.deepEqual(await overAt(485, 510), [0, 0, 0, 0]);
    await drawnAfter(() => page.click('#regions-shown'));
    assert.equal((await mapPixels('map-over')).rgba.some((v) => v !== 0), false);
    assert.notEqual(await overview(), withRegions);
    assert.equal(comparePixels(await mapPixels(), map), '');

    // New Region's box offers a name no region has, past one the map maker gave already.
    const count = await page.$$eval('#region-list tbody tr', (rows) => rows.length);
    await named('#region-new', `New Region ${count + 2}`);
    await act(async () => {
      await page.click('#region-new');
      await page.waitForSelector('#ask-name[open]');
      assert.equal(await page.$eval('#ask-name-text', (e) => e.value), `New Region ${count + 3}`);
      await page.keyboard.press('Escape');
    });
    assert.equal(await page.$$eval('#region-list tbody tr', (rows) => rows.length), count + 1);
  });

  // The regions a level holds, as karvell-cli info counts them.
  function regionsIn(bytes) {
    fs.writeFileSync(tmp.file('regions-of.lvl'), bytes);
    return /regions: +([0-9]+)/.exec(cli('info', tmp.file('regions-of.lvl')).stdout)?.[1] || '0';
  }

  test('Save asks what the window asks before a level without a tileset loses its edited regions: a tileset from a file keeps them', async () => {
    // The test before left a new region unsaved.
    await act(async () => (await page.$('#source-file')).uploadFile(level('smallmap.lvl')));
    await drawnAfter(() => act(async () => { await page.click('#edit-map'); await answer('Discard'); }));
    await named('#region-new', 'Spawn');
    const question = /^smallmap\.lvl gets no tileset: the target tileset is empty, and a level without a tileset has no place for the map's regions and attributes\. Add a tileset to keep them, or save without them\?$/;
    await act(async () => { await page.click('#map-save'); assert.match(await answer('Cancel'), question); });
    assert.deepEqual(await status(), { text: 'Not saved: smallmap.lvl is as it was', error: true });
    // "Add a tileset...", and no file chosen.
    await act(async () => {
      await page.click('#map-save');
      const chooser = page.waitForFileChooser();
      await answer('Add a tileset...');
      await (await chooser).cancel();
    });
    assert.deepEqual(await status(), { text: 'Not saved: smallmap.lvl is as it was', error: true });
    await act(async () => { await page.click('#map-save'); await answer('Save without them'); });
    assert.match((await status()).text, /metadata left out: the target tileset is empty/);
    assert.equal(regionsIn(await downloaded(downloads, 'smallmap.lvl')), '0');
    // A level's tileset: the region is saved with it, and it is the page's target tileset from now on.
    await act(async () => {
      await page.click('#map-save');
      const chooser = page.waitForFileChooser();
      await answer('Add a tileset...');
      await (await chooser).accept([level('hockey.lvl')]);
    });
    assert.match((await status()).text, /^Saved [0-9,]+ tiles to smallmap\.lvl/);
    assert.equal(regionsIn(await downloaded(downloads, 'smallmap.lvl')), '1');
    assert.equal(await page.$eval('#target-name', (e) => e.textContent), 'hockey.lvl');
    assert.equal(await page.$eval('#editor-part', (e) => e.dataset.unsaved), 'false');
  });

  test('Ctrl+S saves as the window\'s does, and Close asks what closing the window asks before unsaved edits go', async () => {
    await page.focus('#map');
    await drawnAfter(() => page.keyboard.press('b'));
    const at = await pixelOf(500, 500);
    await drawnAfter(() => page.mouse.click(at.x, at.y));
    await act(() => withCtrl('s'));
    assert.match((await status()).text, /^Saved [0-9,]+ tiles to smallmap\.lvl/);
    await downloaded(downloads, 'smallmap.lvl');
    assert.equal(await page.$eval('#editor-part', (e) => e.dataset.unsaved), 'false');
    const next = await pixelOf(502, 500);
    await drawnAfter(() => page.mouse.click(next.x, next.y));
    await act(async () => { await page.click('#map-close'); assert.equal(await answer('Cancel'), 'Save changes to smallmap.lvl?'); });
    assert.equal(await page.$eval('#editor-part', (e) => e.hidden), false);
    assert.equal(await page.$eval('#editor-part', (e) => e.dataset.unsaved), 'true');
    await act(async () => { await page.click('#map-close'); await answer('Discard'); });
    assert.equal(await page.$eval('#editor-part', (e) => e.hidden), true);
    // Nothing unsaved: Edit Map asks nothing, and Close neither.
    await drawnAfter(() => act(() => page.click('#edit-map')));
    await act(() => page.click('#map-close'));
    assert.equal(await page.$eval('#editor-part', (e) => e.hidden), true);
  });

  test('nothing but the page\'s own server was asked for anything, and no script failed', () => {
    assert.deepEqual(pageErrors, []);
    assert.deepEqual(requests.filter((url) => !url.startsWith(server.origin + '/') && !/^(data|blob):/.test(url)), []);
  });
});

test('the page as an app: after one visit it opens and works with the server stopped, and it has what Chromium installs', async () => {
  const downloads = tmp.file('offline-downloads');
  fs.mkdirSync(downloads);
  const server = await serve();
  const chromium = await launch(downloads);
  try {
    const { page, errors } = await openPage(chromium.browser, server.origin, downloads);
    await page.waitForFunction(() => document.documentElement.dataset.offline === 'kept', { timeout: 20000 });
    const manifest = await page.evaluate(async () => (await fetch(document.querySelector('link[rel=manifest]').href)).json());
    assert.equal(manifest.display, 'standalone');
    assert.deepEqual(manifest.icons.map((icon) => icon.sizes), ['192x192', '512x512']);
    assert.deepEqual(manifest.file_handlers[0].accept['application/x-subspace-level'], ['.lvl']);
    const cdp = await page.createCDPSession();
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    await server.close();

    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => document.documentElement.dataset.ready, { timeout: 20000 });
    // No server answers: only the kept files are there.
    assert.equal(await page.evaluate(() => fetch('not-kept.txt').then(() => 'answered', () => 'no answer')), 'no answer');
    const done = () => page.evaluate(() => Number(document.body.dataset.done || 0));
    let before = await done();
    await (await page.$('#source-file')).uploadFile(level('hockey.lvl'));
    await page.waitForFunction((n) => Number(document.body.dataset.done || 0) > n, { timeout: 20000 }, before);
    before = await done();
    await page.click('#swap');
    await page.waitForFunction((n) => Number(document.body.dataset.done || 0) > n, { timeout: 20000 }, before);
    cli('swap', level('hockey.lvl'), '-o', tmp.file('offline-cli.lvl'));
    assert.deepEqual(await downloaded(downloads, 'hockey.lvl'), fs.readFileSync(tmp.file('offline-cli.lvl')));
    before = await done();
    await page.click('#edit-map');
    await page.waitForFunction((n) => Number(document.body.dataset.done || 0) > n, { timeout: 20000 }, before);
    assert.equal(await page.$eval('#editor-part', (e) => e.hidden), false);
    assert.deepEqual(errors, []);
  } finally {
    await chromium.close();
    await server.close();
  }
});
