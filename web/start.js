// Loaded first, before the page is laid out: the core's worker starts loading
// and compiling while the rest of the page is still being read. What it says
// before page.js listens is kept for page.js.
//
// Opened from the disk (a file: address) a browser starts no worker from a
// file and fetches no WebAssembly, but it still runs a plain script beside
// the page: karvell-core-file.js holds the core, its WebAssembly and worker.js
// as one text, and the worker is made from that. The one-file page has the
// same text inside it already.
'use strict';
window.karvellEarly = [];
window.karvellWorker = (() => {
  const listened = (worker) => {
    worker.onmessage = (event) => window.karvellEarly.push(event);
    worker.onerror = (event) => window.karvellEarly.push(event);
    return worker;
  };
  const fromText = (text) => listened(new Worker(URL.createObjectURL(new Blob([text], { type: 'text/javascript' }))));
  try {
    if (window.karvellCoreText) return Promise.resolve(fromText(window.karvellCoreText));
    if (location.protocol !== 'file:') return Promise.resolve(listened(new Worker('worker.js')));
  } catch (error) {
    return Promise.reject(error);
  }
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'karvell-core-file.js';
    script.onload = () => {
      try {
        resolve(fromText(window.karvellCoreText));
      } catch (error) {
        reject(error);
      }
    };
    script.onerror = () => reject(Object.assign(new Error('The page cannot start: karvell-core-file.js is not ' +
      'beside index.html. Unzip the whole folder, then open index.html in it.'), { advice: true }));
    document.head.appendChild(script);
  });
})();
