// What the framework builds an application from: configuration, package, icon, embedded files,
// page scripts and the permission set.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "marco/permisos.hpp"

namespace marco {

// One embedded file: its path (beginning with "/") and its brotli-compressed bytes.
struct ArchivoIncrustado {
  std::string_view ruta;
  std::string_view comprimido;
};

// The embedded web application as the program carries it, made at build time. Read-only.
struct RecursosIncrustados {
  // Exact-path lookup in the table made at build time; null when absent.
  const ArchivoIncrustado* (*buscar)(std::string_view ruta) = nullptr;
  std::span<const ArchivoIncrustado> archivos;
  // "'sha256-...'" for every script file.
  std::span<const std::string_view> hashes_de_scripts;
  // Extra hashes per document path.
  std::map<std::string, std::vector<std::string>> por_documento;
};

struct VersionSemantica {
  std::uint64_t mayor = 0, menor = 0, parche = 0;
  std::string pre, build;
  auto operator<=>(const VersionSemantica&) const = default;
};

struct InformacionDelPaquete {
  std::string nombre;
  VersionSemantica version;
  std::string autores;
  std::string descripcion;
  std::string nombre_del_paquete;
};

// The settings of one window, as the configuration gives them.
struct AjustesDeVentana {
  std::string etiqueta;
  std::string url;
  std::string titulo;
  double ancho = 800, alto = 600;
  std::optional<double> ancho_minimo, alto_minimo, ancho_maximo, alto_maximo;
  std::optional<double> x, y;
  bool centrada = false;
  bool crear = true;
  bool soltar_archivos = true;
  bool redimensionable = true, cerrable = true;
  bool pantalla_completa = false, maximizada = false;
  bool foco = true, enfocable = true;
  bool visible = true, decoraciones = true;
  bool siempre_debajo = false, siempre_encima = false, en_todos_los_escritorios = false;
  bool sin_barra_de_tareas = false;
  bool incognito = false;  // the first window's decides for the whole web context
  bool javascript_desactivado = false;
  std::optional<bool> herramientas_de_desarrollo;  // unset: the build's default

  // Read from the configuration but not applied by the GTK backend: the window behaves as
  // these defaults say whatever the configuration holds (ajustes_test.cpp asserts them).
  bool maximizable = true, minimizable = true;
  bool sombra = true;
  bool transparente = false;
  bool contenido_protegido = false;
  std::optional<std::string> tema;  // the theme follows zv_tema and the system instead
  bool esquema_https = false;
  bool teclas_de_zoom = true;
};

struct Configuracion {
  std::string nombre_del_producto;
  std::string version;
  std::string identificador;
  std::vector<AjustesDeVentana> ventanas;
  std::string politica_de_contenido;  // the response-header policy
  bool objeto_global = true;
  std::string servidor_de_desarrollo;  // parsed as a URL when the context is built
  std::string carpeta_de_la_web;
  std::vector<std::string> iconos;
  std::map<std::string, nlohmann::json> plugins;
};

struct Icono {
  std::uint32_t ancho = 0, alto = 0;
  std::span<const std::uint8_t> rgba;  // rows from the top
};

struct DescripcionDeAplicacion {
  Configuracion configuracion;
  InformacionDelPaquete paquete;
  Icono icono;
  RecursosIncrustados recursos;
  // Core script first (it creates the global object), then one per native service.
  std::vector<std::string_view> scripts_de_pagina;
  ConjuntoDePermisos permisos;
  CatalogoDePermisos catalogo;
};

}  // namespace marco
