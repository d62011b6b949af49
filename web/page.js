// The page: controls that call the core in worker.js and show what it says.
/* global makeZip */
'use strict';

window.karvellPage = true;
const $ = (id) => document.getElementById(id);
const TILE = 16, COLUMNS = 19, ROWS = 10, TILE_COUNT = 190;
const PREVIEW_SCALES = [1, 2, 4, 8, 16];
const SCALE_NAMES = { 1: '1/16', 2: '1/8', 4: '1/4', 8: '1/2', 16: '1' };
const MAP = 1024;
const FROM_DISK = location.protocol === 'file:';
// What to do when a browser will not start the core from a page on the disk.
const DISK_ADVICE = 'This browser does not start Karvell from a page opened from the disk. ' +
  'Serve the folder with any static web server instead (for example, in the folder: ' +
  'python3 -m http.server 8028, then open http://127.0.0.1:8028/), or use the installed Karvell.';

// ---- the core, in its worker ------------------------------------------------

const pending = new Map();
let nextId = 1;
let coreReady;
let worker = null;
// How long the worker spent on the last command, for the benchmark.
let lastCoreMs = 0, lastCoreOnlyMs = 0;
const ready = new Promise((resolve, reject) => { coreReady = { resolve, reject }; });

function onCoreMessage(event) {
  if (event.type === 'error') { onCoreError(event); return; }
  const message = event.data;
  if ('ready' in message) {
    if (message.ready) coreReady.resolve(message.ms);
    else coreReady.reject(new Error(message.error));
    return;
  }
  const call = pending.get(message.id);
  pending.delete(message.id);
  lastCoreMs = message.ms;
  lastCoreOnlyMs = message.coreMs;
  if ('error' in message) call.reject(new Error(message.error));
  else call.resolve(message.result);
}

function onCoreError(event) {
  coreReady.reject(new Error(event.message || 'the core did not load'));
}

// A browser that refuses the worker throws: that is a start that failed, too.
new Promise((resolve) => resolve(window.karvellWorker || new Worker('worker.js'))).then((started) => {
  worker = started;
  worker.onmessage = onCoreMessage;
  worker.onerror = onCoreError;
  for (const event of window.karvellEarly || []) onCoreMessage(event);
}, (error) => coreReady.reject(error));

// A picture's pixels as a canvas takes them.
function imageOf(picture) {
  return new ImageData(new Uint8ClampedArray(picture.rgba.buffer, picture.rgba.byteOffset, picture.width * picture.height * 4),
    picture.width, picture.height);
}

// Once drawn, a large picture's buffer goes back to the worker for the next
// one (worker.js), so redrawing makes no garbage of megabytes.
function giveBack(picture) {
  if (picture && picture.rgba && picture.rgba.buffer.byteLength >= (1 << 16))
    worker.postMessage({ giveBack: picture.rgba.buffer }, [picture.rgba.buffer]);
}

function core(method, ...args) {
  return ready.then(() => new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    worker.postMessage({ id, method, args });
  }));
}

// ---- what the page shows ------------------------------------------------------

const view = { left: 128, top: 256, p: 1 };
let state = { sourceName: '', targetName: '', hasTarget: false, sourceLevel: false };
let table = Array.from({ length: 256 }, (_, i) => i);
// The core's rows of the table (tableRow): state, tooltip, count, kinds.
let tableRows = [];
let counts = null;
// Each code's kind in the game ("wall tile"), for the table and the editor's palette.
let codeKinds = [];
let selected = -1;
let busy = false;
let started = false;
// Counters the browser tests wait on: commands finished, previews drawn.
let commandsDone = 0, previewsDrawn = 0;

// The status line, and below it the list behind it (a batch's warnings, every kind change).
function setStatus(text, ok = true, { warning = false, list = [], failed = [] } = {}) {
  const status = $('status');
  status.textContent = text;
  status.classList.toggle('error', !ok);
  status.classList.toggle('warning', ok && warning);
  const items = $('status-list');
  items.replaceChildren(...list.map((line) => {
    const item = document.createElement('li');
    item.textContent = line;
    if (failed.includes(line)) item.className = 'failed';
    return item;
  }));
  items.hidden = list.length === 0;
}

function show(report) {
  setStatus(report.text, report.ok, { warning: Boolean(report.warnings && report.warnings.length), list: report.details || [] });
  return report;
}

