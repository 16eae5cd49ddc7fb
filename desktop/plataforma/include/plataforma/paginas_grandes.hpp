// Large pages for a large buffer about to be filled once.
#pragma once

#include <cstddef>

namespace plataforma {

// Asks the system to back the whole large pages inside [inicio, inicio + bytes) with large pages
// when they are first touched: one fault per 2 MiB instead of one per 4 KiB, and the first touch
// of fresh memory is slow on virtual machines. Only a hint: nothing changes when the system
// declines it. Any thread; call it before the buffer is written.
void preferir_paginas_grandes(void* inicio, std::size_t bytes);

}  // namespace plataforma
