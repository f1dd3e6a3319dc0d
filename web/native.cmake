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

find_program(VT_EMCMAKE emcmake)
if(NOT VT_EMCMAKE)
  message(STATUS "Browser edition: not built (needs emscripten: install emscripten)")
  return()
endif()
set(VT_WEB_BUILD_DIR ${PROJECT_SOURCE_DIR}/build-web CACHE PATH
    "Where the browser edition is built; its site is the folder site/ in it")
set(vt_web_werror OFF)
if(VT_WERROR)
  set(vt_web_werror ON)
endif()
set(vt_web_generator "")
if(CMAKE_GENERATOR STREQUAL "Ninja")
  set(vt_web_generator Ninja)
endif()
# The command that builds the site: the target web_site (make web) and the
# browser tests' first test run it, the latter without a build tool in this
# folder, which the package test may be using at the same time.
set(VT_WEB_BUILD_COMMAND
    ${CMAKE_COMMAND} -DGLYPH_TOOL=$<TARGET_FILE:glyph_table> -DGLYPH_TABLE=${vt_glyph_table}
    -DEMCMAKE=${VT_EMCMAKE} -DSOURCE=${PROJECT_SOURCE_DIR} -DBUILD=${VT_WEB_BUILD_DIR}
    -DGENERATOR=${vt_web_generator} -DWERROR=${vt_web_werror}
    -DLOG=${CMAKE_BINARY_DIR}/web/configure.log -P ${CMAKE_CURRENT_SOURCE_DIR}/build_site.cmake)
add_custom_target(web_site COMMAND ${VT_WEB_BUILD_COMMAND}
                  COMMENT "Building the browser edition in ${VT_WEB_BUILD_DIR}" USES_TERMINAL)
add_dependencies(web_site glyph_table)
set_property(GLOBAL PROPERTY vt_web_build_command ${VT_WEB_BUILD_COMMAND})
