// The application's shared state, one value per type.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace marco {

// Values are placed during assembly and looked up from any thread afterwards.
class RegistroDeEstado {
 public:
  template <class T>
  void poner(std::shared_ptr<T> valor) {
    std::lock_guard bloqueo(mutex_);
    valores_[std::type_index(typeid(T))] = std::move(valor);
  }

  // Null when no value of that type was placed.
  template <class T>
  std::shared_ptr<T> buscar() const {
    std::lock_guard bloqueo(mutex_);
    auto it = valores_.find(std::type_index(typeid(T)));
    if (it == valores_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> valores_;
};

}  // namespace marco
