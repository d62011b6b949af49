// The map editor: the desktop editor's map document and tools in the core,
// driven by pointer and key events on a canvas the core draws.
/* global $, pixelRatio, core, run, show, setStatus, download, tilesets, hasPicture, tileRect, codeKinds, TILE, MAP,
   imageOf, giveBack, readFile, refreshAll, pageRuns, runCommand, commandOfKey, showCommandStates, commandTable, captionInto */
'use strict';

// The core's zoom steps by their pixels a cell: their names (zoomReady).
const EDITOR_SCALE_NAMES = {};
// The tools' keys, from the core's list of tools with their buttons (toolsReady).
const TOOL_KEYS = {};
const mapCanvas = $('map');
// Over the map's canvas, never in it: the regions, the grid and the tools' frames.
const overCanvas = $('map-over');
const ev = { left: 0, top: 0, p: 16 };
let editorState = { editing: false, unsavedEdits: false, dragging: false, paintCode: 1 };
let editorDrawing = false, editorRedraw = false, editorDrawn = 0;
// The cell under the pointer, the pan drag, and whether Space is held.
let pointerCell = null, panDrag = null, spaceHeld = false;
// When the stroke events not yet drawn came, while a benchmark measures.
let strokeEvents = [];

// ---- questions ----------------------------------------------------------------

// The desktop's question boxes: a sentence and named buttons; the answer is
// the index of the button, Escape the last one.
function ask(question, buttons) {
  const dialog = $('ask');
  $('ask-text').textContent = question;
  return new Promise((resolve) => {
    const answer = (index) => { dialog.close(); resolve(index); };
    $('ask-buttons').replaceChildren(...buttons.map((name, index) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = name;
      button.addEventListener('click', () => answer(index));
      return button;
    }));
    dialog.oncancel = (event) => { event.preventDefault(); answer(buttons.length - 1); };
    dialog.showModal();
    dialog.querySelector('button').focus();
  });
}

// ---- the view -------------------------------------------------------------------

// The canvases' size in canvas pixels for the space the page gives them
// now; they take it when the drawing for it arrives, so a resize never shows
// an empty canvas meanwhile.
const viewSize = { width: 640, height: 480 };

// As the preview: one canvas pixel to a screen pixel, so 1x is 16 screen
// pixels a cell on any screen, and 2x and 4x are never blurred.
function layoutEditor() {
  const dpr = pixelRatio();
  const footer = $('footer').getBoundingClientRect().height;
  viewSize.width = Math.max(64, Math.floor($('map-box').clientWidth * dpr));
  viewSize.height = Math.max(256, Math.floor((window.innerHeight - footer - 180) * dpr));
}

function fitCanvases() {
  const dpr = pixelRatio();
  for (const canvas of [mapCanvas, overCanvas]) {
    if (canvas.width !== viewSize.width || canvas.height !== viewSize.height) {
      canvas.width = viewSize.width;
      canvas.height = viewSize.height;
    }
    canvas.style.width = viewSize.width / dpr + 'px';
    canvas.style.height = viewSize.height / dpr + 'px';
  }
}

function editorCells() {
  return {
    width: Math.min(MAP, Math.ceil(viewSize.width / ev.p)),
    height: Math.min(MAP, Math.ceil(viewSize.height / ev.p)),
  };
}

function clampEditorView() {
  const cells = { width: Math.floor(viewSize.width / ev.p), height: Math.floor(viewSize.height / ev.p) };
  ev.left = Math.round(Math.min(Math.max(ev.left, 0), Math.max(0, MAP - cells.width)));
  ev.top = Math.round(Math.min(Math.max(ev.top, 0), Math.max(0, MAP - cells.height)));
}

function cellAt(event) {
  const box = mapCanvas.getBoundingClientRect();
  const x = (event.clientX - box.left - mapCanvas.clientLeft) * mapCanvas.width / mapCanvas.clientWidth;
  const y = (event.clientY - box.top - mapCanvas.clientTop) * mapCanvas.height / mapCanvas.clientHeight;
  return { x: Math.floor(x / ev.p) + ev.left, y: Math.floor(y / ev.p) + ev.top };
}

// What the core lays over the map (never in it): its draw operations in
// their order, each drawn as the desktop draws it. Cells to canvas pixels:
const px = (x) => (x - ev.left) * ev.p, py = (y) => (y - ev.top) * ev.p;
const overTiles = document.createElement('canvas');

// A line along pixel column or row `at` from a to b (both included), crisp.
function pixelLine(g, across, at, a, b) {
  if (across) { g.moveTo(a, at + 0.5); g.lineTo(b + 1, at + 0.5); } else { g.moveTo(at + 0.5, a); g.lineTo(at + 0.5, b + 1); }
}

// A frame's lines: solid black under, dashed colour over.
function framed(g, colour, lines) {
  g.lineWidth = 1;
  for (const [style, dash] of [['#000', []], [colour, [4, 4]]]) {
    g.setLineDash(dash);
    g.strokeStyle = style;
    g.beginPath();
    lines();
    g.stroke();
  }
  g.setLineDash([]);
}

const DRAW_OPS = {
  grid(g, op) {
    g.strokeStyle = op.colour;
    g.lineWidth = 1;
    g.beginPath();
    for (let x = px(op.left); x <= Math.min(px(op.right), overCanvas.width); x += ev.p) pixelLine(g, false, x, 0, overCanvas.height);
    for (let y = py(op.top); y <= Math.min(py(op.bottom), overCanvas.height); y += ev.p) pixelLine(g, true, y, 0, overCanvas.width);
    g.stroke();
  },
  tiles(g, op) {
    if (!op.width) return;
    overTiles.width = op.width;
    overTiles.height = op.height;
    overTiles.getContext('2d').putImageData(imageOf(op), 0, 0);
    g.drawImage(overTiles, px(op.left), py(op.top));
  },
  frame(g, op) {
    const x = px(op.left) + 0.5, y = py(op.top) + 0.5;
    const w = (op.right - op.left) * ev.p - 1, h = (op.bottom - op.top) * ev.p - 1;
    framed(g, op.colour, () => g.rect(x, y, w, h));
  },
  outline(g, op) {
    framed(g, op.colour, () => {
      for (const [side, line, from, to] of op.runs) {
        const far = side === 'right' || side === 'bottom' ? ev.p - 1 : 0;
        if (side === 'top' || side === 'bottom') pixelLine(g, true, py(line) + far, px(from), px(to) - 1);
        else pixelLine(g, false, px(line) + far, py(from), py(to) - 1);
      }
    });
  },
};

