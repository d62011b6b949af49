// The browser build's API under Node: the same inputs give the bytes and the
// sentences karvell-cli gives, and a failure leaves the session usable.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { execFileSync, spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';

import { cli, cliPath, comparePixels, decodePng, level, loadCore, readLevel, root, scratch } from './support.mjs';

const { makeZip } = createRequire(import.meta.url)(`${root}/web/zip.js`);

let core;
let tmp;
before(async () => {
  core = await loadCore();
  tmp = scratch();
});
after(() => tmp.remove());

// A table that moves codes the level uses, drops one, and sends one past 190.
const tableText = '# a hand-made table\n1 5\n5 1\n2 0\n3 200   # no picture\n';

const orientations = [
  { name: 'none', flags: [false, false, false, false], args: [] },
  { name: 'rotate right', flags: [true, false, false, false], args: ['--rotate', 'right'] },
  { name: 'rotate left', flags: [false, true, false, false], args: ['--rotate', 'left'] },
  { name: 'mirror top-bottom', flags: [false, false, true, false], args: ['--mirror', 'top-bottom'] },
  { name: 'mirror left-right', flags: [false, false, false, true], args: ['--mirror', 'left-right'] },
  { name: 'rotate right, both mirrors', flags: [true, false, true, true], args: ['--rotate', 'right', '--mirror', 'top-bottom', '--mirror', 'left-right'] },
];

describe('LVZ files', () => {
  // zlib, stb_image_write and the BMP writer give the page the Linux build's bytes.
  for (const [file, args, flags] of [
    ['zelda.lvz', ['--rotate', 'right'], [true, false, false, false]],
    ['elim.lvz', ['--mirror', 'left-right'], [false, false, false, true]],
    ['turretd.lvz', ['--rotate', 'left', '--mirror', 'top-bottom'], [false, true, true, false]],
  ]) {
    test(`${file} turned with ${args.join(' ')}: karvell-cli's bytes`, () => {
      const turned = core.turnLvz(file, fs.readFileSync(level(file)), ...flags);
      assert.equal(turned.ok, true, turned.text);
      const out = tmp.file(`lvz-${file}`);
      fs.mkdirSync(out, { recursive: true });
      const stem = file.replace('.lvz', '');
      cli('swap', level(`${stem}.lvl`), '--lvz', level(file), '-o', `${out}/${stem}.lvl`, ...args);
      assert.deepEqual(Buffer.from(turned.bytes), fs.readFileSync(`${out}/${file}`));
    });
  }

  test('a file that is no LVZ file is named', () => {
    const turned = core.turnLvz('x.lvz', new TextEncoder().encode('not an LVZ'), true, false, false, false);
    assert.deepEqual([turned.ok, turned.text], [false, 'x.lvz: It is no LVZ file: it does not start with "CONT" and a section count']);
  });
});

