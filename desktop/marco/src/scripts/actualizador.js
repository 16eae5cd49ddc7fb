// The updater service's page script: check() and downloadAndInstall(avance).
(function () {
  'use strict';
  const marco = window.__MARCO__;
  if (!marco || marco.updater) return;
  function check() {
    return marco.invoke('plugin:updater|check', {});
  }
  // `avance`, when given, is called with {recibidos, total} while the package downloads; the
  // progress travels on an event of this call's own.
  async function downloadAndInstall(avance) {
    if (typeof avance !== 'function') {
      return marco.invoke('plugin:updater|download_and_install', {});
    }
    const canal = 'marco://actualizacion/' + Date.now().toString(36) + '-' +
        Math.random().toString(36).slice(2);
    const dejar = await marco.event.listen(canal, (e) => avance(e.payload));
    try {
      return await marco.invoke('plugin:updater|download_and_install', { canal: canal });
    } finally {
      dejar();
    }
  }
  Object.defineProperty(marco, 'updater', {
    value: Object.freeze({ check: check, downloadAndInstall: downloadAndInstall }), enumerable: true,
  });
})();
