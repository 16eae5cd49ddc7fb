// The wait for the system browser to come back from the sign-in with its query.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zavel/resultado.hpp"

namespace zavel::comandos {

// True for 0-9, A-Z, a-z and % & + - . = _ ~. Pure.
bool es_caracter_de_consulta(std::uint8_t byte);

// The query of a request head that asks for "GET /acceso?{query}", or nullopt for any other
// request (the head must be UTF-8 throughout). Pure.
std::optional<std::string> consulta_de_la_cabecera(std::string_view cabecera);

// The whole reply to the browser: 200 with the found page, or 404 with the not-found page.
std::string respuesta_al_navegador(bool encontrada);

// How long a wait lasts. The application may register one in its state (tests put a short one
// there); without it a wait lasts acceso::kPlazo.
struct PlazoDeAcceso {
  std::chrono::milliseconds plazo;
};

// Takes the listener for `puerto` out of the table and waits, blocking this thread, for a
// matching request until `plazo` has passed; answers its query or the error sentence. Closes the
// listener on every way out. Blocking-pool thread.
Resultado<std::string> esperar_vuelta_de_acceso(std::uint16_t puerto,
                                                std::chrono::milliseconds plazo);

}  // namespace zavel::comandos