describe('swap', () => {
  for (const orientation of orientations) {
    test(`with a table, another level's tileset and ${orientation.name}: karvell-cli's bytes`, () => {
      const session = new core.KarvellSession();
      assert.equal(session.openSource('hockey.lvl', readLevel('hockey.lvl')).ok, true);
      assert.equal(session.openTarget('tactical2.lvl', readLevel('tactical2.lvl')).ok, true);
      assert.equal(session.loadTable('t.txt', new TextEncoder().encode(tableText)).ok, true);
      session.setOrientation(...orientation.flags);
      const outcome = session.swap();
      assert.equal(outcome.ok, true, outcome.text);
      assert.equal(outcome.name, 'hockey.lvl');

      fs.writeFileSync(tmp.file('t.txt'), tableText);
      const expected = tmp.file('cli-hockey.lvl');
      cli('swap', level('hockey.lvl'), '-o', expected, '--tileset', level('tactical2.lvl'), '--table', tmp.file('t.txt'), ...orientation.args);
      assert.deepEqual(Buffer.from(outcome.bytes), fs.readFileSync(expected));
      assert.match(outcome.text, /^Swapped 13,0\d\d tiles into hockey\.lvl \(((turned|mirrored)[a-z ,]*; )?[\d,]+ dropped; .*\)$/);
      session.delete();
    });
  }

  test('a level without a tileset keeps none, as karvell-cli swap without --tileset', () => {
    const session = new core.KarvellSession();
    const opened = session.openSource('smallmap.lvl', readLevel('smallmap.lvl'));
    // No tileset to load into the pickers: said as a fact, not as a failure.
    assert.deepEqual([opened.ok, opened.text], [true, 'smallmap.lvl has no tileset: the tilesets stay as they were']);
    const outcome = session.swap();
    assert.equal(outcome.ok, true, outcome.text);
    cli('swap', level('smallmap.lvl'), '-o', tmp.file('smallmap.lvl'));
    assert.deepEqual(Buffer.from(outcome.bytes), fs.readFileSync(tmp.file('smallmap.lvl')));
    session.delete();
  });

  test('several levels with the same settings: karvell-cli swap --out-dir, with and without --tileset', () => {
    const session = new core.KarvellSession();
    session.loadTable('t.txt', new TextEncoder().encode(tableText));
    session.setOrientation(false, true, true, false);
    fs.writeFileSync(tmp.file('t.txt'), tableText);
    const names = ['duelpub.lvl', 'flagging48b.lvl', 'smallmap.lvl'];
    for (const withTarget of [false, true]) {
      const args = withTarget ? ['--tileset', level('bugbat.lvl')] : [];
      if (withTarget) assert.equal(session.openTarget('bugbat.lvl', readLevel('bugbat.lvl')).ok, true);
      const out = tmp.file(withTarget ? 'batch-target' : 'batch-own');
      cli('swap', ...names.map(level), '--out-dir', out, '--table', tmp.file('t.txt'), '--rotate', 'left', '--mirror', 'top-bottom', ...args);
      for (const name of names) {
        const outcome = session.swapAnother(name, readLevel(name));
        assert.equal(outcome.ok, true, outcome.text);
        assert.match(outcome.text, new RegExp(`^Swapped [\\d,]+ tiles into ${name.replace('.', '\\.')} `));
        assert.deepEqual(Buffer.from(outcome.bytes), fs.readFileSync(`${out}/${name}`), `${name}, target ${withTarget}`);
      }
    }
    session.delete();
  });
});

test('match two tilesets: the table file and the sentence of karvell-cli match', () => {
  for (const [source, target] of [['duelpub.lvl', 'turfwars.lvl'], ['tactical2.lvl', 'hockey.lvl']]) {
    const session = new core.KarvellSession();
    session.openSource(source, readLevel(source));
    session.openTarget(target, readLevel(target));
    const matched = session.matchTiles();
    assert.equal(matched.ok, true);
    const saved = session.saveTable('table.txt');
    assert.equal(saved.ok, true, saved.text);
    assert.match(saved.text, /^Saved the translation table to table\.txt \(\d+ changed codes?\)$/);
    const { stderr } = cli('match', level(source), level(target), '-o', tmp.file('table.txt'));
    assert.equal(matched.text, stderr.trim());
    assert.deepEqual(Buffer.from(saved.bytes), fs.readFileSync(tmp.file('table.txt')));
    session.delete();
  }
});

