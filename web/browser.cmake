# The browser edition itself (emcmake cmake): the game compiled to
# WebAssembly, its waits suspended through Asyncify, and the site around it.
if(NOT VT_GLYPH_TABLE OR NOT EXISTS ${VT_GLYPH_TABLE})
  message(FATAL_ERROR "The browser edition needs the glyph table that the native build makes "
                      "(VT_GLYPH_TABLE): build it with `make web`.")
endif()

# emcc runs node scripts that need acorn, which Debian keeps where this
# node does not look: name the folder for the link steps, in the build and
# not in the user's shell.
set(vt_node_path "")
find_program(vt_dpkg dpkg)
if(vt_dpkg)
  execute_process(COMMAND ${vt_dpkg} -L node-acorn OUTPUT_VARIABLE vt_acorn_files
                  ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "[^\n]*/acorn/package\\.json" vt_acorn_package "${vt_acorn_files}")
  if(vt_acorn_package)
    get_filename_component(vt_acorn_dir ${vt_acorn_package} DIRECTORY)
    get_filename_component(vt_node_path ${vt_acorn_dir} DIRECTORY)
  endif()
endif()
if(NOT vt_node_path)
  find_path(vt_node_path acorn/package.json PATHS /usr/share/nodejs /usr/lib/node_modules
            /usr/local/lib/node_modules NO_DEFAULT_PATH)
endif()
if(NOT vt_node_path)
  message(FATAL_ERROR "emcc needs node's acorn module: install node-acorn")
endif()
set(vt_link_launcher ${CMAKE_COMMAND} -E env NODE_PATH=${vt_node_path})

add_library(web_console STATIC web_console.cpp web_hand_over.cpp ${VT_GLYPH_TABLE})
target_link_libraries(web_console PUBLIC console picture web_parts)

# The layout of what crosses between the program and the page, written once
# in page_contract.hpp and given to the page's script from there.
set(vt_page_contract_js ${CMAKE_BINARY_DIR}/page_contract.js)
add_custom_command(
  OUTPUT ${vt_page_contract_js}
  COMMAND ${CMAKE_COMMAND} -DHEADER=${CMAKE_CURRENT_SOURCE_DIR}/page_contract.hpp
          -DOUTPUT=${vt_page_contract_js} -P ${CMAKE_CURRENT_SOURCE_DIR}/page_contract.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/page_contract.hpp
          ${CMAKE_CURRENT_SOURCE_DIR}/page_contract.cmake
  COMMENT "Writing the page's contract with the program"
  VERBATIM)
add_custom_target(page_contract DEPENDS ${vt_page_contract_js})

# What the page needs of the program: its size and its waits. Asyncify
# instruments only what can be on the stack during a wait; the library's
# allocation, its runtime and the strings never are. The code is compiled
# for speed (see the top level) and the whole put together for size, which
# keeps the script that the page runs first smaller too. A procedure called
# from one place stays a procedure of its own unless it is small: the
# browser compiles each procedure when it is first called, and the whole
# game folded into main would be compiled before the title's first frame.
set(vt_web_link_options
    -Os
    -sASYNCIFY=1
    -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=400
    -sASYNCIFY_STACK_SIZE=16384
    -sASYNCIFY_REMOVE=@${CMAKE_CURRENT_SOURCE_DIR}/asyncify_remove.json
    -sENVIRONMENT=web
    -sFILESYSTEM=0
    -sMALLOC=emmalloc
    -sTOTAL_STACK=262144
    -sINITIAL_MEMORY=2097152
    -sALLOW_MEMORY_GROWTH=1
    -sEXPORTED_FUNCTIONS=_main,_malloc,_vt_key_of_event,_vt_fit_picture
    -sINCOMING_MODULE_JS_API=[print,printErr,onAbort,onRuntimeInitialized,instantiateWasm]
    "SHELL:--pre-js ${vt_page_contract_js}"
    "SHELL:--pre-js ${CMAKE_CURRENT_SOURCE_DIR}/page/page.js")

# The site's program, and the same program in one file, its wasm inside the
# script, for a page opened straight from the disk.
foreach(target vexilar-tirven vexilar-tirven-single)
  add_executable(${target} web_main.cpp)
  target_link_libraries(${target} PRIVATE web_console program)
  target_link_options(${target} PRIVATE ${vt_web_link_options})
  set_target_properties(${target} PROPERTIES SUFFIX ".js" CXX_LINKER_LAUNCHER
                                                          "${vt_link_launcher}"
                        LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/page/page.js;${vt_page_contract_js}")
  add_dependencies(${target} page_contract)
endforeach()
target_link_options(vexilar-tirven-single PRIVATE -sSINGLE_FILE=1)
set_target_properties(vexilar-tirven PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/program)
set_target_properties(vexilar-tirven-single PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                       ${CMAKE_BINARY_DIR}/single-program)

# The site: the page, the program, the manifest and its icons, the service
# worker with a cache of this build's own name, the licences.
find_program(VT_RSVG_CONVERT rsvg-convert REQUIRED)
set(vt_font_copyright /usr/share/doc/fonts-pc/copyright)
set(vt_page_files ${CMAKE_CURRENT_SOURCE_DIR}/page/index.html
                  ${CMAKE_CURRENT_SOURCE_DIR}/page/service-worker.js
                  ${CMAKE_CURRENT_SOURCE_DIR}/page/manifest.webmanifest)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/site/index.html ${CMAKE_BINARY_DIR}/single/vexilar-tirven.html
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DPAGE=${CMAKE_CURRENT_SOURCE_DIR}/page
          -DPROGRAM=${CMAKE_BINARY_DIR}/program -DSINGLE=${CMAKE_BINARY_DIR}/single-program
          -DSITE=${CMAKE_BINARY_DIR}/site -DSINGLE_SITE=${CMAKE_BINARY_DIR}/single
          -DRSVG_CONVERT=${VT_RSVG_CONVERT} -DFONT_COPYRIGHT=${vt_font_copyright}
          -DVERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_SOURCE_DIR}/make_site.cmake
  DEPENDS vexilar-tirven vexilar-tirven-single ${vt_page_files}
          ${CMAKE_CURRENT_SOURCE_DIR}/make_site.cmake ${PROJECT_SOURCE_DIR}/share/vexilar-tirven.svg
          ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Putting the site together in ${CMAKE_BINARY_DIR}/site"
  VERBATIM)
add_custom_target(site ALL DEPENDS ${CMAKE_BINARY_DIR}/site/index.html)
