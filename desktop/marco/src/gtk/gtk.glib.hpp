// One owning handle for GLib's references and allocations, released by the function that
// goes with them. Internal to the backend.
#pragma once

#include <glib-object.h>

#include <utility>

namespace marco::gtk {

// Owns one reference (or allocation) and gives it back with `Liberar` when destroyed.
// Move-only. Takes ownership of what it is given: pass an owned reference (a "transfer full"
// return), or take one first (g_object_ref).
template <class T, auto Liberar>
class PropioG {
 public:
  PropioG() = default;
  explicit PropioG(T* p) : p_(p) {}
  PropioG(PropioG&& otro) noexcept : p_(std::exchange(otro.p_, nullptr)) {}
  PropioG& operator=(PropioG&& otro) noexcept {
    if (this != &otro) reset(std::exchange(otro.p_, nullptr));
    return *this;
  }
  PropioG(const PropioG&) = delete;
  PropioG& operator=(const PropioG&) = delete;
  ~PropioG() { reset(); }

  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset(T* p = nullptr) {
    if (p_ != nullptr) Liberar(p_);
    p_ = p;
  }
  // For an out parameter (GError**, gchar**): whatever was held is released first.
  T** salida() {
    reset();
    return &p_;
  }

 private:
  T* p_ = nullptr;
};

template <class T>
using ObjetoG = PropioG<T, &g_object_unref>;
using TextoG = PropioG<gchar, &g_free>;
using BytesG = PropioG<GBytes, &g_bytes_unref>;
using VarianteG = PropioG<GVariant, &g_variant_unref>;
using ErrorG = PropioG<GError, &g_error_free>;

}  // namespace marco::gtk
