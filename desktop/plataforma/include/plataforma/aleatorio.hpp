// Bytes from the operating system's random source.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plataforma {

// Fills the buffer; ends the process if the system source fails, since nothing safe can
// go on without it. Any thread.
void llenar_aleatorio(std::uint8_t* destino, std::size_t n);

}  // namespace plataforma
