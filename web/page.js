// The page: controls that call the core in worker.js and show what it says.
/* global makeZip */
'use strict';

const $ = (id) => document.getElementById(id);
const TILE = 16, COLUMNS = 19, ROWS = 10, TILE_COUNT = 190;
const PREVIEW_SCALES = [1, 2, 4, 8, 16];
const SCALE_NAMES = { 1: '1/16', 2: '1/8', 4: '1/4', 8: '1/2', 16: '1' };
const MAP = 1024;

// ---- the core, in its worker ------------------------------------------------

const worker = window.karvellWorker || new Worker('worker.js');
const pending = new Map();
let nextId = 1;
let coreReady;
// How long the worker spent on the last command, for the benchmark.
let lastCoreMs = 0;
const ready = new Promise((resolve, reject) => { coreReady = { resolve, reject }; });

worker.onmessage = (event) => {
  if (event.type === 'error') { worker.onerror(event); return; }
  const message = event.data;
  if ('ready' in message) {
    if (message.ready) coreReady.resolve(message.ms);
    else coreReady.reject(new Error(message.error));
    return;
  }
  const call = pending.get(message.id);
  pending.delete(message.id);
  lastCoreMs = message.ms;
  if ('error' in message) call.reject(new Error(message.error));
  else call.resolve(message.result);
};
worker.onerror = (event) => coreReady.reject(new Error(event.message || 'the core did not load'));
for (const event of window.karvellEarly || []) worker.onmessage(event);

function core(method, ...args) {
  return ready.then(() => new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    worker.postMessage({ id, method, args });
  }));
}

// ---- what the page shows ------------------------------------------------------

const view = { left: 128, top: 256, p: 1 };
let state = { sourceName: '', targetName: '', hasTarget: false };
let table = Array.from({ length: 256 }, (_, i) => i);
let counts = null;
let targetSize = { width: 0, height: 0 };
let selected = -1;
let busy = false;
// Counters the browser tests wait on: commands finished, previews drawn.
let commandsDone = 0, previewsDrawn = 0;

function setStatus(text, ok = true) {
  const status = $('status');
  status.textContent = text;
  status.classList.toggle('error', !ok);
}

function thousands(n) { return Number(n).toLocaleString('en-US'); }
function countOf(n, one, many) { return thousands(n) + ' ' + (n === 1 ? one : many); }

