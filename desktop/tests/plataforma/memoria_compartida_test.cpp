// Shared memory handed to another process: what it holds, and that the receiver cannot change it.
#include "plataforma/memoria_compartida.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "plataforma/bytes_de_descriptor.hpp"
#include "plataforma/mapa_de_lectura.hpp"

using plataforma::EscrituraCompartida;
using plataforma::MemoriaCompartida;

// One block is built from three pieces: a five-byte prefix, 3 MiB of 'x' and a single NUL byte.
// The test checks that they land in order with nothing between them and that the trailing zero
// byte is kept.
TEST(MemoriaCompartida, GuardaLosTrozosSeguidosYQuedaSellada) {
  const std::string grande(3 << 20, 'x');
  auto m = MemoriaCompartida::con("prueba", {"{\"a\":", grande, std::string_view("\0", 1)});
  ASSERT_TRUE(m) << m.error();
  // 5 is the length of the prefix `{"a":`, plus the large piece, plus the one NUL byte.
  const std::uint64_t esperado = 5 + grande.size() + 1;
  EXPECT_EQ(m->tamano(), esperado);

  // Read through a descriptor of its own, as the receiver gets it.
  const int fd = fcntl(m->descriptor(), F_DUPFD_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  // The file's end, found with lseek, must equal that sum exactly, so the descriptor shows no
  // padding past the data.
  EXPECT_EQ(lseek(fd, 0, SEEK_END), static_cast<off_t>(esperado));
  std::string leido(esperado, '?');
  ASSERT_EQ(pread(fd, leido.data(), leido.size(), 0), static_cast<ssize_t>(esperado));
  EXPECT_EQ(leido, "{\"a\":" + grande + std::string(1, '\0'));
  auto copia = m->copiar();
  ASSERT_TRUE(copia) << copia.error();
  EXPECT_EQ(*copia, leido);

  // Writing, shrinking and mapping writable must each fail through the duplicate too, so the seal
  // holds for any descriptor onto the memory, not only the one held by m.
  EXPECT_EQ(pwrite(fd, "y", 1, 0), -1);
  EXPECT_NE(ftruncate(fd, 1), 0);
  EXPECT_EQ(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0), MAP_FAILED);
  close(fd);
}

TEST(EscrituraCompartida, PiezaAPiezaOVaciaYSellada) {
  // Zero pieces checks that sealing a writer that got no writes gives a valid block of size 0.
  // Piece i holds (i + 1) << 18 bytes, so five pieces run from 256 KiB up to 1.25 MiB.
  for (const std::size_t piezas : {0, 1, 5}) {
    auto e = EscrituraCompartida::empezar("prueba");
    ASSERT_TRUE(e) << e.error();
    std::string esperado;
    for (std::size_t i = 0; i < piezas; ++i) {
      const std::string pieza((i + 1) << 18, static_cast<char>('a' + i));
      ASSERT_TRUE(e->escribir(pieza));
      esperado += pieza;
    }
    // sellar is called on an rvalue, so the writer is consumed by sealing and its object is not
    // used again.
    auto m = std::move(*e).sellar();
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->tamano(), esperado.size());
    auto copia = m->copiar();
    ASSERT_TRUE(copia) << copia.error();
    EXPECT_EQ(*copia, esperado);
    EXPECT_EQ(pwrite(m->descriptor(), "y", 1, 0), -1);
  }
}

// What the receiving process does with the descriptor: maps it, or copies it out.
TEST(MemoriaCompartida, ElQueLaRecibeLaMapeaOLaCopia) {
  // Sizes 0, 1 and 5 MiB; the byte pattern i * 7 + i / 4096 changes within a page and between
  // pages, so a page copied to the wrong place would show.
  for (const std::size_t tam : {std::size_t{0}, std::size_t{1}, std::size_t{5} << 20}) {
    std::string bytes(tam, '\0');
    for (std::size_t i = 0; i < tam; ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    auto m = MemoriaCompartida::con("prueba", {bytes});
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(plataforma::bytes_en(m->descriptor()), tam);
    // The extra '?' past tam bytes must survive, which shows copiar_desde writes no more than it
    // was asked to.
    std::string copia(tam + 1, '?');
    EXPECT_TRUE(plataforma::copiar_desde(m->descriptor(), copia.data(), tam));
    EXPECT_EQ(copia, bytes + "?");
    // Asking for one byte more than the descriptor holds must fail as a whole rather than return a
    // short copy.
    EXPECT_FALSE(plataforma::copiar_desde(m->descriptor(), copia.data(), tam + 1));
    auto mapa = plataforma::MapaDeLectura::de(m->descriptor());
    // A zero-length block gives no mapping (mmap refuses length 0), so de returns null for the
    // empty case.
    if (tam == 0) {
      EXPECT_EQ(mapa, nullptr);
    } else {
      ASSERT_NE(mapa, nullptr);
      EXPECT_EQ(std::string(mapa->datos(), mapa->tamano()), bytes);
    }
  }
  // bytes_en gives a false result for an invalid descriptor instead of a size.
  EXPECT_FALSE(plataforma::bytes_en(-1));
}