// A flying ship, in pixels of the map (16 a cell): its square, and its arrow filled.
DRAW_OPS.ship = (g, op) => {
  const sx = (x) => (x / 16 - ev.left) * ev.p, sy = (y) => (y / 16 - ev.top) * ev.p;
  const half = op.half * ev.p / 16;
  g.lineWidth = 1;
  g.setLineDash([]);
  g.strokeStyle = op.colour;
  g.strokeRect(sx(op.x) - half, sy(op.y) - half, 2 * half, 2 * half);
  g.beginPath();
  op.arrow.forEach(([x, y], i) => (i ? g.lineTo(sx(x), sy(y)) : g.moveTo(sx(x), sy(y))));
  g.closePath();
  g.fillStyle = op.colour;
  g.fill();
  g.strokeStyle = '#000';
  g.stroke();
};

function drawOps(g, ops) {
  for (const op of ops) DRAW_OPS[op.kind](g, op);
}

// What the map's picture was last drawn for (the view and the map's changes),
// and the regions' layer likewise: a drawing that changes neither (a frame
// dragged, a tool chosen) draws only what lies over them.
let mapDrawnFor = '';
const regionLayer = document.createElement('canvas');
let regionsDrawnFor = '';
// Counts the choices of the Regions panel (a box, Show regions, the chosen region).
let regionLook = 0;

function drawOver(ops) {
  const g = overCanvas.getContext('2d');
  g.clearRect(0, 0, overCanvas.width, overCanvas.height);
  g.drawImage(regionLayer, 0, 0);
  if (Array.isArray(ops)) drawOps(g, ops);
  else if (ops && ops.text) setStatus(ops.text, false);
}

// The shown regions over the view, as the core laid them over the desktop's map.
function putRegionLayer(picture) {
  if (regionLayer.width !== viewSize.width || regionLayer.height !== viewSize.height) {
    regionLayer.width = viewSize.width;
    regionLayer.height = viewSize.height;
  }
  const g = regionLayer.getContext('2d');
  g.clearRect(0, 0, regionLayer.width, regionLayer.height);
  if (picture.rgba && picture.width) g.putImageData(imageOf(picture), picture.x, picture.y);
  else if (picture.text) setStatus(picture.text, false);
  giveBack(picture);
}

// Draws what the core holds now; calls while it draws end in one more drawing.
async function drawEditor() {
  if (editorDrawing) { editorRedraw = true; return; }
  editorDrawing = true;
  try {
    do {
      editorRedraw = false;
      layoutEditor();
      clampEditorView();
      const cells = editorCells();
      const { left, top, p } = ev;
      const events = strokeEvents;
      strokeEvents = [];
      const shown = await core('editor');
      showEditorState(shown);
      const view = [left, top, cells.width, cells.height, p, viewSize.width, viewSize.height].join(',');
      const mapFor = `${view},${shown.changes}`;
      const regionsFor = `${view},${shown.regionChanges},${shown.region},${regionLook}`;
      const [picture, regions, ops] = await Promise.all([
        mapFor !== mapDrawnFor ? core('renderMap', left, top, cells.width, cells.height, p) : null,
        regionsFor !== regionsDrawnFor ? core('renderRegions', left, top, cells.width, cells.height, p) : null,
        core('overlay', left, top, cells.width, cells.height, p, $('map-grid').checked)]);
      // A new size comes with both pictures for it (the view's key holds the size).
      fitCanvases();
      if (picture) {
        if (picture.rgba) {
          mapCanvas.getContext('2d').putImageData(imageOf(picture), 0, 0);
          mapDrawnFor = mapFor;
        } else if (picture.text) {
          setStatus(picture.text, false);
          mapDrawnFor = '';
        }
        giveBack(picture);
      }
      if (regions) {
        putRegionLayer(regions);
        regionsDrawnFor = regionsFor;
      }
      drawOver(ops);
      drawOverview();
      // For tests/web/bench.mjs: from each stroke event to the end of the drawing that shows it.
      if (window.karvellLatencies) for (const t of events) window.karvellLatencies.push(performance.now() - t);
      $('map-view').textContent = `x ${left}-${left + cells.width - 1}, y ${top}-${top + cells.height - 1} · ${EDITOR_SCALE_NAMES[p]}`;
      mapCanvas.dataset.view = [left, top, cells.width, cells.height, p].join(',');
      mapCanvas.dataset.drawn = String(++editorDrawn);
      problemsDue();
    } while (editorRedraw);
  } finally {
    editorDrawing = false;
  }
}

// A brush or eraser stroke changes only the cells it passes over: each
// pointer event goes to the core at once (so the core joins the same points
// the desktop's would), and only the cells it changed are drawn, over the
// view as it is. While a drawing of such cells is on its way, the cells of
// later events gather and go in the next one, so a busy worker never leaves
// a queue of drawings behind the pointer.
const stroke = { rects: [], times: [], pointer: null, drawing: false };

// The cells from a to b (both included) that the view shows, or null.
function viewRect(a, b) {
  const cells = editorCells();
  const left = Math.max(Math.min(a.x, b.x), ev.left), right = Math.min(Math.max(a.x, b.x), ev.left + cells.width - 1);
  const top = Math.max(Math.min(a.y, b.y), ev.top), bottom = Math.min(Math.max(a.y, b.y), ev.top + cells.height - 1);
  return left <= right && top <= bottom ? { left, top, right, bottom } : null;
}

// Rectangles that overlap or nearly touch go as one; far-apart ones apart.
function mergedRects(rects) {
  const out = [];
  for (const r of rects) {
    const near = out.find((o) => r.left <= o.right + 2 && o.left <= r.right + 2 && r.top <= o.bottom + 2 && o.top <= r.bottom + 2);
    if (!near) { out.push({ ...r }); continue; }
    near.left = Math.min(near.left, r.left); near.top = Math.min(near.top, r.top);
    near.right = Math.max(near.right, r.right); near.bottom = Math.max(near.bottom, r.bottom);
  }
  return out;
}

function strokeCells(event, rect, cell) {
  if (rect) stroke.rects.push(rect);
  if (window.karvellLatencies) stroke.times.push(event.timeStamp);
  stroke.pointer = cell;
  drawStroke();
}

