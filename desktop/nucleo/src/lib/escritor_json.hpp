// A small appending JSON writer for the large reply of a table reading. The caller writes keys
// in ascending byte order; texts must be valid UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nucleo::detalle {

// Appends `s` as a JSON string, quotes included.
void anexar_cadena_json(std::string& out, std::string_view s);

class EscritorJson {
 public:
  std::string& texto() { return out_; }
  void reservar(std::size_t n) { out_.reserve(n); }

  void abrir_objeto() { abrir('{'); }
  void cerrar_objeto() { cerrar('}'); }
  void abrir_lista() { abrir('['); }
  void cerrar_lista() { cerrar(']'); }
  // The value follows: w.clave("n").entero(3).
  EscritorJson& clave(std::string_view k) {
    coma();
    cadena_sin_coma(k);
    out_.push_back(':');
    primero_ = true;
    return *this;
  }
  void cadena(std::string_view s) {
    coma();
    cadena_sin_coma(s);
  }
  void entero(std::uint64_t v);
  // Shortest digits that read back to the same double; null when not finite.
  void real(double v);
  void booleano(bool v) {
    coma();
    out_.append(v ? "true" : "false");
  }
  // Already-written JSON text.
  void crudo(std::string_view json) {
    coma();
    out_.append(json);
  }

 private:
  void abrir(char c) {
    coma();
    out_.push_back(c);
    primero_ = true;
  }
  void cerrar(char c) {
    out_.push_back(c);
    primero_ = false;
  }
  void coma() {
    if (!primero_) out_.push_back(',');
    primero_ = false;
  }
  void cadena_sin_coma(std::string_view s) { anexar_cadena_json(out_, s); }

  std::string out_;
  bool primero_ = true;
};

}  // namespace nucleo::detalle
