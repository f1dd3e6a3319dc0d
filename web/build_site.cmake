# Builds the browser edition (cmake -P), for make web and for the tests that
# need the site: the glyph table from the native build's tool, then the game
# with emscripten in a build folder of its own.
#
# Defined by the caller: GLYPH_TOOL GLYPH_TABLE EMCMAKE SOURCE BUILD GENERATOR
# WERROR LOG.
execute_process(COMMAND ${GLYPH_TOOL} ${GLYPH_TABLE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "The PC's glyphs could not be rasterised for the browser edition")
endif()
set(generator)
if(GENERATOR)
  set(generator -G ${GENERATOR})
endif()
# Configured afresh every time: the glyph table's path and the warnings
# follow the native build's.
execute_process(COMMAND ${EMCMAKE} ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} ${generator}
                        -DCMAKE_BUILD_TYPE=Release -DVT_WERROR=${WERROR}
                        -DVT_GLYPH_TABLE=${GLYPH_TABLE}
                OUTPUT_FILE ${LOG} ERROR_FILE ${LOG} RESULT_VARIABLE failed)
if(failed)
  file(READ ${LOG} log)
  message(FATAL_ERROR "The browser edition could not be configured:\n${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "The browser edition did not build")
endif()