describe('render', () => {
  const cases = [
    { level: 'hockey.lvl', scale: '1/16', p: 1, area: [0, 0, 1024, 1024] },
    { level: 'hockey.lvl', scale: '1/4', p: 4, area: [360, 430, 310, 150] },
    { level: 'byakko.lvl', scale: '1', p: 16, area: [500, 500, 40, 30] },
    { level: 'smallmap.lvl', scale: '1/2', p: 8, area: [0, 0, 64, 64] },
  ];
  for (const c of cases) {
    test(`${c.level} at ${c.scale}: karvell-cli render's pixels`, () => {
      const session = new core.KarvellSession();
      session.openSource(c.level, readLevel(c.level));
      const picture = session.render('source', ...c.area, c.p);
      cli('render', level(c.level), '-o', tmp.file('r.png'), '--scale', c.scale, '--area', c.area.join(','));
      assert.equal(comparePixels(picture, decodePng(fs.readFileSync(tmp.file('r.png')))), '');
      session.delete();
    });
  }

  test('the result preview is the swapped level as karvell-cli renders it', () => {
    const session = new core.KarvellSession();
    session.openSource('duelpub.lvl', readLevel('duelpub.lvl'));
    session.openTarget('hockey.lvl', readLevel('hockey.lvl'));
    session.setOrientation(true, false, false, false);
    const outcome = session.swap();
    fs.writeFileSync(tmp.file('swapped.lvl'), outcome.bytes);
    const picture = session.render('result', 256, 256, 512, 512, 1);
    cli('render', tmp.file('swapped.lvl'), '-o', tmp.file('s.png'), '--area', '256,256,512,512');
    assert.equal(comparePixels(picture, decodePng(fs.readFileSync(tmp.file('s.png')))), '');
    session.delete();
  });

  test('an area or scale it does not draw is refused with a sentence', () => {
    const session = new core.KarvellSession();
    for (const args of [[0, 0, 10, 10, 3], [0, 0, 10, 10, 32], [0, 0, 0, 10, 1], [0, 0, 1024, 1024, 16]]) {
      const refused = session.render('source', ...args);
      assert.equal(refused.ok, false);
      assert.match(refused.text, /^A preview/);
    }
    session.delete();
  });
});

test('info: the object karvell-cli info --json gives for the level', () => {
  for (const name of ['hockey.lvl', 'pandora.lvl', 'smallmap.lvl']) {
    const session = new core.KarvellSession();
    session.openSource(name, readLevel(name));
    const expected = JSON.parse(cli('info', '--json', level(name)).stdout)[0];
    expected.path = name;
    assert.deepEqual(session.info(), expected);
    session.delete();
  }
});

describe('failures say what the core says and change nothing', () => {
  test('a file that is no level, then a damaged one, then a real swap', () => {
    const session = new core.KarvellSession();
    const text = new TextEncoder().encode('This is a note, not a level.\n');
    const damaged = readLevel('duelpub.lvl').slice(0, 100);
    fs.writeFileSync(tmp.file('damaged.lvl'), damaged);
    // A file without a tileset is taken as a level; what is odd about it is said.
    const notes = session.openSource('notes.lvl', text);
    assert.deepEqual([notes.ok, notes.text], [true, 'notes.lvl has no tileset: the tilesets stay as they were; 7 of 7 records lie outside the map; is this a level?; it ends in 1 byte too few for a record: it is dropped from the new level']);
    const opened = session.openSource('damaged.lvl', damaged);
    assert.equal(opened.ok, false);
    assert.equal(opened.text, 'Cannot read a tileset from "damaged.lvl": it ends inside its colour table');
    // karvell-cli says the same of the damaged level.
    const said = (...args) => execFileSync('sh', ['-c', '"$@" 2>&1 || true', 'sh', process.env.KARVELL_CLI || `${root}/build/test/karvell-cli`, ...args], { encoding: 'utf8' });
    assert.match(said('swap', tmp.file('damaged.lvl'), '-o', tmp.file('never.lvl')),
      /karvell-cli: Cannot read a tileset from ".*damaged\.lvl": it ends inside its colour table/);
    // The window's swap of it: no tileset to write and no record past its head.
    const empty = session.swap();
    assert.deepEqual([empty.ok, empty.text, empty.bytes.length], [true, 'Swapped 0 tiles into damaged.lvl (0 dropped; its records would start at byte 50,076, past the end of the file (100 bytes): it has no records)', 0]);

    assert.equal(session.openSource('duelpub.lvl', readLevel('duelpub.lvl')).ok, true);
    const swapped = session.swap();
    assert.equal(swapped.ok, true, swapped.text);
    cli('swap', level('duelpub.lvl'), '-o', tmp.file('duelpub.lvl'));
    assert.deepEqual(Buffer.from(swapped.bytes), fs.readFileSync(tmp.file('duelpub.lvl')));
    session.delete();
  });

  test('a table file with a bad line is refused whole', () => {
    const session = new core.KarvellSession();
    session.loadTable('good.txt', new TextEncoder().encode('7 8\n'));
    const before = session.table();
    const refused = session.loadTable('bad.txt', new TextEncoder().encode('1 2\n3 four\n'));
    assert.equal(refused.ok, false);
    assert.match(refused.text, /^The table stays as it was: .*bad\.txt.*line 2/);
    assert.deepEqual(session.table(), before);
    session.delete();
  });

  test('swap before any source level', () => {
    const session = new core.KarvellSession();
    assert.deepEqual({ ...session.swap() }, { ok: false, text: 'Choose a source level first', name: '', bytes: null });
    session.delete();
  });
});