async function drawStroke() {
  if (stroke.drawing) return;
  stroke.drawing = true;
  try {
    while (stroke.rects.length || stroke.times.length) {
      const rects = mergedRects(stroke.rects), times = stroke.times, at = stroke.pointer;
      stroke.rects = [];
      stroke.times = [];
      const { left, top, p } = ev;
      const [pointer, ...pictures] = await Promise.all([core('pointerLine', at.x, at.y, p),
        ...rects.map((r) => core('renderMap', r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, p))]);
      $('map-pointer').textContent = pointer;
      // The view moved meanwhile: the whole drawing that follows shows the cells.
      if (ev.left !== left || ev.top !== top || ev.p !== p) continue;
      const g = mapCanvas.getContext('2d');
      rects.forEach((r, i) => {
        const picture = pictures[i];
        if (picture.rgba) g.putImageData(imageOf(picture), (r.left - left) * p, (r.top - top) * p);
        giveBack(picture);
      });
      if (window.karvellLatencies) for (const t of times) window.karvellLatencies.push(performance.now() - t);
    }
  } finally {
    stroke.drawing = false;
  }
}

function showEditorState(shown) {
  editorState = shown;
  for (const button of document.querySelectorAll('#tools button[data-tool]')) {
    button.setAttribute('aria-pressed', String(button.dataset.tool === shown.tool));
    // Nothing edits the map while it flies.
    button.disabled = shown.flying;
  }
  showCommandStates(shown.commands);
  $('map-title').textContent = (shown.mapName || 'empty map') + (shown.modified ? ' *' : '');
  $('editor-part').dataset.unsaved = String(shown.unsavedEdits);
  if (shown.paintCode !== paletteCode) { paletteCode = shown.paintCode; drawPalette(); }
  if (shown.changes !== wallSetsChanges || shown.wallSet !== wallSetChosen) drawWallSets(shown);
  if (shown.regionChanges !== regionListChanges || shown.region !== regionListChosen) refreshRegions(shown);
  for (const radio of document.querySelectorAll('input[name=wall-shape]')) radio.checked = radio.value === shown.wallShape;
}

function scrollEditor(dx, dy) {
  ev.left += dx;
  ev.top += dy;
  drawEditor();
}

function zoomEditor(p, anchor) {
  if (!(p in EDITOR_SCALE_NAMES) || p === ev.p) return;
  // The cell under the anchor (the pointer, or the middle) stays under it.
  const at = anchor || { x: viewSize.width / 2, y: viewSize.height / 2 };
  const cellX = ev.left + at.x / ev.p, cellY = ev.top + at.y / ev.p;
  ev.p = p;
  ev.left = cellX - at.x / p;
  ev.top = cellY - at.y / p;
  $('map-zoom').value = String(p);
  drawEditor();
}

async function zoomEditorStep(step, anchor) {
  const p = await core('zoomStep', ev.p, step);
  if (p) zoomEditor(p, anchor);
}

// The scale list, smallest cells first, from the core's zoom steps; the
// editor starts at "Actual size".
const zoomReady = core('zoom').then((zoom) => {
  $('map-zoom').replaceChildren(...[...zoom.steps].reverse().map((step) => {
    EDITOR_SCALE_NAMES[step.cellPixels] = step.name;
    const option = document.createElement('option');
    option.value = String(step.cellPixels);
    option.textContent = step.name;
    return option;
  }));
  ev.p = zoom.actualSize;
  $('map-zoom').value = String(ev.p);
});

// ---- the overview ----------------------------------------------------------------

// The whole map at 1/16, a quarter of it each way, drawn again a moment after
// the map last changed; the view's rectangle over it at every drawing.
const overview = $('overview');
const overviewMap = document.createElement('canvas');
overviewMap.width = overviewMap.height = MAP;
let overviewTimer = 0, overviewChanges = -1;
// The shown regions over the whole map, drawn again as soon as they change.
const overviewRegions = document.createElement('canvas');
overviewRegions.width = overviewRegions.height = MAP;
let overviewRegionsFor = '', overviewRegionsDrawing = false;

async function drawOverviewRegions() {
  if (overviewRegionsDrawing) return;
  overviewRegionsDrawing = true;
  try {
    let wanted;
    do {
      wanted = overviewRegionsFor;
      const picture = await core('renderRegions', 0, 0, MAP, MAP, 1);
      const g = overviewRegions.getContext('2d');
      g.clearRect(0, 0, MAP, MAP);
      if (picture.rgba && picture.width) g.putImageData(imageOf(picture), picture.x, picture.y);
      giveBack(picture);
    } while (wanted !== overviewRegionsFor);
    drawOverview();
  } finally {
    overviewRegionsDrawing = false;
  }
}

function overviewChanged() {
  clearTimeout(overviewTimer);
  overviewTimer = setTimeout(async () => {
    const picture = await core('renderMap', 0, 0, MAP, MAP, 1);
    if (!picture.rgba) return;
    overviewMap.getContext('2d').putImageData(imageOf(picture), 0, 0);
    giveBack(picture);
    drawOverview();
    overview.dataset.drawn = String(Number(overview.dataset.drawn || 0) + 1);
  }, 250);
}

function drawOverview() {
  const scale = overview.width / MAP;
  const cells = editorCells();
  // What the map shows changed: the overview is drawn again a moment later.
  if (editorState.changes !== overviewChanges) {
    overviewChanges = editorState.changes;
    overviewChanged();
  }
  const regionsFor = `${editorState.regionChanges},${editorState.region},${regionLook}`;
  if (regionsFor !== overviewRegionsFor) {
    overviewRegionsFor = regionsFor;
    drawOverviewRegions();
  }
  const g = overview.getContext('2d');
  g.imageSmoothingEnabled = true;
  g.drawImage(overviewMap, 0, 0, overview.width, overview.height);
  g.drawImage(overviewRegions, 0, 0, overview.width, overview.height);
  g.strokeStyle = '#ff0';
  g.lineWidth = 1;
  g.strokeRect(Math.floor(ev.left * scale) + 0.5, Math.floor(ev.top * scale) + 0.5,
    Math.max(2, Math.round(cells.width * scale) - 1), Math.max(2, Math.round(cells.height * scale) - 1));
}

overview.addEventListener('click', (event) => {
  const box = overview.getBoundingClientRect();
  const x = (event.clientX - box.left - overview.clientLeft) * MAP / overview.clientWidth;
  const y = (event.clientY - box.top - overview.clientTop) * MAP / overview.clientHeight;
  const cells = editorCells();
  // The view's middle goes where the click was.
  ev.left = Math.round(x - cells.width / 2);
  ev.top = Math.round(y - cells.height / 2);
  drawEditor();
  mapCanvas.focus({ preventScroll: true });
});

// ---- the palette ----------------------------------------------------------------

let paletteCode = 1;

function cellColour(code) {
  const value = (code * 300000) % 16777215;
  return `rgb(${value & 255},${(value >> 8) & 255},${(value >> 16) & 255})`;
}