function download(name, bytes, type = 'application/octet-stream') {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = $('download');
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

async function readFile(file) { return new Uint8Array(await file.arrayBuffer()); }

// Commands run one at a time; each ends by showing its sentence.
async function run(body) {
  if (busy) { setStatus('Still working on the last command…'); return; }
  busy = true;
  document.body.classList.add('busy');
  try {
    await body();
  } catch (error) {
    setStatus(String(error.message || error), false);
  } finally {
    busy = false;
    document.body.classList.remove('busy');
    document.body.dataset.done = String(++commandsDone);
  }
}

function show(report) { setStatus(report.text, report.ok); return report; }

// ---- tilesets ------------------------------------------------------------------

function tileRect(code) {
  const column = (code - 1) % COLUMNS, row = Math.floor((code - 1) / COLUMNS);
  return { left: column * TILE, top: row * TILE, right: column * TILE + TILE, bottom: row * TILE + TILE };
}

function hasPicture(code, size) {
  if (code < 1 || code > TILE_COUNT) return false;
  const r = tileRect(code);
  return r.right <= size.width && r.bottom <= size.height;
}

const tileUrls = { source: '', target: '' };
const tileSizes = { source: { width: 0, height: 0 }, target: { width: 0, height: 0 } };

async function refreshTilesets() {
  for (const which of ['source', 'target']) {
    const picture = await core('tileset', which);
    const canvas = $(which + '-tileset');
    const width = picture.width || COLUMNS * TILE, height = picture.height || ROWS * TILE;
    canvas.width = width;
    canvas.height = height;
    const g = canvas.getContext('2d');
    g.fillStyle = '#000';
    g.fillRect(0, 0, width, height);
    if (picture.width) g.putImageData(new ImageData(new Uint8ClampedArray(picture.rgba.buffer), picture.width, picture.height), 0, 0);
    tileSizes[which] = { width: picture.width, height: picture.height };
    tileUrls[which] = picture.width ? canvas.toDataURL() : '';
  }
  targetSize = tileSizes.target;
}

function tileCode(canvas, event) {
  const box = canvas.getBoundingClientRect();
  const x = Math.floor((event.clientX - box.left) * canvas.width / box.width);
  const y = Math.floor((event.clientY - box.top) * canvas.height / box.height);
  if (x < 0 || y < 0 || x >= COLUMNS * TILE || y >= ROWS * TILE) return 0;
  return COLUMNS * Math.floor(y / TILE) + Math.floor(x / TILE) + 1;
}

for (const which of ['source', 'target']) {
  const canvas = $(which + '-tileset');
  canvas.addEventListener('mousemove', (event) => {
    const code = tileCode(canvas, event);
    $(which + '-hover').textContent = code ? 'code ' + code : '';
    canvas.title = code ? 'Code ' + code : '';
  });
  canvas.addEventListener('mouseleave', () => { $(which + '-hover').textContent = ''; });
  canvas.addEventListener('click', (event) => {
    const code = tileCode(canvas, event);
    if (!code) return;
    if (which === 'source') selectRow(code, true);
    else if (selected >= 0) run(() => storeEntry(selected, String(code)));
    else setStatus('Select a row of the table first, then the target tile it becomes');
  });
}

// ---- the table -----------------------------------------------------------------

const rows = [];

function tileStyle(span, which, code) {
  const size = tileSizes[which];
  if (tileUrls[which] && hasPicture(code, size)) {
    const r = tileRect(code);
    span.style.backgroundImage = 'url(' + tileUrls[which] + ')';
    span.style.backgroundPosition = -r.left + 'px ' + -r.top + 'px';
  } else {
    span.style.backgroundImage = 'none';
  }
}

function buildTable() {
  const body = $('table-body');
  for (let code = 0; code < 256; code++) {
    const tr = document.createElement('tr');
    tr.dataset.code = code;
    const cells = Array.from({ length: 6 }, () => tr.appendChild(document.createElement('td')));
    const sourceTile = cells[0].appendChild(document.createElement('span'));
    sourceTile.className = 'tile';
    cells[1].textContent = code;
    cells[3].textContent = '→';
    cells[3].setAttribute('aria-hidden', 'true');
    const input = cells[4].appendChild(document.createElement('input'));
    input.type = 'text';
    input.inputMode = 'numeric';
    input.setAttribute('aria-label', 'Target of code ' + code);
    const targetTile = cells[5].appendChild(document.createElement('span'));
    targetTile.className = 'tile';
    input.addEventListener('change', () => run(() => storeEntry(code, input.value)));
    input.addEventListener('focus', () => selectRow(code, false));
    input.addEventListener('keydown', (event) => {
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        moveSelection(event.key === 'ArrowDown' ? 1 : -1);
      } else if (event.key === 'Escape') {
        input.value = table[code];
      }
    });
    tr.addEventListener('click', () => selectRow(code, false));
    body.appendChild(tr);
    rows.push({ tr, sourceTile, count: cells[2], input, targetTile });
  }
}

function rowState(code) {
  const target = table[code];
  if (counts && counts[code] > 0) {
    if (target === 0) return 'dropped';
    if (!hasPicture(target, targetSize)) return 'nopicture';
  }
  return target !== code ? 'changed' : '';
}

function rowTip(code, kind) {
  const target = table[code];
  const tiles = counts ? countOf(counts[code], 'tile', 'tiles') : '';
  switch (kind) {
    case 'dropped': return `The source level's ${tiles} of code ${code} are dropped: the target is 0`;
    case 'nopicture': return `The source level's ${tiles} of code ${code} become ${target}, which has no picture in the target tileset`;
    case 'changed': return `Code ${code} translates to ${target}`;
    default: return `Code ${code} translates to itself`;
  }
}