describe('files that cannot be used leave the session as it was', () => {
  const empty = new Uint8Array();
  const damaged = () => readLevel('duelpub.lvl').slice(0, 100);

  test('an empty file is no target tileset: refused, and the chosen target stays', () => {
    const session = new core.KarvellSession();
    session.openSource('hockey.lvl', readLevel('hockey.lvl'));
    session.openTarget('tactical2.lvl', readLevel('tactical2.lvl'));
    assert.deepEqual({ ...session.openTarget('empty.lvl', empty) },
      { ok: false, text: 'Cannot read a tileset from "empty.lvl": the file is empty' });
    assert.equal(session.state().targetName, 'tactical2.lvl');
    // The swap keeps hockey.lvl's regions and attributes on tactical2.lvl's tileset.
    const swapped = session.swap();
    assert.doesNotMatch(swapped.text, /metadata left out/);
    cli('swap', level('hockey.lvl'), '-o', tmp.file('kept.lvl'), '--tileset', level('tactical2.lvl'));
    assert.deepEqual(Buffer.from(swapped.bytes), fs.readFileSync(tmp.file('kept.lvl')));
    session.delete();
  });

  // As the window's "Source lvl...": the path is taken, the tilesets stay.
  test('a source that cannot be read leaves the tilesets and the table as they were', () => {
    for (const [name, bytes, text] of [
      ['damaged.lvl', damaged(), 'Cannot read a tileset from "damaged.lvl": it ends inside its colour table'],
      ['empty.lvl', empty, 'Cannot read source level "empty.lvl": the file ends inside its header'],
    ]) {
      const session = new core.KarvellSession();
      session.openSource('hockey.lvl', readLevel('hockey.lvl'));
      session.openTarget('tactical2.lvl', readLevel('tactical2.lvl'));
      session.storeEntry(1, 5);
      const tilesets = [session.tileset('source'), session.tileset('target')];
      assert.deepEqual({ ...session.openSource(name, bytes) }, { ok: false, text }, name);
      assert.deepEqual([session.tileset('source'), session.tileset('target')], tilesets, name);
      assert.equal(session.table()[1], 5);
      assert.deepEqual([session.state().sourceName, session.state().sourcePreview], [name, false]);
      session.delete();
    }
  });

  test('a picture that cannot be read changes nothing', () => {
    const session = new core.KarvellSession();
    session.openSource('hockey.lvl', readLevel('hockey.lvl'));
    const tileset = session.tileset('source');
    assert.deepEqual({ ...session.openSource('damaged.bmp', damaged()) },
      { ok: false, text: 'Cannot read a tileset from "damaged.bmp": it ends inside its colour table' });
    assert.deepEqual(session.tileset('source'), tileset);
    assert.deepEqual([session.state().sourceName, session.state().sourceLevel], ['hockey.lvl', true]);
    const swapped = session.swap();
    cli('swap', level('hockey.lvl'), '-o', tmp.file('hockey.lvl'));
    assert.deepEqual(Buffer.from(swapped.bytes), fs.readFileSync(tmp.file('hockey.lvl')));
    session.delete();
  });
});

