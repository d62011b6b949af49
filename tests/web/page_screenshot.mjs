// The page's picture for the docs: a real level re-tiled to another level's
// tileset with a matched table and a quarter turn, the result in the preview;
// with EDITOR.png, then the same map in the page's editor after a few
// strokes, zoomed out to its regions, one of them chosen in the Regions list.
// Usage: node page_screenshot.mjs OUT.png [EDITOR.png] (levels from KARVELL_LEVELS_DIR).
import fs from 'node:fs';

import { launch, level, openPage, scratch, serve } from './support.mjs';

const out = process.argv[2];
const editorOut = process.argv[3];
if (!out) {
  console.error('usage: node page_screenshot.mjs OUT.png');
  process.exit(2);
}

const tmp = scratch();
const server = await serve();
const chromium = await launch();
try {
  fs.mkdirSync(tmp.file('downloads'));
  const { page } = await openPage(chromium.browser, server.origin, tmp.file('downloads'));
  await page.setViewport({ width: 1360, height: 1200 });
  const finished = async (action) => {
    const before = await page.evaluate(() => Number(document.body.dataset.done || 0));
    await action();
    await page.waitForFunction((n) => Number(document.body.dataset.done || 0) > n, { timeout: 20000 }, before);
  };
  await finished(async () => (await page.$('#source-file')).uploadFile(level('duelpub.lvl')));
  await finished(async () => (await page.$('#target-file')).uploadFile(level('turfwars.lvl')));
  await finished(() => page.click('#match'));
  await page.click('#used-only');
  await finished(() => page.click('#rotate-right'));
  await finished(() => page.click('#swap'));
  const drawn = await page.$eval('#preview', (e) => Number(e.dataset.drawn || 0));
  await page.select('#zoom', '2');
  await page.waitForFunction((n) => {
    const shown = document.getElementById('preview').dataset;
    return Number(shown.drawn || 0) > n && !shown.drawing;
  }, { timeout: 20000 }, drawn);
  // A row chosen on the source tileset (its tile ringed in both tilesets), the
  // status line as the swap left it, and the pointer over a tile for its code.
  const source = await (await page.$('#source-tileset')).boundingBox();
  await page.mouse.click(source.x + 24, source.y + 8);
  const tile = await (await page.$('#target-tileset')).boundingBox();
  await page.mouse.move(tile.x + 60, tile.y + 40);
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: out });
  console.log(`page_screenshot: wrote ${out}`);
  if (editorOut) {
    await finished(() => page.click('#edit-map'));
    await page.evaluate(() => window.karvellEditorSettled());
    // A few strokes of a wall tile and a fill, with the pointer line under the map.
    const map = await (await page.$('#map')).boundingBox();
    const palette = await (await page.$('#palette')).boundingBox();
    await page.mouse.click(palette.x + 1 + (3 % 16) * 16 + 8, palette.y + 1 + 8);
    await page.keyboard.press('b');
    await page.mouse.move(map.x + 100, map.y + 200);
    await page.mouse.down();
    await page.mouse.move(map.x + 420, map.y + 120);
    await page.mouse.move(map.x + 600, map.y + 260);
    await page.mouse.up();
    await page.select('#map-zoom', '2');
    await page.evaluate(() => window.karvellEditorSettled());
    const chosen = await page.$$('#region-list tbody tr');
    await (await chosen[1].$('td.tiles')).click();
    await page.keyboard.press('g');
    await page.evaluate(() => window.karvellEditorSettled());
    // The pointer over a region, for the line under the map.
    await page.mouse.move(map.x + 300, map.y + 300);
    await page.evaluate(() => window.karvellEditorSettled());
    // Its line names the cell under the pointer once the core has answered.
    const [view, now] = await page.$eval('#map', (e) => [e.dataset.view, e.getBoundingClientRect().toJSON()]);
    const [left, top, , , p] = view.split(',').map(Number);
    const cell = (offset) => Math.floor(offset / p);
    await page.waitForFunction((line) => document.getElementById('map-pointer').textContent.startsWith(line), { timeout: 20000 },
      `x ${left + cell(map.x + 300 - now.left)}, y ${top + cell(map.y + 300 - now.top)} `);
    await (await page.$('#editor-part')).screenshot({ path: editorOut });
    console.log(`page_screenshot: wrote ${editorOut}`);
  }
} finally {
  await chromium.close();
  await server.close();
  tmp.remove();
}
