/*
 * Assembles the application description from the program's constants: identity, main window,
 * content policy, development server, icons, update plugin, package information, window icon,
 * embedded assets, page scripts and permissions. crear_contexto only forwards to
 * contexto_generado. Two constants are parsed along the way, and a bad one throws
 * std::invalid_argument instead of giving back a partial description.
 */
#include "configuracion/contexto.hpp"

#include <stdexcept>

#include "configuracion/actualizador.hpp"
#include "configuracion/ajustes_de_compilacion.hpp"
#include "configuracion/direccion.hpp"
#include "configuracion/icono.hpp"
#include "configuracion/identidad.hpp"
#include "configuracion/permisos_de_la_ventana.hpp"
#include "configuracion/politica.hpp"
#include "configuracion/ventana.hpp"
#include "marco/scripts_de_pagina.hpp"
#include "marco/version_semantica.hpp"

namespace zavel::configuracion {

marco::DescripcionDeAplicacion contexto_generado(marco::RecursosIncrustados recursos) {
  marco::DescripcionDeAplicacion c;

  auto& conf = c.configuracion;
  conf.nombre_del_producto = std::string(kNombreDelProducto);
  conf.version = std::string(kVersion);
  conf.identificador = std::string(kIdentificador);
  conf.ventanas.push_back(ajustes_de_la_ventana_principal());
  conf.politica_de_contenido = politica_de_contenido();
  conf.objeto_global = true;
  // leer_url normalises the development server address. Text that is not an absolute URL stops
  // start-up here.
  auto servidor = leer_url(ajustes::kServidorDeDesarrollo);
  if (!servidor) throw std::invalid_argument("the development server address is not a URL");
  conf.servidor_de_desarrollo = std::move(*servidor);
  conf.carpeta_de_la_web = "../../www";
  conf.iconos = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                 "icons/icon.ico"};
  conf.plugins["updater"] = configuracion_del_actualizador();

  auto version = marco::leer_version(kVersion);
  if (!version) throw std::invalid_argument("the package version is not a semantic version");
  c.paquete = {std::string(kNombreDelProducto), std::move(*version), "", std::string(kDescripcion),
               std::string(kNombreDelPaquete)};

  c.icono = icono_de_ventana();
  c.recursos = std::move(recursos);
  c.scripts_de_pagina = marco::scripts_de_pagina();
  // The catalogue is stored first because the next line resolves the window's identifiers against
  // it. conjunto_de_permisos throws if any of them is missing.
  c.catalogo = catalogo_de_permisos();
  c.permisos = conjunto_de_permisos(c.catalogo, permisos_de_la_ventana_principal());
  return c;
}

marco::DescripcionDeAplicacion crear_contexto(marco::RecursosIncrustados recursos) {
  return contexto_generado(std::move(recursos));
}

}  // namespace zavel::configuracion
