/*
 * Runs a callable on a newly created thread with a chosen stack size and name, then blocks until
 * that thread ends. The name and body reach the thread through a struct on the caller's stack,
 * which stays alive because the function joins before it returns.
 */
#include "plataforma/hilo.hpp"

#include <pthread.h>

#include <string>

#include "plataforma/error_del_sistema.hpp"

namespace plataforma {

namespace {

struct Arranque {
  std::string nombre;
  std::function<void()> cuerpo;
};

void* trampolin(void* dato) {
  auto* arranque = static_cast<Arranque*>(dato);
  // The thread names itself, so the name is in place before any of its work.
  pthread_setname_np(pthread_self(), arranque->nombre.c_str());
  arranque->cuerpo();
  return nullptr;
}

}  // namespace

zavel::Resultado<void> correr_en_hilo_propio(std::string_view nombre, std::size_t pila,
                                             std::function<void()> cuerpo) {
  // A Linux thread name holds 16 bytes with its terminator, so a 20-character name keeps its first
  // 15.
  constexpr std::size_t kLargoMaximoDelNombre = 15;
  Arranque arranque{std::string(nombre.substr(0, kLargoMaximoDelNombre)), std::move(cuerpo)};

  pthread_attr_t atributos;
  if (int e = pthread_attr_init(&atributos); e != 0) {
    return error_del_sistema(e);
  }
  int e = pthread_attr_setstacksize(&atributos, pila);
  pthread_t hilo;
  if (e == 0) e = pthread_create(&hilo, &atributos, &trampolin, &arranque);
  pthread_attr_destroy(&atributos);
  if (e != 0) return error_del_sistema(e);
  // Joining here keeps the stack-held Arranque valid for the whole run of the body.
  pthread_join(hilo, nullptr);
  return {};
}

}  // namespace plataforma
