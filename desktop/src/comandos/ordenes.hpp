// The bodies of the shell's 22 commands, one declaration each; the table is in despachador.cpp.
#pragma once

#include "comandos/resultado_de_orden.hpp"

namespace zavel::comandos {

// Inline: run on the main thread before the dispatcher returns.
ResultadoDeOrden zv_info(marco::Llamada& llamada);
ResultadoDeOrden zv_tema(marco::Llamada& llamada);
ResultadoDeOrden zv_llavero(marco::Llamada& llamada);
ResultadoDeOrden zv_clave_leer(marco::Llamada& llamada);
ResultadoDeOrden zv_clave_guardar(marco::Llamada& llamada);
ResultadoDeOrden zv_clave_borrar(marco::Llamada& llamada);
ResultadoDeOrden zv_acceso_abrir(marco::Llamada& llamada);
ResultadoDeOrden zv_acceso_escuchar(marco::Llamada& llamada);

// Tasks on the asynchronous runtime.
asio::awaitable<ResultadoDeOrden> zv_acceso_esperar(marco::Llamada& llamada);
asio::awaitable<ResultadoDeOrden> zv_correr(marco::Llamada& llamada);
asio::awaitable<ResultadoDeOrden> zv_carpeta_elegir(marco::Llamada& llamada);
asio::awaitable<ResultadoDeOrden> zv_carpeta_abrir(marco::Llamada& llamada);
asio::awaitable<ResultadoDeOrden> zv_proyecto_leer(marco::Llamada& llamada);
asio::awaitable<ResultadoDeOrden> zv_proyecto_escribir(marco::Llamada& llamada);
asio::awaitable<ResultadoDeOrden> zv_guardar_texto(marco::Llamada& llamada);
asio::awaitable<ResultadoDeOrden> zv_guardar_bytes(marco::Llamada& llamada);
asio::awaitable<ResultadoDeOrden> zv_abrir_texto(marco::Llamada& llamada);
asio::awaitable<ResultadoDeOrden> zv_elegir_archivo(marco::Llamada& llamada);
asio::awaitable<ResultadoDeOrden> zv_abrir(marco::Llamada& llamada);
asio::awaitable<ResultadoDeOrden> zv_bloque(marco::Llamada& llamada);
asio::awaitable<ResultadoDeOrden> zv_leer_bytes(marco::Llamada& llamada);

// Blocking from start to end: run on the blocking pool, no worker involved.
ResultadoDeOrden zv_huella(marco::Llamada& llamada);

}  // namespace zavel::comandos
