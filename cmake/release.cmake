# What names the game to desktops, software centres and packagers.
#
# The application ID, in reverse-DNS form, is written here and nowhere else:
# the desktop entry, the icons and the AppStream metadata are named after it.
set(VT_APP_ID org.vexilartirven.VexilarTirven)

# Who answers for the package and where the game lives; a distributor sets
# their own (cmake -DVT_MAINTAINER="Name <address>").
set(VT_MAINTAINER_NAME "VEXILAR TIRVEN Team" CACHE STRING
    "The package's maintainer: a person or a team")
set(VT_MAINTAINER_EMAIL "team@vexilartirven.org" CACHE STRING
    "The maintainer's mail address")
set(VT_HOMEPAGE "https://vexilartirven.org/" CACHE STRING "The game's home page")
# Software centres fetch the screenshot themselves, so it must be an https
# address where docs/screens/game_level_2.png is published.
set(VT_SCREENSHOT_URL "https://vexilartirven.org/screens/game_level_2.png" CACHE STRING
    "Where the store metadata finds the screenshot of the window")
set(VT_MAINTAINER "${VT_MAINTAINER_NAME} <${VT_MAINTAINER_EMAIL}>")
if(NOT VT_MAINTAINER_EMAIL MATCHES "^[^@ <>]+@[^@ <>]+\\.[^@ <>]+$")
  message(FATAL_ERROR "VT_MAINTAINER_EMAIL is not a mail address: '${VT_MAINTAINER_EMAIL}'")
endif()
if(NOT VT_SCREENSHOT_URL MATCHES "^https://")
  message(FATAL_ERROR "VT_SCREENSHOT_URL must be an https address: '${VT_SCREENSHOT_URL}'")
endif()

# The releases come from share/changelog (Debian's format, newest first):
# its latest entry must be the project's version, and each entry's date is
# the release date the store metadata shows.
file(STRINGS ${PROJECT_SOURCE_DIR}/share/changelog vt_changelog_lines)
set(VT_RELEASES "")
set(vt_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(vt_entry_version "")
foreach(line IN LISTS vt_changelog_lines)
  if(line MATCHES "^vexilar-tirven \\(([^)]+)\\) ")
    set(vt_entry_version ${CMAKE_MATCH_1})
    if(NOT VT_RELEASES AND NOT vt_entry_version STREQUAL PROJECT_VERSION)
      message(FATAL_ERROR "share/changelog's latest entry is ${vt_entry_version}, the project's "
                          "version ${PROJECT_VERSION}: add an entry for the release")
    endif()
  elseif(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    list(FIND vt_months ${CMAKE_MATCH_2} vt_month)
    math(EXPR vt_month "${vt_month} + 1" OUTPUT_FORMAT DECIMAL)
    set(vt_day ${CMAKE_MATCH_1})
    string(LENGTH "${vt_day}" vt_length)
    if(vt_length EQUAL 1)
      set(vt_day 0${vt_day})
    endif()
    if(vt_month LESS 10)
      set(vt_month 0${vt_month})
    endif()
    string(APPEND VT_RELEASES
           "    <release version=\"${vt_entry_version}\" date=\"${CMAKE_MATCH_3}-${vt_month}-${vt_day}\"/>\n")
  endif()
endforeach()
if(NOT VT_RELEASES)
  message(FATAL_ERROR "share/changelog holds no release")
endif()
string(STRIP "${VT_RELEASES}" VT_RELEASES)
