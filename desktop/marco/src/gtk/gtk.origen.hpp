// The origin of a document's address, worked out the same way in the shell and in the web
// process extension, which compare the two. Header only: the extension links nothing of marco.
#pragma once

#include <glib.h>

#include <string>

namespace marco::gtk {

// "scheme://host[:port]" of a URI; empty when it has none. Any thread.
inline std::string origen_de(const char* uri) {
  if (!uri) return {};
  GUri* u = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!u) return {};
  std::string o;
  if (g_uri_get_scheme(u) && g_uri_get_host(u)) {
    o = std::string(g_uri_get_scheme(u)) + "://" + g_uri_get_host(u);
    if (g_uri_get_port(u) > 0) o += ":" + std::to_string(g_uri_get_port(u));
  }
  g_uri_unref(u);
  return o;
}

}  // namespace marco::gtk
