# Project-wide helpers: warnings per target and one way to add a test.
include_guard(GLOBAL)

function(zavel_avisos objetivo)
  target_compile_options(${objetivo} PRIVATE -Wall -Wextra -Wpedantic
    $<$<BOOL:${ZAVEL_AVISOS_COMO_ERRORES}>:-Werror>)
endfunction()

# Every program that a test labelled "unit" runs, so the sanitizer pass builds only those.
function(zavel_para_pruebas_unitarias)
  if(NOT TARGET pruebas_unitarias)
    add_custom_target(pruebas_unitarias)
  endif()
  add_dependencies(pruebas_unitarias ${ARGN})
endfunction()

# zavel_prueba(NOMBRE SOURCES a.cpp ... [LIBS ...] [LABELS ...] [TIMEOUT s] [COMMAND_PREFIX ...] [NO_MAIN])
# One executable, one CTest entry. LABELS default to "unit".
function(zavel_prueba nombre)
  cmake_parse_arguments(P "NO_MAIN" "TIMEOUT" "SOURCES;LIBS;LABELS;COMMAND_PREFIX;ENV" ${ARGN})
  add_executable(${nombre} ${P_SOURCES})
  if(P_NO_MAIN)
    target_link_libraries(${nombre} PRIVATE ${P_LIBS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${nombre} PRIVATE ${P_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  zavel_avisos(${nombre})
  if(NOT P_TIMEOUT)
    set(P_TIMEOUT 120)
  endif()
  if(NOT P_LABELS)
    set(P_LABELS unit)
  endif()
  add_test(NAME ${nombre} COMMAND ${P_COMMAND_PREFIX} $<TARGET_FILE:${nombre}>)
  set_tests_properties(${nombre} PROPERTIES TIMEOUT ${P_TIMEOUT} LABELS "${P_LABELS}")
  if("unit" IN_LIST P_LABELS)
    zavel_para_pruebas_unitarias(${nombre})
  endif()
  if(P_ENV)
    set_tests_properties(${nombre} PROPERTIES ENVIRONMENT "${P_ENV}")
  endif()
endfunction()

# All .cpp files below a folder, re-globbed when files are added.
function(zavel_fuentes var carpeta)
  file(GLOB_RECURSE fuentes CONFIGURE_DEPENDS "${carpeta}/*.cpp")
  set(${var} ${fuentes} PARENT_SCOPE)
endfunction()