// The target tileset's codes 0-255, sixteen a row; codes without a picture in their colour.
function drawPalette() {
  const canvas = $('palette');
  const g = canvas.getContext('2d');
  const set = tilesets.target;
  for (let code = 0; code < 256; code++) {
    const x = (code % 16) * TILE, y = Math.floor(code / 16) * TILE;
    g.fillStyle = cellColour(code);
    g.fillRect(x, y, TILE, TILE);
    if (set.picture && hasPicture(code, set.size)) {
      const r = tileRect(code);
      g.putImageData(set.picture, x - r.left, y - r.top, r.left, r.top, TILE, TILE);
    }
  }
  const x = (paletteCode % 16) * TILE, y = Math.floor(paletteCode / 16) * TILE;
  g.strokeStyle = '#fff';
  g.lineWidth = 2;
  g.strokeRect(x + 1, y + 1, TILE - 2, TILE - 2);
  $('palette-code').textContent = `Paints code ${paletteCode} · ${codeKinds[paletteCode] || ''}`;
}

function paletteCodeAt(event) {
  const canvas = $('palette');
  const box = canvas.getBoundingClientRect();
  const x = Math.floor((event.clientX - box.left - canvas.clientLeft) / TILE);
  const y = Math.floor((event.clientY - box.top - canvas.clientTop) / TILE);
  return x >= 0 && x < 16 && y >= 0 && y < 16 ? y * 16 + x : -1;
}

$('palette').addEventListener('mousemove', (event) => {
  const code = paletteCodeAt(event);
  $('palette').title = code >= 0 ? `Code ${code} · ${codeKinds[code]}` : '';
  $('palette-hover').textContent = code >= 0 ? `code ${code} · ${codeKinds[code]}` : '';
});
$('palette').addEventListener('mouseleave', () => { $('palette-hover').textContent = ''; });
$('palette').addEventListener('click', async (event) => {
  const code = paletteCodeAt(event);
  if (code < 0) return;
  // The keys stay with the map.
  mapCanvas.focus({ preventScroll: true });
  if (wallSlotChosen) {
    // A chosen wall-tile slot takes the code; the brush stays as it was.
    const { set, slot } = wallSlotChosen;
    wallSlotChosen = null;
    await editorCommand('setWallSlot', set, slot, code);
    return;
  }
  await core('setPaintCode', code);
  paletteCode = code;
  drawPalette();
});

// ---- the wall-tile sets -------------------------------------------------------------

// The map's eight sets as Save writes them, each in the 4 x 4 grid map makers
// know; a set's button chooses it for the wall brush (W), Clear empties it,
// and a click on a slot chooses the slot the next palette click fills.
let wallSetsChanges = -1, wallSetChosen = -1, wallSlots = null, wallSlotChosen = null;

function slotAt(canvas, event) {
  const r = canvas.getBoundingClientRect();
  const column = Math.floor((event.clientX - r.left - canvas.clientLeft) / TILE);
  const row = Math.floor((event.clientY - r.top - canvas.clientTop) / TILE);
  return column < 0 || column > 3 || row < 0 || row > 3 || !wallSlots ? null : { slot: wallSlots.layout[row * 4 + column] };
}

async function chooseWallSlot(set, slot) {
  const again = wallSlotChosen && wallSlotChosen.set === set && wallSlotChosen.slot === slot;
  wallSlotChosen = again ? null : { set, slot };
  await core('setWallSet', set);
  setStatus(again ? `Set ${set + 1}, slot ${slot}: not chosen any more`
    : `Set ${set + 1}, slot ${slot} (${wallSlots.slotNames[slot]}): click a tile in the palette to put it there (the first, code 0, empties it); click the slot again to leave it`);
  wallSetsChanges = -1;
  drawEditor();
}

function drawTile(g, code, x, y) {
  const set = tilesets.target;
  if (code === 0) {
    g.fillStyle = '#000';
    g.fillRect(x, y, TILE, TILE);
  } else if (set.picture && hasPicture(code, set.size)) {
    const r = tileRect(code);
    g.putImageData(set.picture, x - r.left, y - r.top, r.left, r.top, TILE, TILE);
  } else {
    g.fillStyle = cellColour(code);
    g.fillRect(x, y, TILE, TILE);
  }
}

async function drawWallSets(shown) {
  wallSetsChanges = shown.changes;
  wallSetChosen = shown.wallSet;
  wallSlots = await core('wallSets');
  const box = $('wall-sets');
  if (box.children.length !== wallSlots.sets.length) {
    box.replaceChildren(...wallSlots.sets.map((codes, set) => {
      const figure = document.createElement('figure');
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = `Set ${set + 1}`;
      button.title = `Draw with set ${set + 1} (W)`;
      button.addEventListener('click', async () => {
        await core('setWallSet', set);
        mapCanvas.focus({ preventScroll: true });
        setTool('wall');
      });
      const clearing = commandTable.get('walls.clear');
      const clear = document.createElement('button');
      clear.type = 'button';
      clear.className = 'clear';
      captionInto(clear, clearing.button);
      clear.title = clearing.tip.replace('%1', String(set + 1));
      clear.addEventListener('click', () => {
        if (wallSlotChosen && wallSlotChosen.set === set) wallSlotChosen = null;
        editorCommand('runCommand', 'walls.clear', { set });
      });
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 4 * TILE;
      canvas.id = `wall-set-${set + 1}`;
      canvas.addEventListener('mousemove', (event) => {
        const at = slotAt(canvas, event);
        if (!at) return;
        const code = wallSlots.sets[set][at.slot];
        const text = `slot ${at.slot} · ${wallSlots.slotNames[at.slot]} · ${code === 0 ? 'unused' : `code ${code}`}`;
        canvas.title = text;
        $('wall-hover').textContent = `set ${set + 1}, ${text}`;
      });
      canvas.addEventListener('mouseleave', () => { $('wall-hover').textContent = ''; });
      canvas.addEventListener('click', (event) => {
        const at = slotAt(canvas, event);
        if (at) chooseWallSlot(set, at.slot);
      });
      figure.append(button, canvas, clear);
      return figure;
    }));
  }
  wallSlots.sets.forEach((codes, set) => {
    const figure = box.children[set];
    figure.querySelector('button').setAttribute('aria-pressed', String(set === shown.wallSet));
    const g = figure.querySelector('canvas').getContext('2d');
    for (let at = 0; at < 16; at++) drawTile(g, codes[wallSlots.layout[at]], (at % 4) * TILE, Math.floor(at / 4) * TILE);
    if (wallSlotChosen && wallSlotChosen.set === set) {
      const at = wallSlots.layout.indexOf(wallSlotChosen.slot);
      g.lineWidth = 1;
      g.strokeStyle = '#000';
      g.strokeRect((at % 4) * TILE + 0.5, Math.floor(at / 4) * TILE + 0.5, TILE - 1, TILE - 1);
      g.setLineDash([2, 2]);
      g.strokeStyle = '#0ff';
      g.strokeRect((at % 4) * TILE + 0.5, Math.floor(at / 4) * TILE + 0.5, TILE - 1, TILE - 1);
      g.setLineDash([]);
    }
  });
}

