// Appended inside karvell-core.js (--post-js). The in-memory file system grows
// a file past 1 MiB by an eighth at a time, copying all of it each time, so a
// full level written block by block was copied a dozen times over and that
// copying took most of a swap. Doubling keeps the copying to about the file's
// own size. Everything else about the files is as emscripten makes it.
/* global MEMFS */
MEMFS.expandFileStorage = function (node, newCapacity) {
  var prevCapacity = node.contents ? node.contents.length : 0;
  if (prevCapacity >= newCapacity) return;
  newCapacity = Math.max(newCapacity, prevCapacity * 2, 256);
  var oldContents = node.contents;
  node.contents = new Uint8Array(newCapacity);
  if (node.usedBytes > 0) node.contents.set(oldContents.subarray(0, node.usedBytes), 0);
};
