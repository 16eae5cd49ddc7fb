/*
 * Provides a placeholder native service that keeps the name it was built with and answers every
 * call with the bridge's not-available error for the called operation.
 */
#include "gtk.servicios.hpp"

#include "puente.hpp"

namespace marco::gtk {

namespace {

class ServicioNoDisponible : public ServicioNativo {
 public:
  explicit ServicioNoDisponible(std::string nombre) : nombre_(std::move(nombre)) {}
  std::string_view nombre() const override { return nombre_; }
  void atender(std::string_view, Llamada llamada) override {
    llamada.respuesta.error(Puente::texto_operacion_no_disponible(llamada.orden));
  }

 private:
  std::string nombre_;
};

}  // namespace

std::unique_ptr<ServicioNativo> servicio_no_disponible(std::string nombre) {
  return std::make_unique<ServicioNoDisponible>(std::move(nombre));
}

}  // namespace marco::gtk