// The fixed footer's height, which the page keeps clear at its end and when it scrolls a row into view.
new ResizeObserver(() => {
  document.documentElement.style.setProperty('--footer', Math.ceil($('footer').getBoundingClientRect().height) + 'px');
}).observe($('footer'));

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
  if (!started) { setStatus('The core is still starting…'); return; }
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

const tilesets = {
  source: { picture: null, url: '', size: { width: 0, height: 0 }, cursor: 1 },
  target: { picture: null, url: '', size: { width: 0, height: 0 }, cursor: 1 },
};
const tilesetHelp = {
  source: 'Source tileset: the arrow keys move between tiles, Space or Enter selects the tile\'s row',
  target: 'Target tileset: the arrow keys move between tiles, Space or Enter makes the tile the selected row\'s target',
};

async function refreshTilesets() {
  for (const which of ['source', 'target']) {
    const picture = await core('tileset', which);
    const canvas = $(which + '-tileset');
    const set = tilesets[which];
    canvas.width = picture.width || COLUMNS * TILE;
    canvas.height = picture.height || ROWS * TILE;
    set.picture = picture.width ? new ImageData(new Uint8ClampedArray(picture.rgba.buffer), picture.width, picture.height) : null;
    set.size = { width: picture.width, height: picture.height };
    drawTileset(which, false);
    set.url = set.picture ? canvas.toDataURL() : '';
    drawTileset(which);
  }
}

// The picture, the window's white ring around the code the selected row
// chooses, and the keyboard's dashed cursor while the picture has the focus.
function drawTileset(which, marks = true) {
  const canvas = $(which + '-tileset');
  const set = tilesets[which];
  const g = canvas.getContext('2d');
  g.fillStyle = '#000';
  g.fillRect(0, 0, canvas.width, canvas.height);
  if (set.picture) g.putImageData(set.picture, 0, 0);
  if (!marks) return;
  const chosen = selected < 0 ? 0 : which === 'source' ? selected : table[selected];
  if (chosen >= 1 && chosen <= TILE_COUNT) {
    const r = tileRect(chosen);
    g.strokeStyle = '#fff';
    g.lineWidth = 1;
    g.strokeRect(r.left + 0.5, r.top + 0.5, TILE - 1, TILE - 1);
    g.strokeRect(r.left - 0.5, r.top - 0.5, TILE + 1, TILE + 1);
  }
  if (document.activeElement === canvas) {
    const r = tileRect(set.cursor);
    g.strokeStyle = '#fff';
    g.setLineDash([]);
    g.strokeRect(r.left + 1.5, r.top + 1.5, TILE - 3, TILE - 3);
    g.strokeStyle = '#000';
    g.setLineDash([2, 2]);
    g.strokeRect(r.left + 1.5, r.top + 1.5, TILE - 3, TILE - 3);
    g.setLineDash([]);
  }
}

function tileCode(canvas, event) {
  const box = canvas.getBoundingClientRect();
  const x = Math.floor((event.clientX - box.left - canvas.clientLeft) * canvas.width / canvas.clientWidth);
  const y = Math.floor((event.clientY - box.top - canvas.clientTop) * canvas.height / canvas.clientHeight);
  if (x < 0 || y < 0 || x >= COLUMNS * TILE || y >= ROWS * TILE) return 0;
  return COLUMNS * Math.floor(y / TILE) + Math.floor(x / TILE) + 1;
}

// A click goes on to the row's box to type in; a key keeps the focus on the picture.
function chooseTile(which, code, byKey) {
  tilesets[which].cursor = code;
  if (which === 'source') {
    selectRow(code, !byKey, true);
  } else if (selected >= 0) {
    run(() => storeEntry(selected, String(code)));
  } else {
    setStatus('Select a row of the table first, then the target tile it becomes');
    drawTileset(which);
  }
}

