#include "arranque/arranque.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "archivos/autorizadas.hpp"
#include "comandos/despachador.hpp"
#include "configuracion/recursos.hpp"
#include "marco/servicios.hpp"

namespace zavel::arranque {

namespace {

int fallar(const std::string& linea) {
  std::fprintf(stderr, "%s\n", linea.c_str());
  std::fflush(stderr);
  return kSalidaPorFallo;
}

}  // namespace

bool entrar_invocacion(marco::Llamada&& llamada) {
  return comandos::despachar_comando(std::move(llamada));
}

int arrancar(const marco::Backend& backend) {
  return arrancar_con(backend, configuracion::crear_contexto);
}

int arrancar_con(const marco::Backend& backend, configuracion::CreadorDeContexto crear) {
  // Assembly only records settings on the builder: nothing is shown and no thread starts
  // before the context is built.
  marco::Constructor constructor;
  constructor.servicio(backend.dialogos());
  constructor.servicio(backend.actualizador());
  constructor.servicio(backend.proceso());
  // The set and its listener are in place before any window exists, so the first drop is
  // already granted.
  constructor.estado(std::make_shared<archivos::Autorizadas>());
  constructor.oyente_de_ventana(archivos::al_soltar_archivos);
  constructor.manejador_de_llamadas(entrar_invocacion);

  auto contexto =
      configuracion::contexto_en_hilo_propio(configuracion::recursos_incrustados(), crear);
  if (!contexto) return fallar(contexto.error());

  auto app = backend.construir(std::move(constructor), std::move(contexto).valor());
  if (!app) return fallar(std::string(kErrorAlArrancar) + ": " + app.error());

  const int codigo = app.valor()->ejecutar();
  // Every task has ended: the window and its web processes go before a new run starts in this
  // process, or before the process ends. Otherwise a task outlived the wait and still uses the
  // application, so nothing of it may go: the process ends without running destructors.
  const bool destruible = app.valor()->se_puede_destruir();
  if (destruible) app.valor().reset();
  if (marco::reinicio_pedido()) {
    if (auto r = marco::reiniciar_si_se_pidio(); !r)
      return fallar("Zavel no pudo reiniciarse: " + r.error());
  }
  if (!destruible) {
    std::fflush(nullptr);
    std::_Exit(codigo);
  }
  return codigo;
}

}  // namespace zavel::arranque
