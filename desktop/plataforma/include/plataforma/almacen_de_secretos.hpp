// The user's credential store: one secret per service name and user name, kept by the OS.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zavel/resultado.hpp"

namespace plataforma {

// Names one stored secret; making one touches nothing. On Windows it is a generic credential
// (CRED_TYPE_GENERIC, Persist CRED_PERSIST_ENTERPRISE) with TargetName `objetivo`, UserName
// `usuario`, a Comment naming the credential library, and the secret as UTF-16LE without
// terminator; reads and deletes find it by TargetName and type alone. On Linux it is an item
// of the default collection under the schema "app.zavel.Credencial" with the three fields as
// attributes, labelled with the target name, the secret as UTF-8; found by target name and
// schema.
struct Credencial {
  std::string objetivo;  // "{usuario}.{servicio}"
  std::string servicio;
  std::string usuario;
};

// The target-name rule: the user name, a full stop and the service name.
inline Credencial credencial_para(std::string_view servicio, std::string_view usuario) {
  std::string objetivo(usuario);
  objetivo += '.';
  objetivo += servicio;
  return Credencial{std::move(objetivo), std::string(servicio), std::string(usuario)};
}

// The store's own texts; they reach the page unchanged. {} is the system's description.
inline std::string texto_almacen_inaccesible(std::string_view descripcion) {
  return "Couldn't access platform secure storage: " + std::string(descripcion);
}
inline std::string texto_fallo_del_almacen(std::string_view descripcion) {
  return "Platform secure storage failure: " + std::string(descripcion);
}
inline constexpr std::string_view kSecretoNoEsUtf8 = "Data is not UTF-8 encoded";

// The largest secret a store takes, in bytes: the Windows store's limit for a credential's
// blob, kept here too because a message over what the session bus carries would close the
// bus connection that the whole program shares.
inline constexpr std::size_t kTopeDelSecreto = 2560;

// Every operation uses the store once and keeps nothing. "No entry" is a value, never an
// error; every error is one of the texts above. Implementations never log a secret.
class AlmacenDeSecretos {
 public:
  virtual ~AlmacenDeSecretos() = default;

  // The stored text; nullopt when there is no such entry.
  virtual zavel::Resultado<std::optional<std::string>> leer(const Credencial& credencial) = 0;
  // Stores the text, replacing an entry of the same target name. A failed write leaves the
  // earlier entry as it was. A secret over kTopeDelSecreto is refused before the store.
  virtual zavel::Resultado<void> escribir(const Credencial& credencial,
                                          std::string_view secreto) = 0;
  // Removes the other entries under the target name that a write may leave beside its own (an
  // entry another program made with other fields), so that none of them is read back later.
  // Reads prefer this program's own entry, so a leftover that could not be removed does not
  // undo a write. Windows keeps one credential per target name: nothing to do there.
  virtual zavel::Resultado<void> quitar_duplicados(const Credencial& credencial) = 0;
  // True when an entry was removed, false when there was none.
  virtual zavel::Resultado<bool> borrar(const Credencial& credencial) = 0;
};

// The operating system's store (here: the Secret Service over the session bus; a closing bus
// connection never ends the program). Any thread; each call blocks on D-Bus round trips and
// never prompts the user: a locked keyring is a failure, not an empty one.
AlmacenDeSecretos& almacen_del_sistema();

}  // namespace plataforma