for (const which of ['source', 'target']) {
  const canvas = $(which + '-tileset');
  const hover = $(which + '-hover');
  canvas.addEventListener('mousemove', (event) => {
    const code = tileCode(canvas, event);
    hover.textContent = code ? 'code ' + code : '';
    canvas.title = code ? 'Code ' + code : '';
  });
  canvas.addEventListener('mouseleave', () => { hover.textContent = ''; });
  canvas.addEventListener('click', (event) => {
    const code = tileCode(canvas, event);
    if (code) chooseTile(which, code, false);
  });
  canvas.addEventListener('focus', () => drawTileset(which));
  canvas.addEventListener('blur', () => { drawTileset(which); hover.textContent = ''; });
  // As the window's pickers: the arrows move a cursor over the tiles, Space or Enter takes one.
  canvas.addEventListener('keydown', (event) => {
    const set = tilesets[which];
    const column = (set.cursor - 1) % COLUMNS, row = Math.floor((set.cursor - 1) / COLUMNS);
    const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    if (moves[event.key]) {
      event.preventDefault();
      const [dx, dy] = moves[event.key];
      const x = Math.min(Math.max(column + dx, 0), COLUMNS - 1), y = Math.min(Math.max(row + dy, 0), ROWS - 1);
      set.cursor = y * COLUMNS + x + 1;
      hover.textContent = 'code ' + set.cursor;
      canvas.setAttribute('aria-label', `${tilesetHelp[which]}; code ${set.cursor}`);
      drawTileset(which);
    } else if (event.key === ' ' || event.key === 'Enter') {
      event.preventDefault();
      chooseTile(which, set.cursor, true);
    }
  });
}

// ---- the table -----------------------------------------------------------------

const rows = [];

function tileStyle(span, which, code) {
  const set = tilesets[which];
  if (set.url && hasPicture(code, set.size)) {
    const r = tileRect(code);
    span.style.backgroundImage = 'url(' + set.url + ')';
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
    // As the table window: tile, code, count, kind, arrow, target, its tile, its kind.
    const cells = Array.from({ length: 8 }, () => tr.appendChild(document.createElement('td')));
    const sourceTile = cells[0].appendChild(document.createElement('span'));
    sourceTile.className = 'tile';
    cells[1].textContent = code;
    cells[3].className = cells[7].className = 'kind';
    cells[4].textContent = '→';
    cells[4].setAttribute('aria-hidden', 'true');
    const input = cells[5].appendChild(document.createElement('input'));
    input.type = 'text';
    input.inputMode = 'numeric';
    input.tabIndex = -1;
    input.setAttribute('aria-label', 'Target of code ' + code);
    const targetTile = cells[6].appendChild(document.createElement('span'));
    targetTile.className = 'tile';
    input.addEventListener('change', () => run(() => storeEntry(code, input.value)));
    input.addEventListener('focus', () => selectRow(code, false));
    input.addEventListener('keydown', (event) => {
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        moveSelection(event.key === 'ArrowDown' ? 1 : -1);
      } else if (event.key === 'Escape') {
        input.value = input.dataset.shown = String(table[code]);
      }
    });
    tr.addEventListener('click', () => selectRow(code, false));
    body.appendChild(tr);
    rows.push({ tr, sourceTile, count: cells[2], kind: cells[3], input, targetTile, targetKind: cells[7] });
  }
}

// What the core says of each row (its state, tooltip, count and kinds), as the table window shows it.
function refreshRow(code) {
  const row = rows[code];
  const shown = tableRows[code];
  row.tr.className = shown.state + (code === selected ? ' selected' : '') + (hiddenRow(code) ? ' hidden' : '');
  row.tr.title = shown.tip;
  row.count.textContent = shown.count;
  row.kind.textContent = shown.kind;
  row.targetKind.textContent = shown.targetKind;
  // A box being typed in keeps what is typed until it is stored or undone.
  const typing = document.activeElement === row.input && row.input.value !== row.input.dataset.shown;
  if (!typing) row.input.value = row.input.dataset.shown = String(table[code]);
  tileStyle(row.sourceTile, 'source', code);
  tileStyle(row.targetTile, 'target', table[code]);
}

function hiddenRow(code) { return $('used-only').checked && counts !== null && !(counts[code] > 0); }

// The table is one stop of the Tab key: its selected row's box (or its first
// shown row's); the arrow keys move between rows.
function refreshTabStop() {
  let stop = selected >= 0 && !hiddenRow(selected) ? selected : -1;
  for (let code = 0; stop < 0 && code < 256; code++) if (!hiddenRow(code)) stop = code;
  for (let code = 0; code < 256; code++) rows[code].input.tabIndex = code === stop ? 0 : -1;
}

function refreshRows() {
  if (!rows.length) buildTable();
  for (let code = 0; code < 256; code++) refreshRow(code);
  refreshTabStop();
}

async function readTable() {
  tableRows = await core('tableRows');
  table = tableRows.map((row) => row.target);
}

