# Writes a C++ source that holds one text file as a character array, so the program carries it
# without reading anything at run time.
# cmake -DENTRADA=file -DSALIDA=out.cpp -DNOMBRE=symbol -DESPACIO=ns -P incrustar_texto.cmake
file(READ "${ENTRADA}" hex HEX)
string(LENGTH "${hex}" largo)
math(EXPR bytes "${largo} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," cuerpo "${hex}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n" cuerpo "${cuerpo}")
file(WRITE "${SALIDA}.tmp"
  "// Generated from ${ENTRADA}. Do not edit.\n#include <cstddef>\nnamespace ${ESPACIO} {\n"
  "extern const char ${NOMBRE}[];\nextern const std::size_t ${NOMBRE}_largo;\n"
  "const char ${NOMBRE}[] = {\n${cuerpo}'\\0'};\nconst std::size_t ${NOMBRE}_largo = ${bytes};\n}\n")
file(COPY_FILE "${SALIDA}.tmp" "${SALIDA}" ONLY_IF_DIFFERENT)
file(REMOVE "${SALIDA}.tmp")