function refreshRow(code) {
  const row = rows[code];
  const kind = rowState(code);
  row.tr.className = kind + (code === selected ? ' selected' : '') + (hiddenRow(code) ? ' hidden' : '');
  row.tr.title = rowTip(code, kind);
  row.count.textContent = counts ? thousands(counts[code]) : '';
  if (document.activeElement !== row.input) row.input.value = table[code];
  tileStyle(row.sourceTile, 'source', code);
  tileStyle(row.targetTile, 'target', table[code]);
}

function hiddenRow(code) { return $('used-only').checked && counts !== null && !(counts[code] > 0); }
function refreshRows() {
  if (!rows.length) buildTable();
  for (let code = 0; code < 256; code++) refreshRow(code);
}

async function refreshTable() {
  table = await core('table');
  counts = await core('counts');
  $('used-only').disabled = counts === null;
  $('used-only').title = counts === null ? 'Open a source level first' : '';
  refreshRows();
}

function selectRow(code, focus) {
  const before = selected;
  selected = code;
  if (before >= 0) refreshRow(before);
  refreshRow(code);
  if (focus) {
    rows[code].tr.scrollIntoView({ block: 'nearest' });
    rows[code].input.focus();
  }
}

function moveSelection(step) {
  for (let code = selected + step; code >= 0 && code < 256; code += step) {
    if (!hiddenRow(code)) { selectRow(code, true); return; }
  }
}

// The table window's rule for a typed target, and its sentences.
async function storeEntry(code, text) {
  const trimmed = text.trim();
  const target = /^[0-9]+$/.test(trimmed) ? Number(trimmed) : NaN;
  if (!(target >= 0 && target <= 255)) {
    rows[code].input.value = table[code];
    setStatus(`${trimmed === '' ? 'An empty text' : '"' + trimmed + '"'} is not a tile code (0-255); code ${code} still translates to ${table[code]}`, false);
    return;
  }
  await core('setTableEntry', code, target);
  table[code] = target;
  refreshRow(code);
  setStatus(target === 0 ? `Code ${code} now translates to 0: its tiles are dropped` : `Code ${code} now translates to ${target}`);
}

$('used-only').addEventListener('change', refreshRows);
$('find-code').addEventListener('change', () => {
  const code = Number($('find-code').value.trim());
  if (Number.isInteger(code) && code >= 0 && code <= 255) selectRow(code, true);
  else setStatus('Find code: type a code 0-255', false);
});

// ---- files ---------------------------------------------------------------------

async function refreshAll() {
  state = await core('state');
  $('source-name').textContent = state.sourceName || 'None yet';
  $('target-name').textContent = state.hasTarget ? state.targetName : "The source level's own tileset";
  $('forget-target').disabled = !state.hasTarget;
  for (const [id, key] of [['rotate-right', 'rotateRight'], ['rotate-left', 'rotateLeft'],
    ['mirror-top-bottom', 'mirrorTopBottom'], ['mirror-left-right', 'mirrorLeftRight']]) $(id).checked = state[key];
  $('preview-result').disabled = !state.resultPreview;
  if (!state.resultPreview) document.querySelector('input[name=preview][value=source]').checked = true;
  await refreshTilesets();
  await refreshTable();
  await drawPreview();
}

async function openSource(files) {
  if (files.length > 1) return swapAll(files);
  const file = files[0];
  show(await core('openSource', file.name, await readFile(file)));
  document.querySelector('input[name=preview][value=source]').checked = true;
  await refreshAll();
}

async function openTarget(file) {
  show(await core('openTarget', file.name, await readFile(file)));
  await refreshAll();
}