async function refreshTable() {
  await readTable();
  counts = await core('counts');
  $('used-only').disabled = counts === null;
  $('used-only').title = counts === null ? 'Open a source level first' : '';
  refreshRows();
  drawTileset('source');
  drawTileset('target');
}

// Brings a row into sight inside the table's box and the window, clear of
// the table's heading and the status bar (the scroll paddings keep them clear).
function revealRow(code) {
  rows[code].tr.scrollIntoView({ block: 'nearest', inline: 'nearest' });
}

function selectRow(code, focus, reveal = focus) {
  // A row asked for by its code is shown, though the source level does not use it.
  if (hiddenRow(code)) {
    $('used-only').checked = false;
    refreshRows();
  }
  const before = selected;
  selected = code;
  if (before >= 0) refreshRow(before);
  refreshRow(code);
  refreshTabStop();
  if (code >= 1 && code <= TILE_COUNT) tilesets.source.cursor = code;
  if (table[code] >= 1 && table[code] <= TILE_COUNT) tilesets.target.cursor = table[code];
  drawTileset('source');
  drawTileset('target');
  if (focus) rows[code].input.focus({ preventScroll: true });
  if (reveal || focus) revealRow(code);
}

function moveSelection(step) {
  for (let code = selected + step; code >= 0 && code < 256; code += step) {
    if (!hiddenRow(code)) { selectRow(code, true); return; }
  }
}

// The table window's rule for a typed target, in the core.
async function storeEntry(code, text) {
  const report = await core('enterTarget', code, text);
  if (report.ok) await readTable();
  // The box shows the stored number, spelled plainly ("+7" and "007" become "7").
  rows[code].input.value = rows[code].input.dataset.shown = String(table[code]);
  if (!report.ok) { show(report); return; }
  refreshRow(code);
  drawTileset('target');
  show(report);
  await refreshState();
}

$('used-only').addEventListener('change', () => {
  refreshRows();
  if (selected >= 0 && !hiddenRow(selected)) revealRow(selected);
});
$('find-code').addEventListener('change', () => {
  const code = Number($('find-code').value.trim());
  if (Number.isInteger(code) && code >= 0 && code <= 255 && $('find-code').value.trim() !== '') {
    selectRow(code, false, true);
  } else {
    setStatus('Find code: type a code 0-255', false);
  }
});

// ---- the commands -----------------------------------------------------------

// The commands the core's table holds, as the window's menus have them: the
// page makes its buttons, boxes and keys from them (buildBars), and runs
// them in the core unless it has a way of its own (pageRuns: a file, a
// download, a question, its view).
const commandTable = new Map();
const commandElements = new Map();
const pageRuns = {};
let commandBars = {};

// The browser's names for the keys the table writes as the window does.
const KEY_NAMES = { Del: 'Delete', Return: 'Enter', Ins: 'Insert', Esc: 'Escape', PgUp: 'PageUp', PgDown: 'PageDown' };

// "Ctrl+Shift+Z" as {ctrl, shift, alt, key}; the key as a browser names it.
function keyOf(text) {
  const plus = text.endsWith('++');
  const parts = (plus ? text.slice(0, -2) : text).split('+').filter(Boolean);
  const key = plus ? '+' : parts.pop();
  return { ctrl: parts.includes('Ctrl'), shift: parts.includes('Shift'), alt: parts.includes('Alt'), key: KEY_NAMES[key] || key };
}

function keyText(text) {
  const k = keyOf(text);
  return [k.ctrl && 'Ctrl', k.alt && 'Alt', k.shift && 'Shift', k.key].filter(Boolean).join('+');
}

// A letter's Shift counts; a sign's Shift is how the keyboard makes it ("+").
function keyMatches(k, event) {
  if ((event.ctrlKey || event.metaKey) !== k.ctrl || event.altKey !== k.alt) return false;
  if (/^[a-z]$/i.test(k.key)) return event.key.toLowerCase() === k.key.toLowerCase() && event.shiftKey === k.shift;
  return event.key === k.key && (!k.shift || event.shiftKey);
}

// The command of a scope whose key this is, or null.
function commandOfKey(scope, event) {
  for (const command of commandTable.values())
    if (command.scope === scope && command.keys.some((k) => keyMatches(keyOf(k), event))) return command;
  return null;
}