for (const radio of document.querySelectorAll('input[name=wall-shape]')) {
  radio.addEventListener('change', async () => {
    await core('setWallShape', radio.value);
    mapCanvas.focus({ preventScroll: true });
    setTool('wall');
  });
}

// ---- the regions -------------------------------------------------------------------

// The Regions panel: the map's regions with their colour, tile count and
// properties in short, a box each and "Show regions" to show or hide them;
// a click chooses the one the region tool (G) paints, as the desktop's panel.
let regionListChanges = -1, regionListChosen = -1, regionListAsked = 0;

async function refreshRegions(shown) {
  regionListChanges = shown.regionChanges;
  regionListChosen = shown.region;
  const asked = ++regionListAsked;
  const rows = await core('regions');
  // A later list is on its way.
  if (asked !== regionListAsked) return;
  $('region-list').tBodies[0].replaceChildren(...rows.map((region) => {
    const row = document.createElement('tr');
    row.dataset.key = String(region.key);
    if (region.key === shown.region) row.className = 'chosen';
    row.title = region.tip;
    const name = document.createElement('td');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = region.shown;
    box.setAttribute('aria-label', `Show ${region.name}`);
    box.addEventListener('click', (event) => event.stopPropagation());
    box.addEventListener('change', async () => {
      await core('setRegionShown', region.key, box.checked);
      regionLook++;
      drawEditor();
    });
    const swatch = document.createElement('span');
    swatch.className = 'swatch';
    swatch.style.background = region.colour;
    name.append(box, swatch, region.name);
    const tiles = document.createElement('td');
    tiles.className = 'tiles';
    tiles.textContent = region.tilesText;
    const what = document.createElement('td');
    what.textContent = region.what;
    row.append(name, tiles, what);
    row.addEventListener('click', () => chooseRegion(region.key));
    row.addEventListener('dblclick', () => run(editRegionProperties));
    return row;
  }));
}

async function chooseRegion(key) {
  // The keys stay with the map.
  mapCanvas.focus({ preventScroll: true });
  await core('chooseRegion', key);
  regionLook++;
  if (editorState.tool === 'region') setStatus((await core('editor')).hint);
  drawEditor();
}

// The desktop's name box: the text to start with; null when cancelled.
function askName(title, text) {
  const dialog = $('ask-name');
  $('ask-name-title').textContent = title;
  const input = $('ask-name-text');
  input.value = text;
  return new Promise((resolve) => {
    dialog.returnValue = '';
    dialog.onclose = () => resolve(dialog.returnValue === 'ok' ? input.value : null);
    dialog.showModal();
    input.select();
  });
}

async function newRegion() {
  const name = await askName('New region', await core('newRegionName'));
  if (name !== null) await editorCommand('runCommand', 'region.new', { text: name });
}

async function renameRegion() {
  const read = await core('regionProperties');
  if (!read) return;
  const name = await askName('Rename region', read.name);
  if (name !== null) await editorCommand('runCommand', 'region.rename', { text: name });
}

// A region's properties, as the desktop's dialog sets them: each flag with
// what it does in the game, the auto-warp, the colour; a refusal is said in
// the dialog, which stays open.
async function editRegionProperties() {
  const read = await core('regionProperties');
  if (!read) return;
  const dialog = $('region-dialog');
  $('region-dialog-title').textContent = read.title;
  $('region-name').value = read.name;
  $('region-flags').replaceChildren(...read.flags.map((flag) => {
    const part = document.createElement('div');
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.dataset.chunk = flag.chunk;
    box.checked = flag.on;
    label.title = flag.chunk;
    label.append(box, ' ' + flag.caption);
    const effect = document.createElement('p');
    effect.className = 'effect hint';
    effect.textContent = flag.effect;
    part.append(label, effect);
    return part;
  }));
  const warp = read.autoWarp || { x: 0, y: 0, arena: '' };
  $('region-warp').checked = Boolean(read.autoWarp);
  $('region-warp-x').value = String(warp.x);
  $('region-warp-y').value = String(warp.y);
  $('region-warp-arena').value = warp.arena;
  const warpOn = () => { for (const id of ['region-warp-x', 'region-warp-y', 'region-warp-arena']) $(id).disabled = !$('region-warp').checked; };
  $('region-warp').onchange = warpOn;
  warpOn();
  $('region-colour').value = read.colour;
  let colourChosen = false;
  $('region-colour').oninput = () => { colourChosen = true; };
  $('region-kept').textContent = read.keptText;
  $('region-error').hidden = true;
  const form = dialog.querySelector('form');
  return new Promise((resolve) => {
    form.onsubmit = async (event) => {
      if (event.submitter && event.submitter.value !== 'ok') return;
      event.preventDefault();
      const flags = {};
      for (const box of $('region-flags').querySelectorAll('input')) flags[box.dataset.chunk] = box.checked;
      const report = await core('setRegionProperties', {
        name: $('region-name').value,
        flags,
        autoWarp: $('region-warp').checked
          ? { x: Number($('region-warp-x').value) || 0, y: Number($('region-warp-y').value) || 0, arena: $('region-warp-arena').value }
          : null,
        colour: colourChosen ? $('region-colour').value : null,
      });
      if (!report.ok) {
        $('region-error').textContent = report.text;
        $('region-error').hidden = false;
        return;
      }
      dialog.close('ok');
      show(report);
      drawEditor();
    };
    dialog.onclose = () => resolve();
    dialog.showModal();
  });
}

$('regions-shown').addEventListener('change', async () => {
  await core('setRegionsShown', $('regions-shown').checked);
  regionLook++;
  drawEditor();
});
pageRuns['region.new'] = { run: () => run(newRegion) };
pageRuns['region.rename'] = { run: () => run(renameRegion) };
pageRuns['region.properties'] = { run: () => run(editRegionProperties) };

// ---- tools and their events -----------------------------------------------------

function said(report) {
  if (report && report.text) show(report);
  return report;
}

async function setTool(tool) {
  await core('setTool', tool);
  setStatus((await core('editor')).hint);
  drawEditor();
}

