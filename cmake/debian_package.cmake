# The Debian package: `make package` (or `cpack -G DEB` in the build folder)
# writes vexilar-tirven_VERSION_ARCH.deb with everything `cmake --install` puts
# under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexilar-tirven)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${VT_MAINTAINER_NAME}")
set(CPACK_PACKAGE_CONTACT "${VT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VT_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "letter-code guessing game for a 40x25 colour text screen")
# One string: a semicolon would split it into a CMake list.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "The computer draws a secret code of distinct capital letters, you type\n"
       "guesses into a board and read the clues: a C for every right letter in\n"
       "its right place, an R for every right letter in another place. Four skill\n"
       "levels, from three letters out of A-J in eight guesses to six letters out\n"
       "of A-P in fourteen. It runs in a terminal of at least 40x24 and plays its\n"
       "sounds through ALSA (libasound) or the terminal bell.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The modules in /usr/lib/vexilar-tirven/ are the game's own, opened by
# path: the linker cache has nothing to learn from them. CPack would write
# a postinst and a postrm that run ldconfig for them; naming the two
# scripts here, in a folder where there are none, tells it the package has
# its own (and so none at all).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/no-maintainer-scripts/postinst
                                       ${PROJECT_BINARY_DIR}/no-maintainer-scripts/postrm)

# The runtime dependencies come from the libraries the executable links, as
# dpkg-shlibdeps finds them; without it they are named by hand. The window
# edition also needs the PC font, which no library link names.
find_program(VT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(vt_sdl2)
  set(VT_WITH_SDL2 ON)
else()
  set(VT_WITH_SDL2 OFF)
endif()
if(TARGET window)
  set(VT_WITH_WINDOW ON)
else()
  set(VT_WITH_WINDOW OFF)
endif()
# The speaker module plays through ALSA's libasound2; dpkg-shlibdeps finds
# it there too.
if(TARGET vexilar-tirven-speaker)
  set(VT_WITH_ALSA ON)
else()
  set(VT_WITH_ALSA OFF)
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
if(VT_WITH_WINDOW)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-pc")
  # Under Wayland the window draws its own title bar and close button where
  # the compositor leaves them to it (GNOME), through libdecor's plugin;
  # without it the window has none.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-cairo")
endif()
if(VT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS libc6 libstdc++6 libtinfo6 ${CPACK_DEBIAN_PACKAGE_DEPENDS})
  if(VT_WITH_ALSA)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libasound2")
  endif()
  if(VT_WITH_SDL2)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libsdl2-2.0-0")
  endif()
  if(VT_WITH_WINDOW)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libfreetype6, libfontconfig1")
    get_target_property(vt_window_definitions window INTERFACE_COMPILE_DEFINITIONS)
    if("VT_HAVE_WAYLAND_WINDOW" IN_LIST vt_window_definitions)
      string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libwayland-client0, libdecor-0-0, libxkbcommon0")
    endif()
  endif()
endif()

include(CPack)
