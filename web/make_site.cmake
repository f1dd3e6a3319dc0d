# Puts the site together (cmake -P): the page, the program, the manifest and
# its icons drawn from the game's icon, the licences, and the service worker
# with a cache named after this build's files. The program's two files are
# named after their contents, so that a page of one build never meets the
# program of another in a cache. Beside it, the single-file page, its
# program inside it, for opening straight from the disk.
#
# Defined by the caller: SOURCE PAGE PROGRAM SINGLE SITE SINGLE_SITE
# RSVG_CONVERT FONT_COPYRIGHT VERSION.
file(REMOVE_RECURSE ${SITE} ${SINGLE_SITE})
file(MAKE_DIRECTORY ${SITE} ${SINGLE_SITE})

file(COPY ${PAGE}/manifest.webmanifest DESTINATION ${SITE})
file(SHA256 ${PROGRAM}/vexilar-tirven.js script_digest)
file(SHA256 ${PROGRAM}/vexilar-tirven.wasm wasm_digest)
string(SHA256 program_digest "${script_digest}${wasm_digest}")
string(SUBSTRING ${program_digest} 0 12 program_id)
set(script_name vexilar-tirven-${program_id}.js)
set(wasm_name vexilar-tirven-${program_id}.wasm)
file(READ ${PROGRAM}/vexilar-tirven.js script)
string(REGEX MATCHALL "vexilar-tirven\\.wasm" wasm_mentions "${script}")
list(LENGTH wasm_mentions wasm_mentions)
if(NOT wasm_mentions EQUAL 1)
  message(FATAL_ERROR "The program's script names its wasm ${wasm_mentions} times, not once")
endif()
string(REPLACE "vexilar-tirven.wasm" "${wasm_name}" script "${script}")
file(WRITE ${SITE}/${script_name} "${script}")
file(COPY_FILE ${PROGRAM}/vexilar-tirven.wasm ${SITE}/${wasm_name})
file(READ ${PAGE}/index.html site_page)
string(REPLACE "<script src=\"vexilar-tirven.js\"></script>" "<script src=\"${script_name}\"></script>"
               site_page "${site_page}")
file(WRITE ${SITE}/index.html "${site_page}")
foreach(size 192 512)
  execute_process(COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${SITE}/icon-${size}.png
                          ${SOURCE}/share/vexilar-tirven.svg
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "rsvg-convert could not draw the ${size} px icon")
  endif()
endforeach()

if(NOT EXISTS ${FONT_COPYRIGHT})
  message(FATAL_ERROR "The font's copyright file ${FONT_COPYRIGHT} is missing (install fonts-pc)")
endif()
file(READ ${SOURCE}/LICENSE game_licence)
file(READ ${FONT_COPYRIGHT} font_copyright)
file(WRITE ${SITE}/LICENSES.txt
     "VEXILAR TIRVEN ${VERSION}, the browser edition\n\n"
     "The game\n========\n\n${game_licence}\n\n"
     "The font\n========\n\n"
     "The characters on the screen are the glyphs of the font Px IBM VGA9,\n"
     "rendered to 9 x 16 bitmaps when the game was built. Its copyright file,\n"
     "as Debian's package fonts-pc ships it:\n\n${font_copyright}")

# The cache's name changes with any file of the site.
set(site_files index.html ${script_name} ${wasm_name} manifest.webmanifest
               icon-192.png icon-512.png LICENSES.txt)
set(digests "")
foreach(name ${site_files})
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND digests ${digest})
endforeach()
string(SHA256 build_digest "${digests}")
string(SUBSTRING ${build_digest} 0 16 build_id)
set(file_list "'./'")
foreach(name ${site_files})
  string(APPEND file_list ", './${name}'")
endforeach()
file(READ ${PAGE}/service-worker.js worker)
string(REPLACE "@CACHE_NAME@" "vexilar-tirven-${build_id}" worker "${worker}")
string(REPLACE "@SITE_FILES@" "${file_list}" worker "${worker}")
file(WRITE ${SITE}/service-worker.js "${worker}")
# The page registers the worker of its own build by name.
file(READ ${SITE}/index.html site_page)
string(REPLACE "<html lang=\"en\">" "<html lang=\"en\" data-build=\"${build_id}\">" site_page
               "${site_page}")
file(WRITE ${SITE}/index.html "${site_page}")

# The single file: the script inline, marked as the one that needs no
# server, and nothing that a page from the disk cannot load (the manifest,
# the icon).
file(READ ${PAGE}/index.html page)
file(READ ${SINGLE}/vexilar-tirven-single.js program)
string(FIND "${program}" "</script" inner_end)
if(NOT inner_end EQUAL -1)
  message(FATAL_ERROR "The program's script holds </script and cannot be put inline")
endif()
string(REGEX REPLACE "<link rel=\"(manifest|icon)\"[^>]*>\n" "" page "${page}")
string(REPLACE "<script src=\"vexilar-tirven.js\"></script>"
               "<script>\nvar Module = { single_file: true };\n${program}</script>" page "${page}")
file(WRITE ${SINGLE_SITE}/vexilar-tirven.html "${page}")
file(COPY ${SITE}/LICENSES.txt DESTINATION ${SINGLE_SITE})