// Several levels at once: each swapped with the page's settings, all in one zip,
// under their own names as karvell-cli swap --out-dir writes them.
async function swapAll(files) {
  const seen = new Map();
  for (const file of files) {
    if (seen.has(file.name)) {
      setStatus(`Two sources are named "${file.name}": both would be written to the same file in the zip`, false);
      return;
    }
    seen.set(file.name, file);
  }
  const started = performance.now();
  const done = [];
  const failures = [];
  for (const [index, file] of files.entries()) {
    setStatus(`Swapping ${file.name} (${index + 1} of ${files.length})…`);
    const outcome = await core('swapAnother', file.name, await readFile(file));
    if (outcome.ok) done.push({ name: outcome.name, bytes: outcome.bytes });
    else failures.push(outcome.text);
  }
  const seconds = (performance.now() - started) / 1000;
  let text = 'Swapped ' + countOf(done.length, 'level', 'levels');
  if (failures.length) text += ', ' + thousands(failures.length) + ' failed,';
  text += ' in ' + seconds.toFixed(1) + ' s';
  if (done.length) {
    download('karvell-swapped.zip', makeZip(done), 'application/zip');
    text += ' into karvell-swapped.zip';
  }
  if (failures.length) text += ': ' + failures.join('; ');
  setStatus(text, failures.length === 0);
}

function fileInput(id, handler) {
  $(id).addEventListener('change', () => {
    const files = Array.from($(id).files);
    $(id).value = '';
    if (files.length) run(() => handler(files));
  });
}
fileInput('source-file', openSource);
fileInput('target-file', (files) => openTarget(files[0]));
fileInput('table-file', async (files) => {
  show(await core('loadTable', files[0].name, await readFile(files[0])));
  await refreshTable();
});

for (const [id, handler] of [['source-drop', openSource], ['target-drop', (files) => openTarget(files[0])]]) {
  const zone = $(id);
  zone.addEventListener('dragover', (event) => { event.preventDefault(); zone.classList.add('over'); });
  zone.addEventListener('dragleave', () => zone.classList.remove('over'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('over');
    const files = Array.from(event.dataTransfer.files);
    if (files.length) run(() => handler(files));
  });
}
// A file dropped anywhere else would make the browser leave the page.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => event.preventDefault());

$('forget-target').addEventListener('click', () => run(async () => {
  show(await core('forgetTarget'));
  await refreshAll();
}));

// ---- table commands, turn and mirror, swap ------------------------------------

$('match').addEventListener('click', () => run(async () => { show(await core('matchTiles')); await refreshTable(); }));
$('reset').addEventListener('click', () => run(async () => { show(await core('resetTable')); await refreshTable(); }));
$('save-table').addEventListener('click', () => run(async () => {
  const outcome = show(await core('saveTable', 'table.txt'));
  if (outcome.ok) download(outcome.name, outcome.bytes, 'text/plain');
}));

function orientationChanged(changed) {
  // The two turns exclude each other, as in the Map menu.
  if (changed === 'rotate-right' && $('rotate-right').checked) $('rotate-left').checked = false;
  if (changed === 'rotate-left' && $('rotate-left').checked) $('rotate-right').checked = false;
  run(() => core('setOrientation', $('rotate-right').checked, $('rotate-left').checked,
    $('mirror-top-bottom').checked, $('mirror-left-right').checked));
}
for (const id of ['rotate-right', 'rotate-left', 'mirror-top-bottom', 'mirror-left-right'])
  $(id).addEventListener('change', () => orientationChanged(id));

$('swap').addEventListener('click', () => run(async () => {
  const outcome = show(await core('swap'));
  if (outcome.ok) download(outcome.name, outcome.bytes);
  state = await core('state');
  $('preview-result').disabled = !state.resultPreview;
  if (state.resultPreview) $('preview-result').checked = true;
  counts = await core('counts');
  refreshRows();
  await drawPreview();
}));

// ---- the preview ---------------------------------------------------------------

const preview = $('preview');
let drawing = false, redraw = false;

function viewCells() { return { width: preview.width / view.p, height: preview.height / view.p }; }

function clampView() {
  const cells = viewCells();
  view.left = Math.round(Math.min(Math.max(view.left, 0), Math.max(0, MAP - cells.width)));
  view.top = Math.round(Math.min(Math.max(view.top, 0), Math.max(0, MAP - cells.height)));
}

