// Build-time packer of the Windows and macOS icon files from the rendered PNG sizes:
//   zavel_empaquetar_iconos SALIDA.ico SALIDA.icns A.png B.png ...
// Both formats hold the PNG images unchanged; each image's size is read from its header.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Imagen {
  std::uint32_t lado;
  Bytes png;
};

Imagen leer_png(const char* ruta) {
  std::ifstream f(ruta, std::ios::binary);
  if (!f) throw std::runtime_error(std::string("cannot read ") + ruta);
  Bytes png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  static constexpr std::uint8_t kFirma[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The signature, then the IHDR chunk, whose first fields are width and height (big-endian).
  if (png.size() < 24 || !std::equal(std::begin(kFirma), std::end(kFirma), png.begin())) {
    throw std::runtime_error(std::string(ruta) + " is not a PNG file");
  }
  auto be32 = [&](std::size_t i) {
    return std::uint32_t{png[i]} << 24 | std::uint32_t{png[i + 1]} << 16 |
           std::uint32_t{png[i + 2]} << 8 | png[i + 3];
  };
  const std::uint32_t ancho = be32(16), alto = be32(20);
  if (ancho != alto || ancho == 0 || ancho > 256) {
    throw std::runtime_error(std::string(ruta) + " is not a square image of 1 to 256 pixels");
  }
  return {ancho, std::move(png)};
}

void le(Bytes& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void be(Bytes& b, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// ICONDIR, one 16-byte entry per image, then the images; 256 is written as 0.
Bytes ico(const std::vector<Imagen>& imagenes) {
  Bytes b;
  le(b, 0, 2);
  le(b, 1, 2);
  le(b, static_cast<std::uint32_t>(imagenes.size()), 2);
  std::uint32_t desplazamiento = 6 + 16 * static_cast<std::uint32_t>(imagenes.size());
  for (const auto& im : imagenes) {
    const std::uint8_t lado = im.lado == 256 ? 0 : static_cast<std::uint8_t>(im.lado);
    b.insert(b.end(), {lado, lado, 0, 0});
    le(b, 1, 2);   // planes
    le(b, 32, 2);  // bits per pixel
    le(b, static_cast<std::uint32_t>(im.png.size()), 4);
    le(b, desplazamiento, 4);
    desplazamiento += static_cast<std::uint32_t>(im.png.size());
  }
  for (const auto& im : imagenes) b.insert(b.end(), im.png.begin(), im.png.end());
  return b;
}

// The PNG element types of each size; 256 also serves as 128 at double density.
std::vector<std::string> tipos_icns(std::uint32_t lado) {
  switch (lado) {
    case 16:
      return {"icp4"};
    case 32:
      return {"icp5"};
    case 64:
      return {"icp6"};
    case 128:
      return {"ic07"};
    case 256:
      return {"ic08", "ic13"};
    default:
      throw std::runtime_error("no icns element holds " + std::to_string(lado) + " pixels");
  }
}

Bytes icns(const std::vector<Imagen>& imagenes) {
  Bytes cuerpo;
  for (const auto& im : imagenes) {
    for (const auto& tipo : tipos_icns(im.lado)) {
      cuerpo.insert(cuerpo.end(), tipo.begin(), tipo.end());
      be(cuerpo, static_cast<std::uint32_t>(8 + im.png.size()));
      cuerpo.insert(cuerpo.end(), im.png.begin(), im.png.end());
    }
  }
  Bytes b{'i', 'c', 'n', 's'};
  be(b, static_cast<std::uint32_t>(8 + cuerpo.size()));
  b.insert(b.end(), cuerpo.begin(), cuerpo.end());
  return b;
}

void escribir(const char* ruta, const Bytes& b) {
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  if (!f.flush()) throw std::runtime_error(std::string("cannot write ") + ruta);
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc < 4) {
    std::fputs("usage: zavel_empaquetar_iconos OUT.ico OUT.icns IMAGE.png...\n", stderr);
    return 2;
  }
  std::vector<Imagen> imagenes;
  for (int i = 3; i < argc; ++i) imagenes.push_back(leer_png(argv[i]));
  escribir(argv[1], ico(imagenes));
  escribir(argv[2], icns(imagenes));
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "zavel_empaquetar_iconos: %s\n", e.what());
  return 1;
}
