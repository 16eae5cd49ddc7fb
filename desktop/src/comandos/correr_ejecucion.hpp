// One interpreter run: run folder, program start, watch, time limit, output and reply.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "comandos/correr_interpretes.hpp"
#include "zavel/resultado.hpp"

namespace zavel::comandos {

// Numbers the run folders of this process; every folder-name attempt takes one.
extern std::atomic<std::uint32_t> CONTADOR_DE_CORRIDAS;

// What a run needs; the run owns the texts.
struct PedidoDeCorrida {
  std::string interprete;
  std::string script;
  std::string datos_csv;
  FilaDeInterprete fila;
};

// The reply of a run.
struct SalidaDeCorrer {
  std::string interprete;
  std::vector<std::string> programa;
  std::int32_t codigo = 0;
  bool vencio_el_tiempo = false;
  double segundos = 0;
  std::string salida;
  bool recortada = false;
};

nlohmann::json a_json(const SalidaDeCorrer& s);

// Runs the script in a fresh folder under the system's temporary folder and answers what the
// interpreter wrote, or one error sentence. Blocks its thread for the whole run. `limite` is
// CORRER_TIEMPO_MAX everywhere but in tests that need a short run.
Resultado<SalidaDeCorrer> ejecutar_interprete(PedidoDeCorrida pedido,
                                              std::chrono::nanoseconds limite = CORRER_TIEMPO_MAX);

}  // namespace zavel::comandos
