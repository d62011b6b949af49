// Loaded first, before the page is laid out: the core's worker starts loading
// and compiling while the rest of the page is still being read. What it says
// before page.js listens is kept for page.js.
'use strict';
window.karvellWorker = new Worker('worker.js');
window.karvellEarly = [];
window.karvellWorker.onmessage = (event) => window.karvellEarly.push(event);
window.karvellWorker.onerror = (event) => window.karvellEarly.push(event);