async function drawPreview() {
  if (drawing) { redraw = true; return; }
  drawing = true;
  try {
    do {
      redraw = false;
      clampView();
      const cells = viewCells();
      const which = document.querySelector('input[name=preview]:checked').value;
      const picture = await core('render', which, view.left, view.top, cells.width, cells.height, view.p);
      if (picture.rgba) {
        preview.getContext('2d').putImageData(
          new ImageData(new Uint8ClampedArray(picture.rgba.buffer), picture.width, picture.height), 0, 0);
      } else if (picture.text) {
        setStatus(picture.text, false);
      }
      const text = `x ${view.left}-${view.left + cells.width - 1}, y ${view.top}-${view.top + cells.height - 1} · ${SCALE_NAMES[view.p]}`;
      $('view-text').textContent = text;
      preview.dataset.view = [which, view.left, view.top, cells.width, cells.height, view.p].join(',');
      preview.dataset.drawn = String(++previewsDrawn);
    } while (redraw);
  } finally {
    drawing = false;
  }
}

function zoomTo(p, anchorX = preview.width / 2, anchorY = preview.height / 2) {
  if (!PREVIEW_SCALES.includes(p) || p === view.p) return;
  // The cell under the anchor stays where it is.
  const cellX = view.left + anchorX / view.p, cellY = view.top + anchorY / view.p;
  view.p = p;
  view.left = cellX - anchorX / p;
  view.top = cellY - anchorY / p;
  $('zoom').value = String(p);
  drawPreview();
}

function zoomStep(step) {
  const at = PREVIEW_SCALES.indexOf(view.p) + step;
  if (at >= 0 && at < PREVIEW_SCALES.length) zoomTo(PREVIEW_SCALES[at]);
}

function panBy(dx, dy) {
  view.left += dx;
  view.top += dy;
  drawPreview();
}

$('zoom').addEventListener('change', () => zoomTo(Number($('zoom').value)));
$('zoom-in').addEventListener('click', () => zoomStep(1));
$('zoom-out').addEventListener('click', () => zoomStep(-1));
for (const radio of document.querySelectorAll('input[name=preview]')) radio.addEventListener('change', drawPreview);

preview.addEventListener('keydown', (event) => {
  const cells = viewCells();
  const step = Math.max(1, cells.width / 8);
  const moves = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
  if (moves[event.key]) { event.preventDefault(); panBy(...moves[event.key]); }
  else if (event.key === '+' || event.key === '=') { event.preventDefault(); zoomStep(1); }
  else if (event.key === '-') { event.preventDefault(); zoomStep(-1); }
});

let drag = null;
preview.addEventListener('pointerdown', (event) => {
  drag = { x: event.clientX, y: event.clientY, left: view.left, top: view.top };
  preview.setPointerCapture(event.pointerId);
  preview.classList.add('dragging');
});
preview.addEventListener('pointermove', (event) => {
  if (!drag) return;
  const scale = preview.width / preview.getBoundingClientRect().width;
  view.left = drag.left - (event.clientX - drag.x) * scale / view.p;
  view.top = drag.top - (event.clientY - drag.y) * scale / view.p;
  drawPreview();
});
preview.addEventListener('pointerup', () => { drag = null; preview.classList.remove('dragging'); });
preview.addEventListener('wheel', (event) => {
  event.preventDefault();
  const box = preview.getBoundingClientRect();
  const scale = preview.width / box.width;
  if (event.ctrlKey) {
    zoomStep(event.deltaY < 0 ? 1 : -1);
  } else {
    panBy((event.shiftKey ? event.deltaY : event.deltaX) * scale / view.p,
      (event.shiftKey ? 0 : event.deltaY) * scale / view.p);
  }
}, { passive: false });

// ---- start ---------------------------------------------------------------------

// The table's 256 rows are built once the core is there: building them first
// would hold up the worker's start on the page's thread.
ready.then(async (ms) => {
  // When the core had loaded, compiled and started, counted from the page's start.
  document.documentElement.dataset.core = String(Math.round(performance.now()));
  $('swap').disabled = false;
  await refreshAll();
  const total = performance.now();
  setStatus(`Ready: open a source level (the core started in ${Math.round(ms)} ms, the page in ${Math.round(total)} ms)`);
  document.documentElement.dataset.ready = String(Math.round(total));
}, (error) => setStatus(String(error.message || error), false));
