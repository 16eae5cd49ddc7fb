// The process service's page script: exit(code) and relaunch().
(function () {
  'use strict';
  const marco = window.__MARCO__;
  if (!marco || marco.process) return;
  function exit(codigo) {
    return marco.invoke('plugin:process|exit', { code: codigo === undefined ? 0 : codigo });
  }
  function relaunch() {
    return marco.invoke('plugin:process|restart', {});
  }
  Object.defineProperty(marco, 'process', { value: Object.freeze({ exit: exit, relaunch: relaunch }), enumerable: true });
})();
