// Stand-in for the framework's page scripts until the window branch that defines them is merged;
// the test CMake files add it only while desktop/marco/src/scripts_de_pagina.cpp is absent.
#include "marco/scripts_de_pagina.hpp"

namespace marco {

std::vector<std::string_view> scripts_de_pagina() {
  static constexpr std::string_view kScripts[] = {
      "/* core */ window.__MARCO__ = {};",
      "/* dialog */ if (window.__MARCO__) window.__MARCO__.dialog = {};",
      "/* process */ if (window.__MARCO__) window.__MARCO__.process = {};",
      "/* updater */ if (window.__MARCO__) window.__MARCO__.updater = {};"};
  return {std::begin(kScripts), std::end(kScripts)};
}

}  // namespace marco
