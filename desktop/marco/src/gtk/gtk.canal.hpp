// The reply channel of one page call in the GTK backend. Internal to the backend.
#pragma once

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "marco/respuesta.hpp"

namespace marco::gtk {

// `id`: the page's number for the call, or empty when the page sent none (nothing can then be
// sent ahead). Main thread.
std::unique_ptr<CanalDeRespuesta> crear_canal(WebKitScriptMessageReply* respuesta,
                                              JSCContext* contexto, WebKitWebView* vista,
                                              std::string id);

}  // namespace marco::gtk