test('the table\'s steps undo and redo with the window\'s captions; opening a file is no step of them', () => {
  const session = new core.KarvellSession();
  const captions = () => { const s = session.state(); return [s.canUndo && s.undoCaption, s.canRedo && s.redoCaption]; };
  assert.deepEqual(captions(), [false, false]);
  const stored = [
    [171, 2, 'Code 171 now translates to 2: safe-zone tiles become wall tiles'],
    [5, 0, 'Code 5 now translates to 0: its tiles are dropped'],
    [5, 0, 'Code 5 already translates to 0'],
    [5, 9, 'Code 5 now translates to 9'],
  ];
  for (const [source, target, text] of stored) assert.deepEqual({ ...session.storeEntry(source, target) }, { ok: true, text });
  assert.deepEqual(captions(), ['Undo Code 5 → 9', false]);
  assert.equal(session.undo().text, 'Undid Code 5 → 9');
  assert.equal(session.table()[5], 0);
  assert.deepEqual(captions(), ['Undo Code 5 → 0', 'Redo Code 5 → 9']);
  assert.equal(session.redo().text, 'Redid Code 5 → 9');
  assert.equal(session.table()[5], 9);

  // A level opened on top: its tilesets are no step the table's Undo takes back.
  session.openSource('duelpub.lvl', readLevel('duelpub.lvl'));
  const tileset = session.tileset('target');
  assert.deepEqual(captions(), [false, false]);
  assert.equal(session.undo().text, 'Nothing to undo');
  assert.deepEqual(session.tileset('target'), tileset);
  assert.equal(session.table()[5], 9);
  assert.equal(session.matchTiles().ok, true);
  assert.deepEqual(captions(), ['Undo Match tiles by picture', false]);
  assert.equal(session.undo().text, 'Undid Match tiles by picture');
  assert.equal(session.table()[5], 9);
  assert.deepEqual(captions(), [false, 'Redo Match tiles by picture']);
  session.delete();
});

