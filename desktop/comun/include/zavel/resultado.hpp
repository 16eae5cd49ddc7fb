// Errors as values: a result holds either a value or the error text to show unchanged.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace zavel {

// The error side of a result: one text, as the user or the page will read it.
struct Error {
  std::string texto;
};

inline Error fallo(std::string texto) { return Error{std::move(texto)}; }

template <class T>
class [[nodiscard]] Resultado {
 public:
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

  const std::string& error() const& {
    assert(!ok());
    return std::get<1>(v_).texto;
  }
  std::string&& error() && {
    assert(!ok());
    return std::move(std::get<1>(v_).texto);
  }
  // The error as a value, to pass it on unchanged.
  Error como_error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Resultado<void> {
 public:
  Resultado() = default;
  Resultado(Error e) : error_(std::move(e.texto)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& error() const& {
    assert(!ok_);
    return error_;
  }
  Error como_error() && { return Error{std::move(error_)}; }

 private:
  std::string error_;
  bool ok_ = true;
};

}  // namespace zavel