// A caption's access key ("&Match tiles by picture") underlined, and "..." as "…".
function captionInto(element, caption) {
  const text = caption.replace('...', '…');
  const at = text.indexOf('&');
  if (at < 0 || at + 1 >= text.length) { element.textContent = text; return ''; }
  const key = document.createElement('u');
  key.textContent = text[at + 1];
  element.replaceChildren(text.slice(0, at), key, text.slice(at + 2));
  return text[at + 1].toLowerCase();
}

function commandElementId(id) { return id.replace('.', '-').replace(/[A-Z]/g, (c) => '-' + c.toLowerCase()); }

async function runCommand(id) {
  const own = pageRuns[id];
  if (own) return own.run();
  const command = commandTable.get(id);
  if (command.scope === 'editor') return editorCommand('runCommand', id, null); // eslint-disable-line no-undef
  return run(async () => {
    show(await core('runCommand', id, null));
    await refreshTable();
    await refreshState();
  });
}

// A command as the page shows it: a box for a toggle, a file's label for a
// command that takes a file, a button for the others.
function makeCommandElements(command, primary) {
  const id = commandElementId(command.id);
  const own = pageRuns[command.id] || {};
  if (command.toggle) {
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.id = id;
    if (command.tip) label.title = command.tip;
    label.append(box, ' ' + command.button);
    box.addEventListener('change', () => runCommand(command.id));
    commandElements.set(command.id, box);
    return [label];
  }
  if (own.file) {
    const input = document.createElement('input');
    input.type = 'file';
    input.id = own.file.id;
    input.accept = own.file.accept;
    const label = document.createElement('label');
    label.className = 'button';
    label.htmlFor = own.file.id;
    label.id = id;
    const key = captionInto(label, command.button);
    if (key) label.accessKey = key;
    fileInput(input, own.file.run);
    commandElements.set(command.id, label);
    return [input, label];
  }
  const button = document.createElement('button');
  button.type = 'button';
  button.id = id;
  if (primary) button.className = 'primary';
  const key = captionInto(button, command.button);
  if (key) button.accessKey = key;
  const title = command.tip || (command.keys.length ? keyText(command.keys[0]) : '');
  if (title) button.title = title;
  button.addEventListener('click', () => runCommand(command.id));
  commandElements.set(command.id, button);
  return [button];
}

// Each [data-bar] of the page becomes its row of commands, with the page's
// own controls (its [data-slot] children) where the row has their slots.
function buildBars() {
  for (const place of document.querySelectorAll('[data-bar]')) {
    const slots = new Map([...place.querySelectorAll('[data-slot]')].map((e) => [e.dataset.slot, e]));
    const made = [];
    for (const item of commandBars[place.dataset.bar] || []) {
      if (item.kind === 'slot') {
        if (slots.has(item.id)) made.push(slots.get(item.id));
      } else if (commandTable.has(item.id)) {
        made.push(...makeCommandElements(commandTable.get(item.id), item.primary));
      }
    }
    place.replaceWith(...made);
  }
}

// What each command can do now (the core's states): greyed while it can do
// nothing or waits for something, its caption ("Undo Code 1 → 86"), a box's tick.
function showCommandStates(states) {
  for (const [id, state] of Object.entries(states || {})) {
    const element = commandElements.get(id);
    if (!element) continue;
    if ('checked' in state) element.checked = state.checked;
    if (element.tagName === 'LABEL') continue;
    if (!commandTable.get(id).toggle) element.disabled = !state.enabled || state.missing !== '';
    if (state.caption) element.textContent = state.caption;
  }
}

async function readCommands() {
  for (const command of await core('commands')) commandTable.set(command.id, command);
  commandBars = await core('bars');
  const states = await core('commandStates');
  // Shown as they stand from the start: no button is drawn ready and then greyed.
  buildBars();
  showCommandStates(states);
}

// The main window's keys (Ctrl+Z and Ctrl+Y for the table, Ctrl+Enter for
// the swap) anywhere but in the find box, which keeps its own; in a row's box
// a typed target not yet stored is undone first.
document.addEventListener('keydown', (event) => {
  const command = commandOfKey('main', event);
  if (!command || event.target === $('find-code')) return;
  event.preventDefault();
  const row = rows.findIndex((r) => r.input === event.target);
  if ((command.id === 'undo' || command.id === 'redo') && row >= 0 && event.target.value !== String(table[row])) {
    event.target.value = event.target.dataset.shown = String(table[row]);
    return;
  }
  runCommand(command.id);
});

// ---- files ---------------------------------------------------------------------

