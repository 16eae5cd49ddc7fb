// The rules of the credential store commands: which providers, how a credential is named, and
// what a key may be.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "marco/llamada.hpp"
#include "plataforma/almacen_de_secretos.hpp"
#include "zavel/resultado.hpp"

namespace zavel::comandos {

// The service name: the second half of every credential's target name.
inline constexpr std::string_view kServicioDelLlavero = "Zavel";
// The allow-list, in the order the page and the refusal sentence show it.
inline constexpr std::array<std::string_view, 4> kProveedores = {"anthropic", "gemini", "openai",
                                                                 "deepseek"};
inline constexpr std::size_t kTopeDeClave = 1024;  // bytes of UTF-8
inline constexpr std::string_view kClaveVacia =
    "Una clave vacía no se guarda: para quitarla está `zv_clave_borrar`.";

// Succeeds when the text is on the allow-list, byte for byte.
Resultado<void> validar_proveedor(std::string_view proveedor);

// Names the provider's credential; touches nothing.
plataforma::Credencial entrada_del_llavero(std::string_view proveedor);

// The text without White_Space at either end (the Unicode property; UTF-8 input).
std::string_view recortar_espacios(std::string_view texto);

// The key to store from what the page sent: trimmed, not empty, at most kTopeDeClave bytes.
// The refusals never quote the key.
Resultado<std::string> clave_a_guardar(std::string_view valor);

// The store the commands use: the one placed in the application's state (tests), else the
// operating system's.
std::shared_ptr<plataforma::AlmacenDeSecretos> almacen_de(const marco::Llamada& llamada);

}  // namespace zavel::comandos
