// The bodies of the shell's 22 commands, one declaration each; the table is in despachador.cpp.
#pragma once

#include "comandos/salida.hpp"

namespace zavel::comandos {

// Inline: run on the main thread before the dispatcher returns.
Salida zv_info(marco::Llamada& llamada);
Salida zv_tema(marco::Llamada& llamada);
Salida zv_llavero(marco::Llamada& llamada);
Salida zv_clave_leer(marco::Llamada& llamada);
Salida zv_clave_guardar(marco::Llamada& llamada);
Salida zv_clave_borrar(marco::Llamada& llamada);
Salida zv_acceso_abrir(marco::Llamada& llamada);
Salida zv_acceso_escuchar(marco::Llamada& llamada);

// Tasks on the asynchronous runtime.
asio::awaitable<Salida> zv_acceso_esperar(marco::Llamada& llamada);
asio::awaitable<Salida> zv_correr(marco::Llamada& llamada);
asio::awaitable<Salida> zv_carpeta_elegir(marco::Llamada& llamada);
asio::awaitable<Salida> zv_carpeta_abrir(marco::Llamada& llamada);
asio::awaitable<Salida> zv_proyecto_leer(marco::Llamada& llamada);
asio::awaitable<Salida> zv_proyecto_escribir(marco::Llamada& llamada);
asio::awaitable<Salida> zv_guardar_texto(marco::Llamada& llamada);
asio::awaitable<Salida> zv_guardar_bytes(marco::Llamada& llamada);
asio::awaitable<Salida> zv_abrir_texto(marco::Llamada& llamada);
asio::awaitable<Salida> zv_elegir_archivo(marco::Llamada& llamada);
asio::awaitable<Salida> zv_abrir(marco::Llamada& llamada);
asio::awaitable<Salida> zv_bloque(marco::Llamada& llamada);
asio::awaitable<Salida> zv_leer_bytes(marco::Llamada& llamada);
asio::awaitable<Salida> zv_huella(marco::Llamada& llamada);

}  // namespace zavel::comandos