// Everything the page shows of the core's state but the table and the pictures.
async function refreshState() {
  state = await core('state');
  $('source-name').textContent = state.sourceName || 'None yet';
  $('target-name').textContent = state.hasTarget ? state.targetName : "The source level's own tileset";
  $('forget-target').disabled = !state.hasTarget;
  showCommandStates(state.commands);
  $('orientation').textContent = state.orientation;
  $('swap-hint').textContent = state.sourceLevel ? "Downloads the new level under the source level's name." : 'Open a source level first.';
  $('preview-result').disabled = !state.resultPreview;
  if (!state.resultPreview) document.querySelector('input[name=preview][value=source]').checked = true;
  // The editor shows the map as Save would now write it.
  if (typeof editorRefresh === 'function') editorRefresh();
}

async function refreshAll() {
  await refreshState();
  await refreshTilesets();
  await refreshTable();
  await drawPreview();
}

// A file larger than the core can hold is refused before it is read.
async function tooLarge(file, which) {
  const refused = await core('refusedSize', file.name, file.size, which);
  if (refused.ok) return false;
  show(refused);
  return true;
}

async function openSource(files) {
  if (files.length > 1) return swapAll(files);
  const file = files[0];
  if (await tooLarge(file, 'source')) return;
  const report = show(await core('openSource', file.name, await readFile(file)));
  // A file that could not be read leaves the source level and its preview as they were.
  if (report.ok) document.querySelector('input[name=preview][value=source]').checked = true;
  await refreshAll();
}

async function openTarget(file) {
  if (await tooLarge(file, 'target')) return;
  show(await core('openTarget', file.name, await readFile(file)));
  await refreshAll();
}

// A line of the batch's list names its level unless the core's sentence does.
function namedLine(name, text) { return text.includes(name) ? text : `${name}: ${text}`; }

// A name for the batch's list in the zip that no level of it has.
function reportName(names) {
  for (let n = 1; ; n++) {
    const name = n === 1 ? 'karvell-swapped.txt' : `karvell-swapped-${n}.txt`;
    if (!names.has(name)) return name;
  }
}

// Several levels at once: each swapped with the page's settings, all in one zip,
// under their own names as karvell-cli swap --out-dir writes them; each level's
// warnings and failures listed as karvell-cli prints them, below the status
// line and in a text file inside the zip.
async function swapAll(files) {
  const seen = new Map();
  for (const file of files) {
    if (seen.has(file.name)) {
      setStatus(`Two sources are named "${file.name}": both would be written to the same file in the zip`, false);
      return;
    }
    seen.set(file.name, file);
  }
  const begun = performance.now();
  const done = [];
  const failures = [];
  const lines = [];
  let warnings = 0;
  const warned = new Set();
  for (const [index, file] of files.entries()) {
    setStatus(`Swapping ${file.name} (${index + 1} of ${files.length})…`);
    const outcome = await core('swapAnother', file.name, await readFile(file));
    if (outcome.ok) {
      done.push({ name: outcome.name, bytes: outcome.bytes });
      for (const warning of outcome.warnings || []) {
        lines.push(`warning: ${outcome.name}: ${warning}`);
        warned.add(outcome.name);
        warnings++;
      }
    } else {
      failures.push(outcome.text);
      lines.push(namedLine(file.name, outcome.text));
    }
  }
  const seconds = (performance.now() - begun) / 1000;
  let text = 'Swapped ' + countOf(done.length, 'level', 'levels');
  if (failures.length) text += ', ' + thousands(failures.length) + ' failed,';
  text += ' in ' + seconds.toFixed(1) + ' s';
  const listName = reportName(new Set(done.map((f) => f.name)));
  if (done.length) {
    const zipped = [...done];
    // Only when some level was warned of: a batch that went as it should is levels alone.
    if (warnings) zipped.push({ name: listName, bytes: new TextEncoder().encode([...lines, text, ''].join('\n')) });
    download('karvell-swapped.zip', makeZip(zipped), 'application/zip');
    text += ' into karvell-swapped.zip';
  }
  if (failures.length) text += ': ' + failures.join('; ');
  if (warnings) {
    text += (failures.length ? '; ' : ': ') + countOf(warnings, 'warning', 'warnings') + ' for ' +
      countOf(warned.size, 'level', 'levels') + ', listed below' + (done.length ? ` and in ${listName} in the zip` : '');
  }
  setStatus(text, failures.length === 0, { warning: warnings > 0, list: lines, failed: lines.filter((l) => !l.startsWith('warning: ')) });
}