// The tool bar's buttons and the tools' keys, from the core's list of tools.
const toolsReady = core('tools').then((tools) => {
  $('tools').prepend(...tools.map((tool) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.tool = tool.id;
    button.title = tool.title;
    button.textContent = tool.label;
    button.addEventListener('click', () => setTool(tool.id));
    TOOL_KEYS[tool.key] = tool.id;
    return button;
  }));
});

function heldOf(buttons) { return [(buttons & 1) !== 0, (buttons & 4) !== 0, (buttons & 2) !== 0]; }
const BUTTON_NAMES = ['left', 'middle', 'right'];

async function showPointer() {
  if (!pointerCell) return;
  $('map-pointer').textContent = await core('pointerLine', pointerCell.x, pointerCell.y, ev.p);
}

mapCanvas.addEventListener('contextmenu', (event) => event.preventDefault());
mapCanvas.addEventListener('pointerdown', (event) => {
  mapCanvas.focus();
  mapCanvas.setPointerCapture(event.pointerId);
  // The middle button, or Space held, drags the view.
  if (event.button === 1 || (spaceHeld && event.button === 0)) {
    event.preventDefault();
    panDrag = { x: event.clientX, y: event.clientY, left: ev.left, top: ev.top };
    mapCanvas.classList.add('dragging');
    return;
  }
  const cell = cellAt(event);
  pointerCell = cell;
  core('pressWithKeys', BUTTON_NAMES[event.button] || 'left', event.altKey, event.shiftKey, event.ctrlKey || event.metaKey,
    cell.x, cell.y).then(said);
  // A stroke's first cell is drawn alone; the whole view waits for the release.
  if (editorState.strokes && !event.altKey) {
    strokeCells(event, viewRect(cell, cell), cell);
    return;
  }
  drawEditor();
  showPointer();
});
// A brush or eraser stroke changes only the cells of the line from the last
// cell: those are drawn at once. Chromium hands moves to the page once a
// frame; pointerrawupdate comes as each move happens, a frame sooner at most,
// so a stroke follows it where there is one (pointermove then finds its cell
// done already).
const rawMoves = 'onpointerrawupdate' in window;

function strokeMove(event) {
  if (panDrag || !(event.buttons & 3) || !editorState.strokes) return false;
  const cell = cellAt(event);
  if (pointerCell && cell.x === pointerCell.x && cell.y === pointerCell.y) return true;
  const from = pointerCell || cell;
  pointerCell = cell;
  core('move', ...heldOf(event.buttons), cell.x, cell.y).then(said);
  strokeCells(event, viewRect(from, cell), cell);
  return true;
}

if (rawMoves) mapCanvas.addEventListener('pointerrawupdate', strokeMove);
mapCanvas.addEventListener('pointermove', (event) => {
  if (strokeMove(event)) return;
  if (panDrag) {
    const cellsPerPixel = mapCanvas.width / mapCanvas.clientWidth / ev.p;
    ev.left = panDrag.left - (event.clientX - panDrag.x) * cellsPerPixel;
    ev.top = panDrag.top - (event.clientY - panDrag.y) * cellsPerPixel;
    drawEditor();
    return;
  }
  const cell = cellAt(event);
  if (pointerCell && cell.x === pointerCell.x && cell.y === pointerCell.y) return;
  const from = pointerCell || cell;
  pointerCell = cell;
  // A frame being dragged or a floating copy shows with the whole view.
  core('move', ...heldOf(event.buttons), cell.x, cell.y).then(said);
  if (event.buttons || editorState.pasteFloating || editorState.dragging) {
    if (event.buttons && window.karvellLatencies) strokeEvents.push(event.timeStamp);
    drawEditor();
  }
  showPointer();
});
mapCanvas.addEventListener('pointerup', (event) => {
  if (panDrag) {
    panDrag = null;
    mapCanvas.classList.remove('dragging');
    return;
  }
  const cell = cellAt(event);
  core('release', ...heldOf(event.buttons), cell.x, cell.y).then(said);
  drawEditor();
});
mapCanvas.addEventListener('pointerleave', () => { $('map-pointer').textContent = ''; });
mapCanvas.addEventListener('wheel', (event) => {
  event.preventDefault();
  if (event.ctrlKey) {
    const box = mapCanvas.getBoundingClientRect();
    const scale = mapCanvas.width / mapCanvas.clientWidth;
    zoomEditorStep(event.deltaY < 0 ? 1 : -1, { x: (event.clientX - box.left) * scale, y: (event.clientY - box.top) * scale });
    return;
  }
  const cells = (d) => Math.sign(d) * Math.max(1, Math.round(Math.abs(d) / ev.p));
  scrollEditor(cells(event.shiftKey ? event.deltaY : event.deltaX), event.shiftKey ? 0 : cells(event.deltaY));
}, { passive: false });

async function editorCommand(method, ...args) {
  said(await core(method, ...args));
  drawEditor();
}

// A paste starts at the cell under the pointer, or at the view's corner.
pageRuns['map.paste'] = { run: () => {
  const at = pointerCell || { x: ev.left, y: ev.top };
  return editorCommand('runCommand', 'map.paste', at);
} };
$('map-zoom').addEventListener('change', () => zoomEditor(Number($('map-zoom').value)));
// The grid is the view's: the box holds whether it is shown.
pageRuns['map.grid'] = { run: drawEditor };

// The desktop editor's keys, while the focus is in the editor.
$('editor-part').addEventListener('keydown', (event) => {
  if (event.target.tagName === 'INPUT' || event.target.tagName === 'SELECT') return;
  // While the map flies its keys are the flight's.
  const flightName = flying && !event.ctrlKey && !event.metaKey && !event.altKey ? flightKeyName(event) : null;
  if (flightName) {
    event.preventDefault();
    event.stopPropagation();
    if (!event.repeat) flightKey(flightName, true);
    return;
  }
  const key = event.key.toLowerCase();
  const ctrl = event.ctrlKey || event.metaKey;
  const command = commandOfKey('editor', event);
  let done = true;
  if (command) runCommand(command.id);
  else if (ctrl) done = false;
  else if (event.key === 'Escape') {
    if (wallSlotChosen) { wallSlotChosen = null; wallSetsChanges = -1; }
    core('escape');
    drawEditor();
  }
  else if (TOOL_KEYS[key] && !event.altKey) setTool(TOOL_KEYS[key]);
  else if (event.key === ' ') spaceHeld = true;
  else if (event.key.startsWith('Arrow')) {
    const step = Math.max(1, Math.floor(viewSize.width / ev.p / 8));
    const moves = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
    scrollEditor(...moves[event.key]);
  } else if (event.key === '+' || event.key === '=') zoomEditorStep(1);
  else if (event.key === '-') zoomEditorStep(-1);
  else done = false;
  if (done) {
    event.preventDefault();
    // The table's own Ctrl+Z and Ctrl+Y stay with the table.
    event.stopPropagation();
  }
});
$('editor-part').addEventListener('keyup', (event) => {
  if (event.key === ' ') spaceHeld = false;
  const flightName = flying ? flightKeyName(event) : null;
  if (flightName) {
    event.preventDefault();
    flightKey(flightName, false);
  }
});

