# The native build's part of the browser edition: the glyph table, rasterised
# here through the window's font loader, and the target that builds the web
# edition in a build folder of its own with emscripten (make web).
if(NOT TARGET glyph_loader)
  message(STATUS "Browser edition: not built here (its glyphs need FreeType and fontconfig)")
  return()
endif()
add_executable(glyph_table ${PROJECT_SOURCE_DIR}/tools/glyph_table.cpp)
target_link_libraries(glyph_table PRIVATE picture glyph_loader)

set(vt_glyph_table ${CMAKE_BINARY_DIR}/web/vga_glyph_table.cpp)
add_custom_command(OUTPUT ${vt_glyph_table}
                   COMMAND glyph_table ${vt_glyph_table}
                   DEPENDS glyph_table
                   COMMENT "Rasterising the PC's VGA glyphs for the browser edition"
                   VERBATIM)
add_custom_target(web_glyphs DEPENDS ${vt_glyph_table})

find_program(VT_EMCMAKE emcmake)
if(NOT VT_EMCMAKE)
  message(STATUS "Browser edition: not built (needs emscripten: install emscripten)")
  return()
endif()
set(VT_WEB_BUILD_DIR ${PROJECT_SOURCE_DIR}/build-web CACHE PATH
    "Where the browser edition is built; its site is the folder site/ in it")
set(vt_web_generator)
if(CMAKE_GENERATOR STREQUAL "Ninja")
  set(vt_web_generator -G Ninja)
endif()
set(vt_web_werror OFF)
if(VT_WERROR)
  set(vt_web_werror ON)
endif()
# Configured afresh on every build: the glyph table's path and the warnings
# follow this build's.
add_custom_target(web_site
                  COMMAND ${VT_EMCMAKE} ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR}
                          -B ${VT_WEB_BUILD_DIR} ${vt_web_generator} -DCMAKE_BUILD_TYPE=Release
                          -DVT_WERROR=${vt_web_werror} -DVT_GLYPH_TABLE=${vt_glyph_table}
                          > ${CMAKE_BINARY_DIR}/web/configure.log
                  COMMAND ${CMAKE_COMMAND} --build ${VT_WEB_BUILD_DIR}
                  COMMENT "Building the browser edition in ${VT_WEB_BUILD_DIR}"
                  USES_TERMINAL)
add_dependencies(web_site web_glyphs)