// A file input (or its id) whose choice runs `handler` with the files.
function fileInput(input, handler) {
  if (typeof input === 'string') input = $(input);
  input.addEventListener('change', () => {
    const files = Array.from(input.files);
    input.value = '';
    if (files.length) run(() => handler(files));
  });
}
fileInput('source-file', openSource);
fileInput('target-file', (files) => openTarget(files[0]));
pageRuns.loadTable = {
  file: {
    id: 'table-file',
    accept: '.txt,text/plain',
    run: async (files) => {
      show(await core('loadTable', files[0].name, await readFile(files[0])));
      await refreshTable();
      await refreshState();
    },
  },
  run: () => $('table-file').click(),
};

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

pageRuns.saveTable = { run: () => run(async () => {
  const outcome = show(await core('saveTable', 'table.txt'));
  if (outcome.ok) download(outcome.name, outcome.bytes, 'text/plain');
}) };

// "Swap tiles!" downloads the new level under the source level's name.
pageRuns.swap = { run: () => run(async () => {
  const outcome = show(await core('swap'));
  if (outcome.ok) download(outcome.name, outcome.bytes);
  await refreshState();
  if (state.resultPreview) $('preview-result').checked = true;
  counts = await core('counts');
  await readTable();
  refreshRows();
  await drawPreview();
}) };

// ---- the preview ---------------------------------------------------------------

// One canvas pixel to a screen pixel: the canvas is as wide as its row and
// as high as the window leaves it, in whole screen pixels and whole cells,
// never larger than the map at the scale; at 1/16 the whole map.
const preview = $('preview');
let drawing = false, redraw = false;
// The space the canvas was last sized for: width of its row, height of the window, pixel ratio.
let sizedFor = '';

function pixelRatio() { return window.devicePixelRatio || 1; }

function previewSpace() { return [$('preview-box').clientWidth, window.innerHeight, pixelRatio()].join(','); }

function layoutPreview() {
  sizedFor = previewSpace();
  const dpr = pixelRatio();
  const map = MAP * view.p;
  const wide = Math.floor($('preview-box').clientWidth * dpr);
  const footer = $('footer').getBoundingClientRect().height;
  const high = Math.floor(Math.max(240, window.innerHeight - footer - 110) * dpr);
  const width = Math.floor(Math.min(wide, map) / view.p) * view.p;
  const height = Math.floor(Math.min(view.p === 1 ? map : high, map) / view.p) * view.p;
  if (preview.width !== width || preview.height !== height) {
    preview.width = Math.max(width, view.p);
    preview.height = Math.max(height, view.p);
  }
  preview.style.width = preview.width / dpr + 'px';
  preview.style.height = preview.height / dpr + 'px';
}

function viewCells() { return { width: preview.width / view.p, height: preview.height / view.p }; }

function clampView() {
  const cells = viewCells();
  view.left = Math.round(Math.min(Math.max(view.left, 0), Math.max(0, MAP - cells.width)));
  view.top = Math.round(Math.min(Math.max(view.top, 0), Math.max(0, MAP - cells.height)));
}

async function drawPreview() {
  if (drawing) { redraw = true; return; }
  drawing = true;
  preview.dataset.drawing = '1';
  try {
    do {
      redraw = false;
      layoutPreview();
      clampView();
      // What this drawing shows, kept apart: a drag goes on moving the view while the core draws.
      const cells = viewCells();
      const { left, top, p } = view;
      const which = document.querySelector('input[name=preview]:checked').value;
      // Nothing to draw yet: black, without asking the core for a black picture.
      const picture = state[which + 'Preview']
        ? await core('render', which, left, top, cells.width, cells.height, p)
        : { blank: true };
      if (picture.blank) {
        const g = preview.getContext('2d');
        g.fillStyle = '#000';
        g.fillRect(0, 0, preview.width, preview.height);
      } else if (picture.rgba) {
        if (picture.width === preview.width && picture.height === preview.height) {
          preview.getContext('2d').putImageData(imageOf(picture), 0, 0);
        } else {
          redraw = true;  // the canvas changed size while the core drew
        }
        giveBack(picture);
      } else if (picture.text) {
        setStatus(picture.text, false);
      }
      const text = `x ${left}-${left + cells.width - 1}, y ${top}-${top + cells.height - 1} · ${SCALE_NAMES[p]}`;
      $('view-text').textContent = text;
      preview.dataset.view = [which, left, top, cells.width, cells.height, p].join(',');
      preview.dataset.drawn = String(++previewsDrawn);
    } while (redraw);
  } finally {
    drawing = false;
    delete preview.dataset.drawing;
  }
}