// ---- Edit Map and Save ----------------------------------------------------------

// A file the user picks for a question's answer ("Add a tileset..."); null when none.
function chooseFile(accept) {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.hidden = true;
    const chosen = (file) => { input.remove(); resolve(file); };
    input.addEventListener('change', () => chosen(input.files[0] || null), { once: true });
    input.addEventListener('cancel', () => chosen(null), { once: true });
    document.body.append(input);
    input.click();
  });
}

// Save, or the question before unsaved edits go: the desktop's questions in
// its words (the core's), each asked here; a level written is downloaded.
async function saveFlow(kind) {
  let step = await core('startFlow', kind);
  let tookFile = false;
  while (!step.done) {
    if (step.tileset) {
      const file = await chooseFile('.bmp,.lvl');
      tookFile = tookFile || Boolean(file);
      step = await core('flowTileset', file ? file.name : '', file ? await readFile(file) : new Uint8Array());
    } else {
      step = await core('answerFlow', await ask(step.question.text, step.question.answers));
    }
  }
  if (step.text) show(step);
  if (step.saved) download(step.name, step.bytes);
  // A tileset taken for the level is the page's target tileset now.
  if (tookFile) await refreshAll();
  if (!$('editor-part').hidden) drawEditor();
  return step;
}

async function saveMap() { return (await saveFlow('save')).saved; }

// Before Edit Map replaces the map or Close puts it away: the desktop's question about unsaved edits.
async function offerToSave() { return (await saveFlow('close')).goOn; }

async function editMap() {
  // The tool bar and the scale list come from the core.
  await Promise.all([toolsReady, zoomReady]);
  if (!await offerToSave()) {
    setStatus('Edit Map cancelled: the editor keeps its unsaved edits');
    return;
  }
  const report = show(await core('editMap'));
  // The core ends a flight over the map it replaced.
  flying = null;
  if (report.ok || (await core('editor')).editing) {
    $('editor-part').hidden = false;
    layoutEditor();
    // As the desktop's: the view starts in the middle of the map.
    ev.left = MAP / 2 - Math.floor(viewSize.width / ev.p / 2);
    ev.top = MAP / 2 - Math.floor(viewSize.height / ev.p / 2);
    paletteCode = -1;
    wallSetsChanges = -1;
    wallSlotChosen = null;
    regionListChanges = -1;
    problemsFor = -1;
    showProblems(await core('problems'));
    await drawEditor();
    $('editor-part').scrollIntoView({ block: 'start' });
    mapCanvas.focus({ preventScroll: true });
  }
}

pageRuns.editMap = { run: () => run(editMap) };
pageRuns['map.save'] = { run: () => run(saveMap) };
$('map-close').addEventListener('click', () => run(async () => {
  // A flight ends with the editor it flies in.
  if (flying) await endFlight(await core('endFlight'));
  if (await offerToSave()) $('editor-part').hidden = true;
}));

// Edits not saved: the browser asks before the page is closed or reloaded.
window.addEventListener('beforeunload', (event) => {
  if (editorState.unsavedEdits) {
    event.preventDefault();
    event.returnValue = '';
  }
});

// A new table or target tileset shows at once, as Save would now write the map.
function editorRefresh() {
  if ($('editor-part').hidden) return;
  paletteCode = -1;
  wallSetsChanges = -1;
  drawEditor();
}

// For the tests: resolves once the core has done all it was asked and the view shows it.
window.karvellEditorSettled = async () => {
  await core('editor');
  await drawEditor();
  while (editorDrawing || stroke.drawing || overviewRegionsDrawing) await new Promise((resolve) => setTimeout(resolve, 10));
};

window.addEventListener('resize', () => { if (!$('editor-part').hidden) drawEditor(); });

// ---- flying the map -------------------------------------------------------------

