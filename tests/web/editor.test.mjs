// The map editor of the page: the core's editor under Node saves what the
// desktop editor's Save writes for the same commands (karvell-edit-replay
// replays them natively), and draws what karvell-cli render draws of the
// saved level.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { cli, comparePixels, decodePng, editSession, loadCore, readLevel, replayedNatively, scratch } from './support.mjs';

let core, tmp;
before(async () => {
  core = await loadCore();
  tmp = scratch();
});
after(() => tmp.remove());

// The commands of edit-session.json through the core's bindings, as the page calls them.
function replayThroughCore(session) {
  const held = { left: false, middle: false, right: false };
  let saved = null;
  for (const c of editSession) {
    const button = c.button || 'left';
    switch (c.do) {
      case 'editMap': assert.equal(session.editMap().ok, true); break;
      case 'code': session.setPaintCode(c.code); break;
      case 'tool': assert.equal(session.setTool(c.tool), true); break;
      case 'press': held[button] = true; session.press(button, Boolean(c.alt), c.x, c.y); break;
      case 'move': session.move(held.left, held.middle, held.right, c.x, c.y); break;
      case 'release': held[button] = false; session.release(held.left, held.middle, held.right, c.x, c.y); break;
      case 'copy': session.copy(); break;
      case 'cut': session.cut(); break;
      case 'paste': session.startPaste(c.x, c.y); break;
      case 'delete': session.deleteSelection(); break;
      case 'undo': session.mapUndo(); break;
      case 'redo': session.mapRedo(); break;
      case 'save': saved = session.saveMap(); break;
      default: throw new Error('no such command: ' + c.do);
    }
  }
  return saved;
}

// The picture karvell-cli render draws of a level over cells (x, y, w, h) at 1x.
function rendered(file, [x, y, w, h], scale = '1') {
  const png = tmp.file('rendered.png');
  cli('render', file, '-o', png, '--scale', scale, '--area', [x, y, w, h].join(','));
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
    // 4x is 2x twice as large.
    const twice = session.renderMap(500, 510, 3, 2, 32), four = session.renderMap(500, 510, 3, 2, 64);
    assert.equal(four.width, 2 * twice.width);
    for (let y = 0; y < four.height; y++)
      for (let x = 0; x < four.width; x++)
        for (let k = 0; k < 4; k++)
          assert.equal(four.rgba[(y * four.width + x) * 4 + k], twice.rgba[((y >> 1) * twice.width + (x >> 1)) * 4 + k]);
    assert.equal(session.pointerLine(2000, 3, 64), 'x 2000, y 3 · outside the map · 4x');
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
