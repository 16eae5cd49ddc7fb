// The reply channel of one page call: answers the page's pending promise exactly once.
#pragma once

#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/memoria_compartida.hpp"

namespace marco {

// From this many bytes of text, a reply's value or part travels by shared memory.
inline constexpr std::size_t kRespuestaGrande = std::size_t{1} << 20;

// What a backend provides to answer one call. Both methods: any thread; the backend
// marshals the answer to the thread that owns the page.
class CanalDeRespuesta {
 public:
  virtual ~CanalDeRespuesta() = default;
  // Resolves the page's call with this JSON text.
  virtual void resolver(std::string json) = 0;
  // Rejects the page's call with this JSON text as its reason.
  virtual void rechazar(std::string json) = 0;
  // Sends one part of the coming answer ahead of it, so that the page can take it in while the
  // rest is still being worked out. The part goes at `ruta` (keys from the top) of the value
  // that resolver() gives later, which holds null there; parts go in the order sent. False when
  // this channel cannot send ahead: the answer then carries the part itself. Any thread,
  // before resolver() or rechazar(), never at the same time as either.
  virtual bool adelantar(const std::vector<std::string>& ruta, std::string json);
  // As adelantar(), for a part whose JSON text is `trozos` one after another: a backend may
  // send them on without joining them into one text.
  virtual bool adelantar_en_trozos(const std::vector<std::string>& ruta,
                                   std::vector<std::string> trozos);
  // Whether adelantar() would take a part now: a command can then make the part elsewhere and
  // send it later, before it answers.
  virtual bool puede_adelantar() const { return false; }
  // As adelantar(), for a part that is a JSON string: the Base64 text (standard alphabet, "="
  // padding, one line) of `bytes`, which the page encodes itself. False as above, and then
  // nothing was sent.
  virtual bool adelantar_base64(const std::vector<std::string>& ruta,
                                plataforma::MemoriaCompartida& bytes);

  // Keeps `algo` until the answer has been handed to the page. A backend that hands it over
  // later than resolver() returns takes `retenidos_` along; otherwise it goes with the channel.
  void retener(std::shared_ptr<void> algo) { retenidos_.push_back(std::move(algo)); }

 protected:
  std::vector<std::shared_ptr<void>> retenidos_;
};

// Move-only; the first answer wins and later ones are ignored. A call dropped unanswered
// is rejected, so the page never waits forever on a promise nobody will settle. Any thread.
class Respuesta {
 public:
  Respuesta() = default;
  explicit Respuesta(std::unique_ptr<CanalDeRespuesta> canal);
  Respuesta(Respuesta&&) noexcept = default;
  Respuesta& operator=(Respuesta&&) noexcept;
  ~Respuesta();

  // Success with a value already written as compact JSON.
  void ok_json(std::string json);
  void ok(const nlohmann::json& valor);
  // Failure: the text is sent as one JSON string, unchanged.
  void error(std::string_view texto);
  // Failure with any JSON value as the reason.
  void error_json(std::string json);

  // See CanalDeRespuesta::adelantar; false once the call is answered.
  bool adelantar(const std::vector<std::string>& ruta, std::string json);
  // See CanalDeRespuesta::adelantar_en_trozos; false once the call is answered.
  bool adelantar_en_trozos(const std::vector<std::string>& ruta, std::vector<std::string> trozos);
  bool puede_adelantar() const { return canal_ && canal_->puede_adelantar(); }
  // See CanalDeRespuesta::adelantar_base64; `bytes` is taken only when it returns true.
  bool adelantar_base64(const std::vector<std::string>& ruta, plataforma::MemoriaCompartida& bytes);

  // See CanalDeRespuesta::retener; once the call is answered, `algo` is let go at once.
  void retener(std::shared_ptr<void> algo);

  bool respondida() const { return canal_ == nullptr; }

 private:
  std::unique_ptr<CanalDeRespuesta> tomar();
  std::unique_ptr<CanalDeRespuesta> canal_;
};

// The JSON string form of a text ("..." with JSON escapes).
std::string como_cadena_json(std::string_view texto);

// The pieces of a part's text joined into one, each let go as soon as it is copied.
std::string unir_trozos(std::vector<std::string> trozos);

}  // namespace marco