// Map > "Fly the map": the core flies the ship tick by tick (FlightMode), a
// frame at each requestAnimationFrame, the view following it; the keys go
// to the core as they are pressed and let go. While it flies the map cannot
// be edited; Esc ends it and puts the view back.
let flying = null;
// The browser's names for the keys the core names as the window does.
const FLIGHT_KEY_NAMES = { ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right', Shift: 'Shift', Escape: 'Esc' };

function flightKeyName(event) {
  if (FLIGHT_KEY_NAMES[event.key]) return FLIGHT_KEY_NAMES[event.key];
  // Shift+1 is "!" to event.key: the key's place says which it is.
  const digit = /^(?:Digit|Numpad)([1-8])$/.exec(event.code || '');
  if (digit) return digit[1];
  if (event.code === 'KeyD' || event.key === 'd' || event.key === 'D') return 'D';
  return null;
}

// Tests may hold the time in their hand (window.karvellFlightClock, in milliseconds).
function flightNow() { return window.karvellFlightClock ? window.karvellFlightClock() : performance.now(); }

async function startFlight() {
  const cells = editorCells();
  const at = pointerCell || { x: ev.left + Math.floor(cells.width / 2), y: ev.top + Math.floor(cells.height / 2) };
  const report = show(await core('startFlight', at.x, at.y, Math.round(ev.left), Math.round(ev.top), ev.p));
  if (!report.ok) return;
  // The view centred on the ship at once: a frame of no time flies nothing.
  const first = await core('flightFrame', 0, cells.width, cells.height);
  flying = { last: flightNow(), held: new Set(), left: first.left, top: first.top };
  ev.left = first.left;
  ev.top = first.top;
  mapCanvas.dataset.flightKeys = '';
  mapCanvas.focus({ preventScroll: true });
  await drawEditor();
  $('map-pointer').textContent = first.line;
  requestAnimationFrame(flightLoop);
}

async function endFlight(view) {
  flying = null;
  mapCanvas.dataset.flightKeys = '';
  if (view) {
    ev.left = view.left;
    ev.top = view.top;
    ev.p = view.cellPixels;
    $('map-zoom').value = String(ev.p);
  }
  setStatus(view ? 'The flight ended: the view is back where it was' : 'The flight ended');
  await drawEditor();
  showPointer();
}

async function flightKey(name, down) {
  const outcome = await core('flightKey', name, down);
  if (!flying) return;
  if (outcome.ended) { await endFlight(outcome.ended); return; }
  if (outcome.text) setStatus(outcome.text);
  if (down) flying.held.add(name);
  else flying.held.delete(name);
  // What the core holds now, for the tests to wait on.
  mapCanvas.dataset.flightKeys = [...flying.held].sort().join(' ');
}

// One frame: the ticks the time since the last makes, then the view where
// the ship is and the ship over it. The next frame is asked for once this
// one is drawn, so a busy worker never falls behind by a queue of frames.
async function flightLoop() {
  if (!flying) return;
  const started = performance.now();
  const now = flightNow();
  const ms = now - flying.last;
  flying.last = now;
  const cells = editorCells();
  const frame = await core('flightFrame', ms, cells.width, cells.height);
  if (!flying) return;
  if (!frame.flying) { await endFlight(null); return; }
  if (frame.ticks) {
    if (frame.said.length) setStatus(frame.said[frame.said.length - 1]);
    if (frame.left !== flying.left || frame.top !== flying.top) {
      // The ship crossed a cell: the view follows it, the map drawn again.
      flying.left = frame.left;
      flying.top = frame.top;
      ev.left = frame.left;
      ev.top = frame.top;
      await drawEditor();
    } else {
      // Only the ship moved: what lies over the map is drawn again.
      const { left, top, p } = ev;
      const shown = editorCells();
      const ops = await core('overlay', left, top, shown.width, shown.height, p, $('map-grid').checked);
      if (flying && ev.left === left && ev.top === top && ev.p === p) drawOver(ops);
    }
    $('map-pointer').textContent = frame.line;
    // For tests/web/bench.mjs: from the frame's start to the end of its drawing.
    if (window.karvellFlightFrames) window.karvellFlightFrames.push(performance.now() - started);
  }
  mapCanvas.dataset.flightTick = String(frame.tick);
  requestAnimationFrame(flightLoop);
}

// Keys held when the page loses the keyboard are never let go here.
window.addEventListener('blur', () => {
  if (!flying) return;
  flying.held.clear();
  mapCanvas.dataset.flightKeys = '';
  core('releaseFlightKeys');
});

pageRuns['map.fly'] = { run: () => run(async () => {
  if (flying) await endFlight(await core('endFlight'));
  else await startFlight();
}) };

// ---- arena settings -----------------------------------------------------------------

// Files the user picks, several at once; an empty list when none.
function chooseFiles(accept) {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.multiple = true;
    input.hidden = true;
    const chosen = (files) => { input.remove(); resolve(files); };
    input.addEventListener('change', () => chosen(Array.from(input.files)), { once: true });
    input.addEventListener('cancel', () => chosen([]), { once: true });
    document.body.append(input);
    input.click();
  });
}

// File > "Open arena settings...": a server's settings file with the files it
// includes ({name, file}: a dropped folder's files keep their folders).
async function openArenaSettings(named) {
  if (!named.length) return;
  const files = await Promise.all(named.map(async ({ name, file }) => ({ name, bytes: await readFile(file) })));
  show(await core('openArenaSettings', files));
  await drawEditor();
}

pageRuns['map.arenaSettings'] = { run: () => run(async () => {
  const files = await chooseFiles('.conf,.cfg,text/plain,*');
  await openArenaSettings(files.map((file) => ({ name: file.name, file })));
}) };

// The files of a drop, a folder's with their paths under it.
async function droppedFiles(transfer) {
  const entries = Array.from(transfer.items || []).map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry()).filter(Boolean);
  if (!entries.length) return Array.from(transfer.files).map((file) => ({ name: file.name, file }));
  const out = [];
  const walk = async (entry, prefix) => {
    if (entry.isFile) {
      out.push({ name: prefix + entry.name, file: await new Promise((resolve, reject) => entry.file(resolve, reject)) });
    } else if (entry.isDirectory) {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (!batch.length) break;
        for (const child of batch) await walk(child, prefix + entry.name + '/');
      }
    }
  };
  for (const entry of entries) await walk(entry, '');
  return out;
}

// Settings dropped on the editor: a level has its own place above.
$('editor-part').addEventListener('dragover', (event) => event.preventDefault());
$('editor-part').addEventListener('drop', async (event) => {
  event.preventDefault();
  const files = await droppedFiles(event.dataTransfer);
  if (files.length && !files.some(({ name }) => /\.(lvl|bmp|lvz)$/i.test(name))) run(() => openArenaSettings(files));
});

// ---- the Problems list ----------------------------------------------------------------

// What a server and a ship would trip on, checked by the core in its worker
// a moment after the last edit was drawn (and not while the map flies).
let problemsFor = -1, problemsTimer = 0, problemsChecked = 0, problemRows = [];

function problemsDue() {
  if (!editorState.editing || editorState.flying || editorState.checkChanges === problemsFor) return;
  clearTimeout(problemsTimer);
  problemsTimer = setTimeout(checkProblems, 300);
}

async function checkProblems() {
  if (flying || editorState.checkChanges === problemsFor) return;
  const wanted = editorState.checkChanges;
  $('problems-summary').textContent = 'Checking the map…';
  const result = await core('checkProblems');
  problemsFor = wanted;
  showProblems(result);
  $('problem-list').dataset.checked = String(++problemsChecked);
  // An edit that came meanwhile is checked in its turn.
  problemsDue();
}

function showProblems(result) {
  problemRows = result.rows;
  $('problems-summary').textContent = result.summary;
  $('problem-list').tBodies[0].replaceChildren(...result.rows.map((problem, i) => {
    const row = document.createElement('tr');
    row.tabIndex = 0;
    row.title = problem.kind + (problem.place ? ' at ' + problem.place : '');
    if (i === result.chosen) row.className = 'chosen';
    const cell = document.createElement('td');
    cell.textContent = problem.sentence;
    row.append(cell);
    row.addEventListener('dblclick', () => goToProblem(i));
    row.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      event.stopPropagation();
      goToProblem(i);
    });
    return row;
  }));
}

async function goToProblem(i) {
  const centre = await core('chooseProblem', i);
  if (centre && !flying) {
    const cells = editorCells();
    ev.left = centre.x - Math.floor(cells.width / 2);
    ev.top = centre.y - Math.floor(cells.height / 2);
  }
  if (problemRows[i]) setStatus(problemRows[i].sentence);
  const rows = $('problem-list').tBodies[0].rows;
  for (let k = 0; k < rows.length; k++) rows[k].className = k === i ? 'chosen' : '';
  await drawEditor();
}
