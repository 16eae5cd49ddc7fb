// The framework's core page script: creates window.__MARCO__ with invoke() and the event member.
// Injected at document start into the top frame of the application's own documents only: it
// carries the per-run call key, which no other document may see. A script, an image or an SVG
// file of the application shown as the page is no document of it, and gets nothing.
(function () {
  'use strict';
  if (document.contentType !== 'text/html') return;
  // The engine matches hosts without their ports: the origin is checked whole here.
  const propios = @@MARCO_ORIGENES@@;
  if (propios.indexOf(location.protocol + '//' + location.host) < 0) return;
  if (Object.prototype.hasOwnProperty.call(window, '__MARCO__')) return;
  const manejadores = window.webkit && window.webkit.messageHandlers;
  const canal = manejadores && manejadores.marco;
  if (!canal) return;
  // Captured now, before any page script can replace them.
  const enviar = canal.postMessage.bind(canal);
  const aTexto = JSON.stringify;
  const deTexto = JSON.parse;
  const Promesa = window.Promise;
  const llave = '@@MARCO_LLAVE@@';

  const aBase64 = window.btoa.bind(window);
  const deCodigos = String.fromCharCode;

  // Raw bytes travel as Base64: a typed array reaches the native side as a plain object.
  function bytesDe(args) {
    let u8;
    if (args instanceof ArrayBuffer) u8 = new Uint8Array(args);
    else if (ArrayBuffer.isView(args)) u8 = new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
    else return null;
    const trozos = [];
    for (let i = 0; i < u8.length; i += 0x8000) {
      trozos.push(deCodigos.apply(null, u8.subarray(i, i + 0x8000)));
    }
    return aBase64(trozos.join(''));
  }

  // Pending calls: id -> the parts of its answer that the native side sent ahead, parsed on
  // arrival (null until one comes).
  const adelantadas = new Map();
  const ninguna = Object.freeze([]);
  // Numbers start at random, so that a part sent to a document that has since been replaced by
  // another of the application finds no call of that number waiting there.
  let ultimaLlamada = window.crypto.getRandomValues(new Uint32Array(1))[0] * 2048;

  // True when the call waits for it. `esValor`: the text is the part's value (a string the
  // native side made), not its JSON text.
  function recibirParte(id, texto, esValor) {
    if (!adelantadas.has(id)) return false;
    let valor;
    if (esValor === true) valor = String(texto);
    else try { valor = deTexto(texto); } catch (e) { valor = e; }
    let lista = adelantadas.get(id);
    if (lista === null) adelantadas.set(id, lista = []);
    lista.push(valor);
    return true;
  }

  // A small answer is the text {"ok":..,"valor"|"error":..}; a large one is {valor, partes?}
  // with the value's JSON text, and where each part sent ahead goes in it: a part at the empty
  // path is the whole value, and the others go into it. Failures go to
  // `rechazar` rather than being thrown: a throw costs the engine a stack capture, on every
  // failed call.
  function desenvolver(respuesta, partes, resolver, rechazar) {
    if (typeof respuesta === 'string') {
      const r = deTexto(respuesta);
      if (r.ok) resolver(r.valor);
      else rechazar(r.error);
      return;
    }
    const rutas = typeof respuesta.partes === 'string' ? deTexto(respuesta.partes) : [];
    if (rutas.length !== partes.length || partes.some(function (p) { return p instanceof Error; })) {
      rechazar('La respuesta de la orden llegó incompleta.');
      return;
    }
    const entera = rutas.findIndex(function (ruta) { return ruta.length === 0; });
    const valor = entera < 0 ? deTexto(respuesta.valor) : partes[entera];
    rutas.forEach(function (ruta, i) {
      if (i === entera) return;
      let destino = valor;
      for (let k = 0; k < ruta.length - 1; k++) destino = destino[ruta[k]];
      destino[ruta[ruta.length - 1]] = partes[i];
    });
    resolver(valor);
  }

  // Sends one call; resolves with the answer, rejects with the answer's reason (any JSON
  // value). The arguments are serialised here so that a value that cannot be cloned never
  // leaves the call pending.
  function invoke(orden, args) {
    let mensaje;
    const id = ++ultimaLlamada;
    // One JSON text, read on the native side in one go.
    try {
      const cabeza = '{"llave":"' + llave + '","id":' + id + ',"orden":' + aTexto(String(orden));
      const bytes = bytesDe(args);
      if (bytes !== null) {
        mensaje = cabeza + ',"bytes":"' + bytes + '"}';
      } else {
        const texto = aTexto(args === undefined ? {} : args);
        if (texto === undefined) throw new TypeError('the arguments cannot be sent as JSON');
        mensaje = cabeza + ',"args":' + texto + '}';
      }
    } catch (e) {
      return Promesa.reject(e);
    }
    adelantadas.set(id, null);
    return new Promesa(function (resolver, rechazar) {
      enviar(mensaje).then(function (respuesta) {
        const partes = adelantadas.get(id) || ninguna;
        adelantadas.delete(id);
        try {
          desenvolver(respuesta, partes, resolver, rechazar);
        } catch (e) {
          rechazar(e);
        }
      }, function (e) {
        adelantadas.delete(id);
        rechazar(e);
      });
    });
  }

  // Event listeners of this document: id -> { evento, fn }.
  const oyentes = new Map();
  let siguiente = 1;

  function unlisten(evento, id) {
    if (!oyentes.delete(id)) return Promesa.resolve();
    return invoke('plugin:event|unlisten', { event: String(evento), eventId: id }).then(function () {});
  }

  function listen(evento, fn) {
    if (typeof fn !== 'function') return Promesa.reject(new TypeError('listener is not a function'));
    const nombre = String(evento);
    const id = siguiente++;
    oyentes.set(id, { evento: nombre, fn: fn });
    return invoke('plugin:event|listen', { event: nombre, target: { kind: 'Any' }, handler: id }).then(
      function () { return function () { return unlisten(nombre, id); }; },
      function (e) { oyentes.delete(id); throw e; });
  }

  function once(evento, fn) {
    let quitar = null;
    let hecho = false;
    return listen(evento, function (e) {
      if (hecho) return;
      hecho = true;
      if (quitar) quitar();
      fn(e);
    }).then(function (q) { quitar = q; return q; });
  }

  function emit(evento, payload) {
    return invoke('plugin:event|emit', { event: String(evento), payload: payload === undefined ? null : payload })
      .then(function () {});
  }

  function emitTo(destino, evento, payload) {
    return invoke('plugin:event|emit_to', {
      target: String(destino), event: String(evento), payload: payload === undefined ? null : payload,
    }).then(function () {});
  }

  // Called by the native side with the event name and its payload as JSON text.
  function recibir(evento, payloadJson) {
    let payload = null;
    try { payload = deTexto(payloadJson); } catch (e) { return; }
    oyentes.forEach(function (o, id) {
      if (o.evento !== evento) return;
      try { o.fn({ event: evento, id: id, payload: payload }); } catch (e) {
        setTimeout(function () { throw e; });
      }
    });
  }

  const event = Object.freeze({ listen: listen, unlisten: unlisten, once: once, emit: emit, emitTo: emitTo });
  const marco = {};
  Object.defineProperty(marco, 'invoke', { value: invoke, enumerable: true });
  Object.defineProperty(marco, 'event', { value: event, enumerable: true });
  Object.defineProperty(marco, '__recibir', { value: recibir });
  Object.defineProperty(marco, '__parte', { value: recibirParte });
  Object.defineProperty(window, '__MARCO__', { value: marco, enumerable: false });
})();
