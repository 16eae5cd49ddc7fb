// zv_guardar_texto, zv_guardar_bytes and zv_abrir_texto: saving what the page made where the
// user chooses, and opening a plan text. The dialogs are awaited without holding a worker; the
// disk work runs on the blocking pool, with the chosen name looked up beneath its own folder.
#include <nlohmann/json.hpp>

#include "archivos/autorizadas.hpp"
#include "archivos/concedidos.hpp"
#include "archivos/en_el_pool.hpp"
#include "archivos/frases.hpp"
#include "archivos/reserva_de_respuesta.hpp"
#include "archivos/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/ordenes.hpp"
#include "comandos/texto_o_nulo.hpp"
#include "marco/dialogos.hpp"
#include "nucleo/utf8.hpp"

namespace zavel::comandos {

namespace {

// Writes where the user chose, byte for byte, even when the reply's text form had to replace
// part of the path: a regular file is replaced whole, a missing one created; a pipe, socket,
// device or a link out of the chosen folder is refused before anything is written. Blocking.
Resultado<void> guardar_en(const std::string& destino, std::string_view bytes) {
  const auto [carpeta, nombre] = archivos::carpeta_y_nombre(destino);
  auto abierta = plataforma::CarpetaAbierta::abrir(carpeta);
  if (!abierta) return std::move(abierta).como_error();
  auto donde = abierta->destino(nombre);
  if (donde.fuera) return fallo(archivos::texto_enlace_fuera(archivos::ruta_como_texto(destino)));
  if (!donde.resultado) return std::move(donde.resultado).como_error();
  if (donde.resultado->existente() == plataforma::ClaseDeArchivo::otra) {
    return fallo(archivos::texto_no_se_guarda_en(archivos::ruta_como_texto(destino)));
  }
  return donde.resultado->escribir(bytes);
}

// The cap is tested before any dialog; the save dialog gets no filter and no starting folder,
// and the destination is never granted.
asio::awaitable<Salida> guardar(marco::Llamada& llamada, const std::string& nombre,
                                std::string_view bytes) {
  if (bytes.size() > archivos::kTopeDeGuardado) {
    co_return fallo(archivos::texto_tope_de_guardado(bytes.size()));
  }
  // The name exactly as received: an empty one is an empty suggestion. Named locals: g++ 12
  // destroys temporaries of a co_await operand twice.
  marco::PedidoDeDialogo pedido{"Guardar", {}, nombre};
  auto dialogo =
      marco::elegir(llamada.app->dialogos(), marco::TipoDeDialogo::destino, std::move(pedido));
  auto destino = co_await std::move(dialogo);
  if (!destino) co_return nulo();
  // `bytes` lives in the awaiting task's frame until the work ends.
  auto trabajo = [d = *destino, bytes] { return guardar_en(d, bytes); };
  auto escrito = co_await archivos::en_el_pool(archivos::kPrefijoGuardar, std::move(trabajo));
  if (!escrito) co_return std::move(escrito).como_error();
  co_return escribir_texto_o_nulo(archivos::ruta_como_texto(*destino));
}

// The chosen plan, opened beneath its folder and open for reading, at most 8 MiB. Blocking.
Resultado<plataforma::ArchivoDeLectura> abrir_plan(const std::string& elegida) {
  const auto [carpeta, nombre] = archivos::carpeta_y_nombre(elegida);
  auto abierta = plataforma::CarpetaAbierta::abrir(carpeta);
  if (!abierta) return std::move(abierta).como_error();
  auto hallado = abierta->abrir_archivo(nombre);
  if (hallado.fuera) return fallo(archivos::texto_enlace_fuera(archivos::ruta_como_texto(elegida)));
  if (!hallado.resultado) return std::move(hallado.resultado);
  auto& archivo = *hallado.resultado;
  if (auto r = archivos::solo_archivos(archivo); !r) return std::move(r).como_error();
  if (archivo.metadatos().tamano > archivos::kTopeDePlan) {
    return fallo(archivos::texto_tope_de_plan(archivo.metadatos().tamano));
  }
  if (auto r = archivo.preparar_lectura(); !r) return std::move(r).como_error();
  return std::move(hallado.resultado);
}

}  // namespace

asio::awaitable<Salida> zv_guardar_texto(marco::Llamada& llamada) {
  auto nombre = argumento<std::string>(llamada, "nombre");
  if (!nombre) co_return std::move(nombre).como_error();
  auto contenido = argumento<std::string>(llamada, "contenido");
  if (!contenido) co_return std::move(contenido).como_error();
  auto guardado = guardar(llamada, *nombre, *contenido);
  co_return co_await std::move(guardado);
}

asio::awaitable<Salida> zv_guardar_bytes(marco::Llamada& llamada) {
  auto nombre = argumento<std::string>(llamada, "nombre");
  if (!nombre) co_return std::move(nombre).como_error();
  auto datos = argumento<std::vector<std::uint8_t>>(llamada, "datos");
  if (!datos) co_return std::move(datos).como_error();
  const std::string_view bytes(reinterpret_cast<const char*>(datos->data()), datos->size());
  auto guardado = guardar(llamada, *nombre, bytes);
  co_return co_await std::move(guardado);
}

asio::awaitable<Salida> zv_abrir_texto(marco::Llamada& llamada) {
  marco::PedidoDeDialogo pedido{
      "Abrir un plan", {{"Plan de Zavel", {"zavel"}}, {"Texto", {"txt", "md"}}}, std::nullopt};
  auto dialogo =
      marco::elegir(llamada.app->dialogos(), marco::TipoDeDialogo::archivo, std::move(pedido));
  auto elegida = co_await std::move(dialogo);
  if (!elegida) co_return nulo();
  auto ruta = archivos::ruta_como_texto(*elegida);
  auto est = estado<archivos::Autorizadas>(llamada);
  if (!est) co_return std::move(est).como_error();
  // Granted before anything is read; the grant stays whatever happens next.
  archivos::autorizar(**est, ruta);

  // The file the user chose, even when its text form had to replace part of the path.
  auto abrir = [e = *elegida] { return abrir_plan(e); };
  auto abierto = co_await archivos::en_el_pool(archivos::kPrefijoPlan, std::move(abrir));
  if (!abierto) co_return std::move(abierto).como_error();
  co_await archivos::reservar_para_texto(llamada, abierto->metadatos().tamano);
  auto leer = [a = std::move(abierto).valor()]() mutable { return a.leer_todo(); };
  auto bytes = co_await archivos::en_el_pool(archivos::kPrefijoPlan, std::move(leer));
  if (!bytes) co_return std::move(bytes).como_error();
  if (!nucleo::es_utf8_valido(*bytes)) co_return fallo(std::string(archivos::kNoEsUtf8));

  nlohmann::json respuesta{{"nombre", archivos::nombre_de_ruta(ruta)},
                           {"ruta", ruta},
                           {"texto", std::move(bytes).valor()}};
  co_return json(respuesta);
}

}  // namespace zavel::comandos