function zoomTo(p) {
  if (!PREVIEW_SCALES.includes(p) || p === view.p) return;
  // The cell in the middle stays in the middle, though the canvas may change size.
  const cellX = view.left + preview.width / 2 / view.p, cellY = view.top + preview.height / 2 / view.p;
  view.p = p;
  layoutPreview();
  view.left = cellX - preview.width / 2 / p;
  view.top = cellY - preview.height / 2 / p;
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
  const cellsPerCssPixel = pixelRatio() / view.p;
  view.left = drag.left - (event.clientX - drag.x) * cellsPerCssPixel;
  view.top = drag.top - (event.clientY - drag.y) * cellsPerCssPixel;
  drawPreview();
});
preview.addEventListener('pointerup', () => { drag = null; preview.classList.remove('dragging'); });
preview.addEventListener('wheel', (event) => {
  event.preventDefault();
  const cellsPerCssPixel = pixelRatio() / view.p;
  if (event.ctrlKey) {
    zoomStep(event.deltaY < 0 ? 1 : -1);
  } else {
    panBy((event.shiftKey ? event.deltaY : event.deltaX) * cellsPerCssPixel,
      (event.shiftKey ? 0 : event.deltaY) * cellsPerCssPixel);
  }
}, { passive: false });

// A new width of the row, a new height of the window or another pixel ratio
// (the window moved to another screen, or the page zoomed) sizes the canvas again.
function previewSpaceChanged() {
  if (started && previewSpace() !== sizedFor) drawPreview();
}
new ResizeObserver(previewSpaceChanged).observe($('preview-box'));
window.addEventListener('resize', previewSpaceChanged);
// A pixel ratio is watched through the one media query that matches it now.
(function watchPixelRatio() {
  matchMedia(`(resolution: ${pixelRatio()}dppx)`).addEventListener('change', () => {
    previewSpaceChanged();
    watchPixelRatio();
  }, { once: true });
})();

// ---- the page as an app ----------------------------------------------------------

// Served, the page keeps its files in a service worker once it is ready, so
// that it opens again with no network (and Chromium offers to install it).
function keepForOffline() {
  if (FROM_DISK || !('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('sw.js').then((registration) => {
    document.documentElement.dataset.offline = 'registered';
    const kept = () => { document.documentElement.dataset.offline = 'kept'; };
    if (registration.active) kept();
    else navigator.serviceWorker.ready.then(kept);
  }, (error) => { document.documentElement.dataset.offline = 'failed: ' + error.message; });
}

// A level opened with the installed app (file handling) becomes the source level.
function openLaunchedFiles() {
  if (!('launchQueue' in window)) return;
  window.launchQueue.setConsumer(async (params) => {
    if (!params.files || params.files.length === 0) return;
    const files = await Promise.all(params.files.map((handle) => handle.getFile()));
    run(() => openSource(files));
  });
}

// ---- start ---------------------------------------------------------------------

if (FROM_DISK) setStatus('Starting the core from the disk…');
// A browser that neither starts the core nor says why would leave the page
// waiting for ever: from the disk, a few seconds are more than enough.
const diskTimer = FROM_DISK ? setTimeout(() => setStatus(DISK_ADVICE, false), 4000) : 0;

// The table's 256 rows are built once the core is there: building them first
// would hold up the worker's start on the page's thread.
ready.then(async (ms) => {
  clearTimeout(diskTimer);
  // When the core had loaded, compiled and started, counted from the page's start.
  document.documentElement.dataset.core = String(Math.round(performance.now()));
  started = true;
  codeKinds = await core('kinds');
  await readCommands();
  await refreshAll();
  const total = performance.now();
  setStatus(`Ready: open a source level (the core started in ${Math.round(ms)} ms, the page in ${Math.round(total)} ms)`);
  document.documentElement.dataset.ready = String(Math.round(total));
  keepForOffline();
  openLaunchedFiles();
}, (error) => {
  clearTimeout(diskTimer);
  setStatus(FROM_DISK && !error.advice ? DISK_ADVICE : String(error.message || error), false);
  document.documentElement.dataset.failed = 'true';
});
