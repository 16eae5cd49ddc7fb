#include "comandos/despachador.hpp"

#include <exception>
#include <string_view>

#include "comandos/ordenes.hpp"
#include "marco/argumentos.hpp"
#include "marco/runtime.hpp"

namespace zavel::comandos {

namespace {

// One of the three is set: inline bodies run on the main thread, tasks on the runtime, blocking
// bodies on its blocking pool.
struct CuerpoDeOrden {
  CuerpoEnLinea en_linea;
  CuerpoDeTarea tarea;
  CuerpoEnLinea bloqueante = nullptr;
};

using Orden = marco::Operacion<CuerpoDeOrden>;

constexpr marco::TablaDeOperaciones<CuerpoDeOrden, 22> kOrdenes{
    Orden{"zv_info", {zv_info, nullptr}},
    Orden{"zv_tema", {zv_tema, nullptr}},
    Orden{"zv_llavero", {zv_llavero, nullptr}},
    Orden{"zv_clave_leer", {zv_clave_leer, nullptr}},
    Orden{"zv_clave_guardar", {zv_clave_guardar, nullptr}},
    Orden{"zv_clave_borrar", {zv_clave_borrar, nullptr}},
    Orden{"zv_acceso_abrir", {zv_acceso_abrir, nullptr}},
    Orden{"zv_acceso_escuchar", {zv_acceso_escuchar, nullptr}},
    Orden{"zv_acceso_esperar", {nullptr, zv_acceso_esperar}},
    Orden{"zv_correr", {nullptr, zv_correr}},
    Orden{"zv_carpeta_elegir", {nullptr, zv_carpeta_elegir}},
    Orden{"zv_carpeta_abrir", {nullptr, zv_carpeta_abrir}},
    Orden{"zv_proyecto_leer", {nullptr, zv_proyecto_leer}},
    Orden{"zv_proyecto_escribir", {nullptr, zv_proyecto_escribir}},
    Orden{"zv_guardar_texto", {nullptr, zv_guardar_texto}},
    Orden{"zv_guardar_bytes", {nullptr, zv_guardar_bytes}},
    Orden{"zv_abrir_texto", {nullptr, zv_abrir_texto}},
    Orden{"zv_elegir_archivo", {nullptr, zv_elegir_archivo}},
    Orden{"zv_abrir", {nullptr, zv_abrir}},
    Orden{"zv_bloque", {nullptr, zv_bloque}},
    Orden{"zv_leer_bytes", {nullptr, zv_leer_bytes}},
    Orden{"zv_huella", {nullptr, nullptr, zv_huella}},
};
static_assert(marco::nombres_unicos(kOrdenes), "two commands share a name");

void contestar(marco::Llamada& llamada, ResultadoDeOrden salida) {
  if (salida) {
    llamada.respuesta.ok_json(std::move(salida).valor());
  } else {
    llamada.respuesta.error(salida.error());
  }
}

asio::awaitable<void> correr_tarea(marco::Llamada llamada, CuerpoDeTarea cuerpo) {
  std::exception_ptr fallo_;
  try {
    // Read here, on the runtime's thread, not on the thread that delivered the call.
    marco::leer_argumentos(llamada.argumentos);
    ResultadoDeOrden salida = co_await cuerpo(llamada);
    contestar(llamada, std::move(salida));
  } catch (...) {
    fallo_ = std::current_exception();
  }
  // Bodies answer with values; an exception here is a fault, still answered once.
  if (fallo_) {
    llamada.respuesta.error(
        marco::descripcion_de_tarea_fallida(marco::Runtime::global().siguiente_id(), fallo_));
  }
}

// On a pool thread: the whole call, answered here.
void correr_bloqueante(marco::Llamada& llamada, CuerpoEnLinea cuerpo) {
  try {
    marco::leer_argumentos(llamada.argumentos);
    contestar(llamada, cuerpo(llamada));
  } catch (...) {
    llamada.respuesta.error(marco::descripcion_de_tarea_fallida(
        marco::Runtime::global().siguiente_id(), std::current_exception()));
  }
}

}  // namespace

bool despachar_comando(marco::Llamada&& llamada) {
  const Orden* orden = marco::buscar_operacion(kOrdenes, llamada.orden);
  if (orden == nullptr) return false;
  if (orden->cuerpo.en_linea != nullptr) {
    marco::Llamada propia = std::move(llamada);
    // Bodies answer with values; an exception here is a fault, still answered once and kept
    // out of the window's event loop.
    try {
      marco::leer_argumentos(propia.argumentos);
      contestar(propia, orden->cuerpo.en_linea(propia));
    } catch (...) {
      propia.respuesta.error(marco::descripcion_de_tarea_fallida(
          marco::Runtime::global().siguiente_id(), std::current_exception()));
    }
    return true;
  }
  if (orden->cuerpo.bloqueante != nullptr) {
    marco::Runtime::global().lanzar_bloqueante(
        [propia = std::move(llamada), cuerpo = orden->cuerpo.bloqueante]() mutable {
          correr_bloqueante(propia, cuerpo);
        });
    return true;
  }
  marco::Runtime::global().lanzar(correr_tarea(std::move(llamada), orden->cuerpo.tarea));
  return true;
}

Error no_construida(std::string_view orden) {
  return fallo("La orden «" + std::string(orden) + "» aún no está construida en este programa.");
}

}  // namespace zavel::comandos
