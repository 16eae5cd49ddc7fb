#include "marco/llamada.hpp"

namespace marco {

namespace {

// The reader's description without its exception tag, and without the token it was reading,
// which can be the whole of a long string.
std::string motivo_del_lector(std::string_view que) {
  if (que.starts_with("[json.exception.")) {
    if (auto fin = que.find("] "); fin != std::string_view::npos) que.remove_prefix(fin + 2);
  }
  if (auto leido = que.find("; last read:"); leido != std::string_view::npos)
    que = que.substr(0, leido);
  constexpr std::size_t kLargoMaximo = 200;
  std::string motivo(que.substr(0, kLargoMaximo));
  if (que.size() > kLargoMaximo) {
    // Never cut inside a UTF-8 sequence.
    while (!motivo.empty() && (static_cast<unsigned char>(motivo.back()) & 0xC0) == 0x80)
      motivo.pop_back();
    if (!motivo.empty() && static_cast<unsigned char>(motivo.back()) >= 0xC0) motivo.pop_back();
    motivo += "...";
  }
  return motivo;
}

}  // namespace

std::string texto_orden_desconocida(std::string_view orden) {
  return "Command " + std::string(orden) + " not found";
}

void leer_argumentos(Carga& carga) {
  auto* texto = std::get_if<ArgumentosEnTexto>(&carga);
  if (!texto) return;
  // The reader tells what is wrong only through its exception.
  try {
    auto valor = nlohmann::json::parse(texto->texto);
    carga = std::move(valor);
  } catch (const nlohmann::json::exception& e) {
    carga = ArgumentosIlegibles{motivo_del_lector(e.what())};
  }
}

}  // namespace marco
