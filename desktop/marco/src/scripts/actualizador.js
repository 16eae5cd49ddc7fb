// The updater service's page script: check() and downloadAndInstall().
(function () {
  'use strict';
  const marco = window.__MARCO__;
  if (!marco || marco.updater) return;
  function check(opciones) {
    return marco.invoke('plugin:updater|check', opciones || {});
  }
  function downloadAndInstall(opciones) {
    return marco.invoke('plugin:updater|download_and_install', opciones || {});
  }
  Object.defineProperty(marco, 'updater', {
    value: Object.freeze({ check: check, downloadAndInstall: downloadAndInstall }), enumerable: true,
  });
})();
