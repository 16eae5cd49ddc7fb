// The dialog service's page script: window.alert shows a native message box. confirm and
// prompt keep their standard behaviour.
(function () {
  'use strict';
  const marco = window.__MARCO__;
  if (!marco || marco.dialog) return;
  function message(mensaje, opciones) {
    const o = opciones || {};
    const args = { message: String(mensaje) };
    if (o.title !== undefined) args.title = String(o.title);
    if (o.kind !== undefined) args.kind = String(o.kind);
    return marco.invoke('plugin:dialog|message', args);
  }
  Object.defineProperty(marco, 'dialog', { value: Object.freeze({ message: message }), enumerable: true });
  window.alert = function (mensaje) {
    message(mensaje === undefined ? '' : mensaje).catch(function () {});
  };
})();
