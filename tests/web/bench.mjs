// Measures, for the report (no pass or fail): a full 1,048,576-record swap in
// the page's worker against karvell-cli swap on the same level in the same
// run, how long the page takes until the core is loaded and compiled, the
// editor's drawing, and the frames of a flight of the map.
// Usage: node bench.mjs [RUNS]  (after scripts/build-web; KARVELL_CLI as for the tests)
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';

import { cliPath, dist, launch, level, newPage, openPage, scratch, serve } from './support.mjs';

const runs = Number(process.argv[2] || 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// duelpub.lvl's head (tileset and metadata), then a record for every cell
// (of `code(x, y)`: by default most of them walls).
function fullLevel(file, code = (x, y) => 1 + ((x * 31 + y) % 255)) {
  const head = fs.readFileSync(level('duelpub.lvl'));
  const offset = head.readUInt32LE(2);
  const records = Buffer.alloc(1024 * 1024 * 4);
  let at = 0;
  for (let x = 0; x < 1024; x++) {
    for (let y = 0; y < 1024; y++) {
      records[at++] = x % 256;
      records[at++] = 16 * (y % 16) + Math.floor(x / 256);
      records[at++] = Math.floor(y / 16);
      records[at++] = code(x, y);
    }
  }
  fs.writeFileSync(file, Buffer.concat([head.subarray(0, offset), records]));
}

const tmp = scratch();
const server = await serve();
const chromium = await launch();
try {
  const full = tmp.file('full.lvl');
  fullLevel(full);
  fs.writeFileSync(tmp.file('table.txt'), '1 5\n5 1\n2 0\n');
  fs.mkdirSync(tmp.file('downloads'));

  const native = [];
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    const run = spawnSync(cliPath, ['swap', full, '-o', tmp.file('out.lvl'), '--tileset', level('hockey.lvl'),
      '--table', tmp.file('table.txt'), '--rotate', 'right', '-q']);
    if (run.status !== 0) throw new Error(String(run.stderr));
    native.push(Number(process.hrtime.bigint() - start) / 1e6);
  }

  const ready = [];
  const shown = [];
  let page;
  for (let i = 0; i < runs; i++) {
    if (page) await page.close();
    ({ page } = await openPage(chromium.browser, server.origin, tmp.file('downloads')));
    ready.push(await page.evaluate(() => Number(document.documentElement.dataset.core)));
    shown.push(await page.evaluate(() => Number(document.documentElement.dataset.ready)));
  }
  // The same opened from the disk: index.html in its folder, and the page in one file.
  const fromDisk = { [path.join(dist, 'index.html')]: [], [`${dist}.html`]: [] };
  for (const [file, times] of Object.entries(fromDisk)) {
    for (let i = 0; i < runs; i++) {
      const { page: disk } = await newPage(chromium.browser, tmp.file('downloads'));
      await disk.goto(pathToFileURL(file).href);
      await disk.waitForFunction(() => document.documentElement.dataset.ready, { timeout: 20000 });
      times.push(await disk.evaluate(() => Number(document.documentElement.dataset.ready)));
      await disk.close();
    }
  }
  const finished = async (action) => {
    const before = await page.evaluate(() => Number(document.body.dataset.done || 0));
    await action();
    await page.waitForFunction((n) => Number(document.body.dataset.done || 0) > n, { timeout: 60000 }, before);
  };
  await finished(async () => (await page.$('#source-file')).uploadFile(full));
  await finished(async () => (await page.$('#target-file')).uploadFile(level('hockey.lvl')));
  await finished(async () => (await page.$('#table-file')).uploadFile(tmp.file('table.txt')));
  await finished(() => page.click('#rotate-right'));
  const browser = [];
  const worker = [];
  // The first run also waits for the browser to compile the swap's code fully; it is told apart.
  let cold = 0;
  for (let i = 0; i <= runs; i++) {
    // The page's own call into its worker: the level goes through the core and comes back as bytes.
    const [ms, bytes, inWorker] = await page.evaluate(async () => {
      const t = performance.now();
      const outcome = await core('swap'); // eslint-disable-line no-undef
      return [performance.now() - t, outcome.bytes ? outcome.bytes.length : 0, lastCoreMs]; // eslint-disable-line no-undef
    });
    if (i > 0) worker.push(inWorker);
    if (bytes !== fs.statSync(tmp.file('out.lvl')).size) throw new Error('the page wrote another level');
    if (i === 0) cold = ms;
    else browser.push(ms);
  }
  // The map editor on the same full map: a stroke's cell to the canvas, the
  // whole map drawn at 1/16, and a fill of the whole map, each in the worker.
  await finished(() => page.click('#edit-map'));
  // In the worker: the core's drawing alone, and with its copy out into the
  // buffer the page gets; on the page: from the call to the picture put on a
  // canvas, its buffer given back.
  const wholeMapDrawn = [], wholeMap = [], wholeMapShown = [];
  await page.evaluate(() => { window.benchCanvas = document.createElement('canvas'); window.benchCanvas.width = window.benchCanvas.height = 1024; });
  // WebAssembly starts in the browser's baseline compiler and is compiled
  // again, optimised, once it has run a while: the first drawings are timed
  // apart, and the rest are compared with the native loop, which Google
  // Benchmark times warmed up too.
  const warmUp = 20, coldWholeMap = [];
  for (let i = 0; i < warmUp + Math.max(runs, 20); i++) {
    const [drawn, inWorker, shown] = await page.evaluate(async () => {
      const t = performance.now();
      const picture = await core('renderMap', 0, 0, 1024, 1024, 1); // eslint-disable-line no-undef
      window.benchCanvas.getContext('2d').putImageData(imageOf(picture), 0, 0); // eslint-disable-line no-undef
      giveBack(picture); // eslint-disable-line no-undef
      return [lastCoreOnlyMs, lastCoreMs, performance.now() - t]; // eslint-disable-line no-undef
    });
    if (i >= warmUp) {
      wholeMapDrawn.push(drawn);
      wholeMap.push(inWorker);
      wholeMapShown.push(shown);
    } else {
      coldWholeMap.push(inWorker);
    }
  }
  const fills = [];
  await page.evaluate(() => { core('setTool', 'select'); core('selectAll'); return core('deleteSelection'); }); // eslint-disable-line no-undef
  for (let i = 0; i <= runs; i++) {
    const inWorker = await page.evaluate(async () => {
      core('setTool', 'fill'); // eslint-disable-line no-undef
      const said = await core('press', 'left', false, 0, 0); // eslint-disable-line no-undef
      const ms = lastCoreMs; // eslint-disable-line no-undef
      await core('release', false, false, false, 0, 0); // eslint-disable-line no-undef
      await core('mapUndo'); // eslint-disable-line no-undef
      return [ms, said && said.text];
    });
    if (inWorker[1] !== 'Fill of 1,048,576 cells') throw new Error(`the fill said: ${inWorker[1]}`);
    if (i > 0) fills.push(inWorker[0]);
  }
  await page.evaluate(() => core('mapUndo')); // eslint-disable-line no-undef
  await page.keyboard.press('b');
  const box = await page.$eval('#map', (e) => e.getBoundingClientRect().toJSON());
  await page.evaluate(() => { window.karvellLatencies = []; });
  await page.mouse.move(box.left + 8, box.top + 8);
  await page.mouse.down();
  for (let i = 1; i <= 200; i++) {
    await page.mouse.move(box.left + 8 + (i % 50) * 16, box.top + 8 + Math.floor(i / 50) * 16);
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  await page.mouse.up();
  await page.evaluate(() => window.karvellEditorSettled());
  const latencies = await page.evaluate(() => window.karvellLatencies);

  // Map > "Fly the map" on a full map of tiles a ship flies over (173-190,
  // each with its picture: the most a view draws, and room everywhere): a
  // ship circling (thrust and a turn held) at the display's frame rate,
  // each frame from its requestAnimationFrame to the end of its drawing, at
  // 1x, 1/4 and 1/16. A frame is to be drawn within 16.7 ms.
  const flyOver = tmp.file('fly-over.lvl');
  fullLevel(flyOver, (x, y) => 173 + ((x * 7 + y) % 18));
  const { page: flying } = await openPage(chromium.browser, server.origin, tmp.file('downloads'));
  const flyingDone = async (action) => {
    const before = await flying.evaluate(() => Number(document.body.dataset.done || 0));
    await action();
    await flying.waitForFunction((n) => Number(document.body.dataset.done || 0) > n, { timeout: 60000 }, before);
  };
  await flyingDone(async () => (await flying.$('#source-file')).uploadFile(flyOver));
  await flyingDone(() => flying.click('#edit-map'));
  await flying.evaluate(() => window.karvellEditorSettled());
  const flightFrames = {};
  for (const [p, name] of [[16, '1x'], [4, '1/4'], [1, '1/16']]) {
    await flying.select('#map-zoom', String(p));
    await flying.evaluate(() => window.karvellEditorSettled());
    await flyingDone(() => flying.click('#map-fly'));
    await flying.keyboard.down('ArrowUp');
    await flying.keyboard.down('ArrowRight');
    // Timed from the first frame after both keys are held (the frame they came with waits for them).
    await flying.waitForFunction(() => document.getElementById('map').dataset.flightKeys === 'Right Up');
    await flying.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await flying.evaluate(() => { window.karvellFlightFrames = []; });
    await flying.waitForFunction(() => window.karvellFlightFrames.length >= 180, { timeout: 60000, polling: 100 });
    flightFrames[name] = await flying.evaluate(() => window.karvellFlightFrames.slice());
    await flying.keyboard.up('ArrowRight');
    await flying.keyboard.up('ArrowUp');
    await flying.keyboard.press('Escape');
    await flying.waitForFunction(() => document.getElementById('status').textContent.startsWith('The flight ended'));
  }
  const ticksFlown = await flying.$eval('#map', (e) => Number(e.dataset.flightTick));

  const line = (name, values) => `${name}: median ${median(values).toFixed(1)} ms, best ${Math.min(...values).toFixed(1)} ms (${values.map((v) => v.toFixed(1)).join(', ')})`;
  console.log(line('karvell-cli swap, 1,048,576 records (whole process)', native));
  console.log(line('page worker swap, 1,048,576 records (call to bytes back)', browser));
  console.log(line('the same, inside the worker alone', worker));
  console.log(`page worker swap, first run: ${cold.toFixed(1)} ms`);
  console.log(`ratio: ${(median(browser) / median(native)).toFixed(2)}x by medians, ${(Math.min(...browser) / Math.min(...native)).toFixed(2)}x by best runs`);
  console.log(line(`editor stroke, pointer event to the end of its drawing (${latencies.length} events, 1x view)`, latencies));
  console.log(line(`editor whole map at 1/16 in the worker, its first ${warmUp} drawings (before the browser optimises)`, coldWholeMap));
  console.log(line('editor whole map at 1/16 in the worker, the core\'s drawing alone, 1,048,576 cells', wholeMapDrawn));
  console.log(line('the same with its copy out of the core\'s memory', wholeMap));
  console.log(line('the same from the page\'s call to the picture on a canvas', wholeMapShown));
  // The native renderer on the same map (bench/editor.cpp, built beside karvell-cli with KARVELL_BENCH).
  const editorBench = path.join(path.dirname(cliPath), 'editor');
  if (fs.existsSync(editorBench)) {
    const run = spawnSync(editorBench, ['--benchmark_filter=^BM_WholeMap', '--benchmark_format=json',
      `--benchmark_repetitions=${Math.max(runs, 5)}`, '--benchmark_report_aggregates_only=true'], { encoding: 'utf8' });
    if (run.status !== 0) throw new Error(`the native benchmark failed: ${run.stderr}`);
    for (const b of JSON.parse(run.stdout).benchmarks.filter((b) => b.aggregate_name === 'median')) {
      const ms = b.real_time / { ns: 1e6, us: 1e3, ms: 1 }[b.time_unit];
      console.log(`native ${b.run_name} (bench/editor.cpp): median ${ms.toFixed(2)} ms; page against native, by medians: ` +
        `${(median(wholeMapDrawn) / ms).toFixed(2)}x drawn in the worker, ${(median(wholeMap) / ms).toFixed(2)}x with the copy out, ` +
        `${(median(wholeMapShown) / ms).toFixed(2)}x to the canvas`);
    }
  } else {
    console.log(`(no native figure for the whole map: build the benchmark ${editorBench})`);
  }
  console.log(line('editor fill of the whole empty map in the worker', fills));
  const p95 = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length * 0.95)];
  for (const [name, frames] of Object.entries(flightFrames))
    console.log(`flight frame at ${name} on a full map of fly-over tiles, requestAnimationFrame to its drawing done (${frames.length} frames): ` +
      `median ${median(frames).toFixed(1)} ms, 95th percentile ${p95(frames).toFixed(1)} ms, slowest ${Math.max(...frames).toFixed(1)} ms`);
  console.log(`(the last flight flew ${ticksFlown} ticks)`);
  console.log(line('page ready (page start to core loaded, compiled and started)', ready));
  console.log(line('page ready to use (the same, then the tilesets, the table and the preview shown)', shown));
  for (const [file, times] of Object.entries(fromDisk)) console.log(line(`opened from the disk, ${path.basename(file)}, ready to use`, times));
  // What a browser downloads for the page served, and the files for the disk.
  const served = ['index.html', 'start.js', 'style.css', 'zip.js', 'page.js', 'editor.js', 'worker.js', 'karvell-core.js',
    'karvell-core.wasm', 'manifest.webmanifest'];
  const kib = (bytes) => `${(bytes / 1024).toFixed(0)} KiB`;
  console.log(`the page's download, served: ${kib(served.reduce((n, f) => n + fs.statSync(path.join(dist, f)).size, 0))} (${served.join(', ')})`);
  const kept = fs.readdirSync(dist).filter((f) => f !== 'karvell-core-file.js');
  console.log(`kept for offline use by the service worker, once the page is ready: ${kib(kept.reduce((n, f) => n + fs.statSync(path.join(dist, f)).size, 0))} (${kept.length} files, with the guide and its pictures)`);
  console.log(`karvell-core-file.js (only from the disk): ${kib(fs.statSync(path.join(dist, 'karvell-core-file.js')).size)}; the page in one file: ${kib(fs.statSync(`${dist}.html`).size)}`);
} finally {
  await chromium.close();
  await server.close();
  tmp.remove();
}
