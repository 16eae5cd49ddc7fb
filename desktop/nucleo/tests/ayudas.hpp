// Helpers shared by the nucleo tests: temporary files and in-memory readings.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include "nucleo/lector_csv.hpp"

namespace nucleo::prueba {

inline std::span<const unsigned char> bytes_de(std::string_view s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// A folder of its own per test, removed at the end.
class CarpetaTemporal {
 public:
  CarpetaTemporal() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    ruta_ = std::filesystem::path(::testing::TempDir()) /
            (std::string("nucleo_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(ruta_);
    std::filesystem::create_directories(ruta_);
  }
  ~CarpetaTemporal() {
    std::error_code ec;
    std::filesystem::remove_all(ruta_, ec);
  }
  std::filesystem::path escribir(const std::string& nombre, std::string_view contenido) const {
    const auto ruta = ruta_ / nombre;
    std::ofstream(ruta, std::ios::binary)
        .write(contenido.data(), static_cast<std::streamsize>(contenido.size()));
    return ruta;
  }
  const std::filesystem::path& ruta() const { return ruta_; }

 private:
  std::filesystem::path ruta_;
};

// Reads a whole text as the driver does (BOM, separator, line ends), fed in one block.
inline zavel::Resultado<TablaLeida> leer_texto(std::string_view texto,
                                               std::uint64_t muestra = 200'000,
                                               unsigned hilos = 0) {
  auto resto = bytes_de(texto);
  if (resto.size() >= 3 && resto[0] == 0xEF && resto[1] == 0xBB && resto[2] == 0xBF) {
    resto = resto.subspan(3);
  }
  const char sep = detectar_separador(resto.subspan(0, std::min<std::size_t>(resto.size(), 65536)));
  LectorCsv lector(sep, muestra, hilos);
  lector.empujar_bloque(resto);
  return leer_csv(std::move(lector), sep, 0, 0);
}

}  // namespace nucleo::prueba