test('remap turned tiles: the window\'s words, and karvell-cli swap --remap-tiles\'s levels, one and several', () => {
  const session = new core.KarvellSession();
  session.openSource('miniduel.lvl', readLevel('miniduel.lvl'));
  session.setOrientation(true, false, false, false);
  assert.equal(session.state().orientation, 'Turn right');
  session.setRemapTurnedTiles(true);
  assert.equal(session.state().orientation, 'Turn right · Remap turned tiles');
  const swapped = session.swap();
  assert.match(swapped.text, /^Swapped [\d,]+ tiles into miniduel\.lvl \(turned right, remapped [\d,]+ codes to their turned pictures/);
  cli('swap', level('miniduel.lvl'), '-o', tmp.file('miniduel.lvl'), '--rotate', 'right', '--remap-tiles');
  assert.deepEqual(Buffer.from(swapped.bytes), fs.readFileSync(tmp.file('miniduel.lvl')));
  const names = ['miniduel.lvl', 'duelpub.lvl'];
  cli('swap', ...names.map(level), '--out-dir', tmp.file('remapped'), '--rotate', 'right', '--remap-tiles');
  for (const name of names)
    assert.deepEqual(Buffer.from(session.swapAnother(name, readLevel(name)).bytes), fs.readFileSync(tmp.file(`remapped/${name}`)), name);
  session.delete();
});

test('a level swapped with others carries the warnings karvell-cli prints for it', () => {
  const session = new core.KarvellSession();
  const files = {
    'cut.lvl': readLevel('hockey.lvl').slice(0, 30000),
    'notes.lvl': new TextEncoder().encode('This is a note, not a level.\n'),
    'bbase.lvl': readLevel('bbase.lvl'),
  };
  const dir = tmp.file('warned');
  fs.mkdirSync(dir);
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(`${dir}/${name}`, bytes);
  const run = spawnSync(cliPath, ['swap', ...Object.keys(files), '--out-dir', 'out'], { cwd: dir, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  for (const name of Object.keys(files)) {
    const printed = run.stderr.split('\n').filter((line) => line.startsWith(`karvell-cli: warning: ${name}: `) || line.startsWith(`karvell-cli: warning: out/${name}: `))
      .map((line) => line.replace(/^karvell-cli: warning: (out\/)?[^:]+: /, ''));
    const outcome = session.swapAnother(name, files[name]);
    assert.equal(outcome.ok, true, outcome.text);
    assert.deepEqual(outcome.warnings || [], printed, name);
    assert.deepEqual(Buffer.from(outcome.bytes), fs.readFileSync(`${dir}/out/${name}`), name);
  }
  session.delete();
});

test('table edits follow the table window: 0-255 stored, anything else refused', () => {
  const session = new core.KarvellSession();
  assert.equal(session.setTableEntry(5, 0), true);
  assert.equal(session.setTableEntry(6, 255), true);
  assert.equal(session.setTableEntry(7, 256), false);
  assert.equal(session.setTableEntry(7, -1), false);
  const table = session.table();
  assert.deepEqual([table[5], table[6], table[7]], [0, 255, 7]);
  assert.equal(session.resetTable().text, 'Every code translates to itself again');
  assert.equal(session.table()[5], 5);
  session.delete();
});

test('the zip of several levels is one that unzip reads back whole', () => {
  const files = [{ name: 'a.lvl', bytes: readLevel('afterburner.lvl') }, { name: 'карта.lvl', bytes: readLevel('smallmap.lvl') }];
  fs.writeFileSync(tmp.file('out.zip'), makeZip(files));
  const listing = execFileSync('python3', ['-c', `
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for i in z.infolist(): print(i.filename, len(z.read(i)))`, tmp.file('out.zip')], { encoding: 'utf8' });
  assert.equal(listing, `a.lvl 244\nкарта.lvl 4944\n`);
});

describe('the scripted flight', () => {
  const settingsDir = path.join(path.dirname(level('hockey.lvl')), '..', 'settings');
  const settingsFiles = () => [
    { name: 'arena.conf', bytes: new Uint8Array(fs.readFileSync(path.join(settingsDir, 'arena.conf'))) },
    ...fs.readdirSync(path.join(settingsDir, 'svs')).sort().map((name) => ({
      name: `svs/${name}`, bytes: new Uint8Array(fs.readFileSync(path.join(settingsDir, 'svs', name))),
    })),
  ];
  const flights = [
    { name: 'hockey.lvl from its centre, turning, with the afterburner, under the shared arena\'s settings',
      level: 'hockey.lvl', ship: 1, at: [8200, 8200], heading: 270, settings: true,
      keys: '300 up\n60 up right shift\n200 up shift\n90 left\n400 up\n50\n700 down left\n' },
    { name: 'balance.lvl beside a wormhole that pulls it into the wall around it, a Leviathan with svs\'s settings',
      level: 'balance.lvl', ship: 4, at: [2300, 5300], heading: 90, settings: false,
      keys: '300\n200 up\n100 right\n600 up shift\n300 left up\n' },
  ];
  for (const flight of flights) {
    test(`${flight.name}: the bytes of karvell-cli fly --json`, () => {
      const keysFile = tmp.file('keys.txt');
      fs.writeFileSync(keysFile, flight.keys);
      const args = ['fly', level(flight.level), '--ship', String(flight.ship), '--at', flight.at.join(','),
        '--heading', String(flight.heading), '--keys', keysFile, '--json'];
      if (flight.settings) args.push('--settings', path.join(settingsDir, 'arena.conf'));
      const expected = spawnSync(cliPath, args, { encoding: 'utf8' });
      assert.equal(expected.status, 0, expected.stderr);
      const flown = core.flyScript(readLevel(flight.level), flight.ship, flight.at[0], flight.at[1], flight.heading,
        flight.keys, flight.settings ? settingsFiles() : []);
      assert.equal(flown.ok, true, flown.text);
      assert.equal(flown.json, expected.stdout);
      const parsed = JSON.parse(flown.json);
      assert.ok(parsed.events.length > 0);
      // The warnings name the files as the page was given them.
      if (flight.settings) assert.deepEqual(flown.warnings.map((w) => w.replace(/ ".*\//, ' "')), [
        'arena.conf, line 41: cannot open arena settings "flags.conf": No such file or directory',
        'arena.conf, line 43: cannot open arena settings "balls.conf": No such file or directory',
      ]);
    });
  }

  test('a bad keys line is refused with its line, as karvell-cli refuses it', () => {
    const flown = core.flyScript(readLevel('hockey.lvl'), 1, 8200, 8200, 0, '10 up\n5 jump\n', []);
    assert.deepEqual(flown, { ok: false, text: 'keys, line 2: "jump" is no key: the keys are up, down, left, right and shift' });
  });
});
