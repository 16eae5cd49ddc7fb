// Errors as values: a result holds either a value or the error, whose text is shown unchanged.
#pragma once

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace zavel {

// What kind of failure an error is, for callers that act on it; the text stays what the user
// reads. Only what some code tells apart has a kind of its own.
enum class Clase : std::uint8_t {
  otra,                 // nothing a caller acts on
  no_autorizada,        // a path the user did not grant
  no_encontrada,        // gone or never there: a folder, a sign-in in progress
  no_es_archivo,        // a pipe, socket or device, or not a folder where one was asked for
  fuera_de_la_carpeta,  // a link that leads out of its folder
  rechazada,            // outside a closed list: file name, provider, theme, interpreter, address
  demasiado_grande,     // over one of the program's limits
  datos_invalidos,      // bytes that are not what they must be: UTF-8, a delimited table
  cancelada,            // blocking work stopped because the application is ending
  fallo_de_tarea,       // blocking work that ended by an exception, or state left unusable
};

// Where in the input the error lies, when it lies somewhere.
struct Posicion {
  std::uint64_t fila = 0;  // 1-based record number, the header being record 1
  std::uint64_t byte = 0;  // where that record ends: its line break, or the end of the input
  friend bool operator==(const Posicion&, const Posicion&) = default;
};

// The error side of a result.
struct Error {
  std::string texto;
  Clase clase = Clase::otra;
  std::optional<Posicion> posicion;
};

inline Error fallo(std::string texto, Clase clase = Clase::otra) {
  return Error{std::move(texto), clase, std::nullopt};
}

template <class T>
class Resultado;

namespace detalle {
template <class R>
struct EsResultado : std::false_type {};
template <class T>
struct EsResultado<Resultado<T>> : std::true_type {};
}  // namespace detalle

template <class T>
class [[nodiscard]] Resultado {
 public:
  using Valor = T;

  Resultado(T valor) : v_(std::in_place_index<0>, std::move(valor)) {}
  Resultado(Error e) : v_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& valor() & {
    assert(ok());
    return std::get<0>(v_);
  }
  const T& valor() const& {
    assert(ok());
    return std::get<0>(v_);
  }
  T&& valor() && {
    assert(ok());
    return std::get<0>(std::move(v_));
  }
  T* operator->() { return &valor(); }
  const T* operator->() const { return &valor(); }
  T& operator*() & { return valor(); }
  const T& operator*() const& { return valor(); }

  const std::string& error() const& { return fallo_().texto; }
  std::string&& error() && {
    assert(!ok());
    return std::move(std::get<1>(v_).texto);
  }
  Clase clase() const { return fallo_().clase; }
  const std::optional<Posicion>& posicion() const { return fallo_().posicion; }
  // The error as a value, to pass it on unchanged.
  Error como_error() && {
    assert(!ok());
    return std::get<1>(std::move(v_));
  }

  // As std::expected's: f(value) -> Resultado<U> runs only on a value; an error passes through.
  template <class F>
  auto and_then(F&& f) && {
    using R = std::invoke_result_t<F, T&&>;
    static_assert(detalle::EsResultado<R>::value, "and_then takes a step that gives a Resultado");
    if (!ok()) return R(std::move(*this).como_error());
    return std::forward<F>(f)(std::move(*this).valor());
  }
  // f(value) -> U, for a step that cannot fail.
  template <class F>
  auto transform(F&& f) && -> Resultado<std::invoke_result_t<F, T&&>> {
    if (!ok()) return std::move(*this).como_error();
    return std::forward<F>(f)(std::move(*this).valor());
  }

 private:
  const Error& fallo_() const {
    assert(!ok());
    return std::get<1>(v_);
  }

  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Resultado<void> {
 public:
  using Valor = void;

  Resultado() = default;
  Resultado(Error e) : error_(std::move(e)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const& {
    assert(!ok());
    return error_->texto;
  }
  Clase clase() const {
    assert(!ok());
    return error_->clase;
  }
  Error como_error() && {
    assert(!ok());
    return std::move(*error_);
  }

  template <class F>
  auto and_then(F&& f) && {
    using R = std::invoke_result_t<F>;
    static_assert(detalle::EsResultado<R>::value, "and_then takes a step that gives a Resultado");
    if (!ok()) return R(std::move(*this).como_error());
    return std::forward<F>(f)();
  }

 private:
  std::optional<Error> error_;  // empty: success
};

// Every value, or the first error in the order written (each result is already made, so the
// error is the one sequential checks would have stopped at).
template <class... T>
Resultado<std::tuple<T...>> todos(Resultado<T>... r) {
  std::optional<Error> primero;
  const auto anotar = [&primero](auto& uno) {
    if (!primero && !uno) primero = std::move(uno).como_error();
  };
  (anotar(r), ...);
  if (primero) return std::move(*primero);
  return std::tuple<T...>(std::move(r).valor()...);
}

}  // namespace zavel
