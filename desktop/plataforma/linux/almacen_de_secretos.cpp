// The credential store on Linux: the Secret Service (gnome-keyring, KWallet...) through
// libsecret, one item per credential in the default collection, under a schema of our own.
#include "plataforma/almacen_de_secretos.hpp"

#include <libsecret/secret.h>

#include <cstring>
#include <memory>

namespace plataforma {

namespace {

// Our items: the target name is what reads and deletes match on (with the schema name, which
// libsecret stores as xdg:schema and plays the part of the credential type).
const SecretSchema* esquema() {
  static const SecretSchema esquema_ = [] {
    SecretSchema s{};
    s.name = "app.zavel.Credencial";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"objetivo", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"servicio", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[2] = {"usuario", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &esquema_;
}

struct ErrorGlib {
  GError* e = nullptr;
  ErrorGlib() = default;
  ErrorGlib(const ErrorGlib&) = delete;
  ErrorGlib& operator=(const ErrorGlib&) = delete;
  ~ErrorGlib() {
    if (e != nullptr) g_error_free(e);
  }
  GError** salida() { return &e; }
  explicit operator bool() const { return e != nullptr; }
  // The message without the "GDBus.Error:org.freedesktop...: " prefix of a remote error.
  std::string descripcion() {
    if (e == nullptr) return "unknown error";
    g_dbus_error_strip_remote_error(e);
    return e->message;
  }
};

struct SoltarObjeto {
  void operator()(gpointer o) const { g_object_unref(o); }
};
template <class T>
using Objeto = std::unique_ptr<T, SoltarObjeto>;

struct SoltarTabla {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using Atributos = std::unique_ptr<GHashTable, SoltarTabla>;

struct SoltarLista {
  void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
using ListaDeItems = std::unique_ptr<GList, SoltarLista>;

struct SoltarValor {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using Valor = std::unique_ptr<SecretValue, SoltarValor>;

// One service proxy and transfer session per operation, on the shared session bus. GLib ends
// the program when that connection closes under it, unless told not to; and a closed shared
// connection stays closed for the whole process, so nothing the bus refuses is ever sent.
class Sesion {
 public:
  Sesion() = default;
  Sesion(const Sesion&) = delete;
  Sesion& operator=(const Sesion&) = delete;
  Sesion(Sesion&& otra) noexcept : servicio_(otra.servicio_) { otra.servicio_ = nullptr; }
  ~Sesion() {
    if (servicio_ != nullptr) g_object_unref(servicio_);
  }

  // Any failure here means the store cannot be reached.
  static zavel::Resultado<Sesion> abrir() {
    ErrorGlib error;
    Objeto<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.salida()));
    if (!bus) return zavel::fallo(texto_almacen_inaccesible(error.descripcion()));
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
    if (g_dbus_connection_is_closed(bus.get())) {
      return zavel::fallo(texto_almacen_inaccesible("The connection is closed"));
    }
    Sesion sesion;
    sesion.servicio_ = secret_service_open_sync(
        SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, error.salida());
    if (sesion.servicio_ == nullptr) {
      return zavel::fallo(texto_almacen_inaccesible(error.descripcion()));
    }
    return sesion;
  }

  // The default collection, unlocked. A locked one would answer every search with nothing,
  // and unlocking it means a prompt, so it is a failure here.
  zavel::Resultado<Objeto<SecretCollection>> coleccion() {
    ErrorGlib error;
    Objeto<SecretCollection> c(secret_collection_for_alias_sync(
        servicio_, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, error.salida()));
    if (error) return zavel::fallo(texto_fallo_del_almacen(error.descripcion()));
    if (!c) return zavel::fallo(texto_fallo_del_almacen("There is no default keyring"));
    if (secret_collection_get_locked(c.get())) {
      return zavel::fallo(texto_fallo_del_almacen("The default keyring is locked"));
    }
    return c;
  }

 private:
  SecretService* servicio_ = nullptr;
};

// The unlocked default collection, with the session it was reached through.
struct ColeccionAbierta {
  Sesion sesion;
  Objeto<SecretCollection> coleccion;
};

zavel::Resultado<ColeccionAbierta> abrir_coleccion() {
  auto sesion = Sesion::abrir();
  if (!sesion) return std::move(sesion).como_error();
  auto coleccion = sesion->coleccion();
  if (!coleccion) return std::move(coleccion).como_error();
  return ColeccionAbierta{std::move(*sesion), std::move(*coleccion)};
}

Atributos atributos_de_busqueda(const Credencial& credencial) {
  return Atributos(
      secret_attributes_build(esquema(), "objetivo", credencial.objetivo.c_str(), nullptr));
}

// The items of the credential in the collection (usually one).
zavel::Resultado<ListaDeItems> buscar(SecretCollection* coleccion, const Credencial& credencial,
                                      bool con_secretos) {
  ErrorGlib error;
  auto atributos = atributos_de_busqueda(credencial);
  int banderas = SECRET_SEARCH_ALL;
  if (con_secretos) banderas |= SECRET_SEARCH_LOAD_SECRETS;
  ListaDeItems items(secret_collection_search_sync(coleccion, esquema(), atributos.get(),
                                                   static_cast<SecretSearchFlags>(banderas),
                                                   nullptr, error.salida()));
  if (error) return zavel::fallo(texto_fallo_del_almacen(error.descripcion()));
  return items;
}

// Whether the item is the one this program writes for the credential: all three fields match.
bool es_propio(SecretItem* item, const Credencial& credencial) {
  GHashTable* atributos = secret_item_get_attributes(item);
  if (atributos == nullptr) return false;
  auto igual = [&](const char* clave, const std::string& valor) {
    const auto* v = static_cast<const char*>(g_hash_table_lookup(atributos, clave));
    return v != nullptr && valor == v;
  };
  const bool propio = igual("objetivo", credencial.objetivo) &&
                      igual("servicio", credencial.servicio) &&
                      igual("usuario", credencial.usuario);
  g_hash_table_unref(atributos);
  return propio;
}

// UTF-8 as the keys are stored; NUL is a character like any other here.
bool es_utf8(const char* datos, std::size_t n) {
  while (n > 0) {
    const void* nulo = std::memchr(datos, '\0', n);
    std::size_t tramo =
        nulo == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(nulo) - datos);
    if (tramo > 0 && !g_utf8_validate_len(datos, tramo, nullptr)) return false;
    if (nulo == nullptr) break;
    datos += tramo + 1;
    n -= tramo + 1;
  }
  return true;
}

class AlmacenSecretService final : public AlmacenDeSecretos {
 public:
  zavel::Resultado<std::optional<std::string>> leer(const Credencial& credencial) override {
    auto abierta = abrir_coleccion();
    if (!abierta) return std::move(abierta).como_error();
    auto items = buscar(abierta->coleccion.get(), credencial, true);
    if (!items) return std::move(items).como_error();
    if (!*items) return std::optional<std::string>();
    // Our own entry first: another program's under the same target name is read only when ours
    // is missing.
    auto* item = static_cast<SecretItem*>(items->get()->data);
    for (GList* l = items->get(); l != nullptr; l = l->next) {
      if (es_propio(static_cast<SecretItem*>(l->data), credencial)) {
        item = static_cast<SecretItem*>(l->data);
        break;
      }
    }
    if (secret_item_get_locked(item)) {
      return zavel::fallo(texto_fallo_del_almacen("The item is locked"));
    }
    Valor valor(secret_item_get_secret(item));
    if (!valor) return zavel::fallo(texto_fallo_del_almacen("The secret could not be loaded"));
    gsize n = 0;
    const gchar* datos = secret_value_get(valor.get(), &n);
    if (!es_utf8(datos, n)) return zavel::fallo(std::string(kSecretoNoEsUtf8));
    return std::optional<std::string>(std::string(datos, n));
  }

  zavel::Resultado<void> escribir(const Credencial& credencial, std::string_view secreto) override {
    if (secreto.size() > kTopeDelSecreto) {
      return zavel::fallo(
          texto_fallo_del_almacen("The secret is longer than the store's limit of " +
                                  std::to_string(kTopeDelSecreto) + " bytes"));
    }
    auto abierta = abrir_coleccion();
    if (!abierta) return std::move(abierta).como_error();
    Atributos atributos(secret_attributes_build(esquema(), "objetivo", credencial.objetivo.c_str(),
                                                "servicio", credencial.servicio.c_str(), "usuario",
                                                credencial.usuario.c_str(), nullptr));
    Valor valor(
        secret_value_new(secreto.data(), static_cast<gssize>(secreto.size()), "text/plain"));
    ErrorGlib error;
    Objeto<SecretItem> item(secret_item_create_sync(
        abierta->coleccion.get(), esquema(), atributos.get(), credencial.objetivo.c_str(),
        valor.get(), SECRET_ITEM_CREATE_REPLACE, nullptr, error.salida()));
    if (!item) return zavel::fallo(texto_fallo_del_almacen(error.descripcion()));
    return {};
  }

  // Replacing matches all attributes; an item under the same target name with other
  // attributes (another program's) is left beside ours, and goes here.
  zavel::Resultado<void> quitar_duplicados(const Credencial& credencial) override {
    auto r = borrar_items(credencial, true);
    if (!r) return std::move(r).como_error();
    return {};
  }

  // Every item under the target name goes, so that none comes back on the next read.
  zavel::Resultado<bool> borrar(const Credencial& credencial) override {
    return borrar_items(credencial, false);
  }

 private:
  // Deletes the credential's items, or only those of other programs; whether any went.
  static zavel::Resultado<bool> borrar_items(const Credencial& credencial, bool solo_ajenos) {
    auto abierta = abrir_coleccion();
    if (!abierta) return std::move(abierta).como_error();
    auto items = buscar(abierta->coleccion.get(), credencial, false);
    if (!items) return std::move(items).como_error();
    bool borrado = false;
    for (GList* l = items->get(); l != nullptr; l = l->next) {
      auto* item = static_cast<SecretItem*>(l->data);
      if (solo_ajenos && es_propio(item, credencial)) continue;
      ErrorGlib error;
      if (!secret_item_delete_sync(item, nullptr, error.salida())) {
        return zavel::fallo(texto_fallo_del_almacen(error.descripcion()));
      }
      borrado = true;
    }
    return borrado;
  }
};

}  // namespace

AlmacenDeSecretos& almacen_del_sistema() {
  static AlmacenSecretService almacen;
  return almacen;
}

}  // namespace plataforma
