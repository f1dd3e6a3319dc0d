#!/usr/bin/env bash
# Builds the Debian package from the build folder, unpacks it into a scratch
# root and checks that it holds what a player installs: every file where the
# package says, named after the application ID, lintian clean (no error, no
# warning), the manual page and the changelog compressed, the manual page
# rendering without warnings, the desktop entry and the store metadata
# valid, the desktop entry starting the installed program, and the runtime
# dependencies named. With a build folder, it also installs into a prefix of a user's own
# (with a space in it) and checks that the desktop entry starts the program
# installed there.
#
# usage: check_package.sh CPACK CPACK_CONFIG SCRATCH WITH_GAME WITH_SDL2 WITH_WINDOW APP_ID [BUILD]
#        [WITH_ALSA]
set -euo pipefail
cpack=$1 config=$2 scratch=$3 with_game=$4 with_sdl2=$5 with_window=$6 app_id=$7 build=${8:-}
with_alsa=${9:-OFF}

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in dpkg-deb man groff desktop-file-validate lintian appstreamcli; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

rm -rf "$scratch"
mkdir -p "$scratch/out" "$scratch/root"
"$cpack" -G DEB --config "$config" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack did not build the package"; }
shopt -s nullglob
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one .deb, found ${#debs[@]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vexilar-tirven ] || fail "package name is '$(field Package)'"
[ "$(field Section)" = games ] || fail "section is '$(field Section)'"
depends=$(field Depends)
echo "depends: $depends"
if [ "$with_game" = ON ]; then
  [[ $depends == *libtinfo6* ]] || fail "Depends lacks libtinfo6"
  [[ $depends != *libncursesw6* ]] || fail "Depends names libncursesw6, which the game does not use"
  if [ "$with_sdl2" = ON ]; then
    [[ $depends == *libsdl2-2.0-0* ]] || fail "Depends lacks libsdl2-2.0-0"
  fi
  if [ "$with_alsa" = ON ]; then
    [[ "$depends, $(field Recommends)" == *libasound2* ]] ||
      fail "neither Depends nor Recommends names libasound2 (the speaker's sound)"
  fi
  if [ "$with_window" = ON ]; then
    for package in fonts-pc libfreetype6 libfontconfig1; do
      [[ $depends == *$package* ]] || fail "Depends lacks $package"
    done
    recommends=$(field Recommends)
    echo "recommends: $recommends"
    [[ $recommends == *libdecor-0-plugin-1-cairo* ]] ||
      fail "Recommends lacks the libdecor plugin (the window's decorations under Wayland)"
  fi
fi

# Every entry of the listing exists in the unpacked tree with the same type,
# and the tree holds nothing the listing does not name.
dpkg-deb -x "$deb" "$scratch/root"
dpkg-deb -c "$deb" >"$scratch/listing"
listed=()
while read -r mode _owner _size _date _time path _rest; do
  path=${path#./}
  path=${path%/}
  [ -n "$path" ] || continue
  listed+=("$path")
  target="$scratch/root/$path"
  case $mode in
    d*) [ -d "$target" ] || fail "directory $path is not in the unpacked tree" ;;
    l*) [ -L "$target" ] || fail "link $path is not in the unpacked tree" ;;
    *) [ -f "$target" ] || fail "file $path is not in the unpacked tree" ;;
  esac
done <"$scratch/listing"
unpacked=$(cd "$scratch/root" && find . -mindepth 1 | sed 's|^\./||' | sort)
[ "$unpacked" = "$(printf '%s\n' "${listed[@]}" | sort)" ] ||
  fail "the unpacked tree and the listing differ"

expect=(usr/share/man/man6/vexilar-tirven.6.gz
  "usr/share/applications/$app_id.desktop"
  "usr/share/metainfo/$app_id.metainfo.xml"
  "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  usr/share/doc/vexilar-tirven/copyright
  usr/share/doc/vexilar-tirven/changelog.gz)
# The icon at every size the icon theme names for applications.
for size in 16 22 24 32 48 64 128 256 512; do
  expect+=("usr/share/icons/hicolor/${size}x$size/apps/$app_id.png")
done
[ "$with_game" = ON ] && expect+=(usr/games/vexilar-tirven)
# The modules the game opens when first needed, in the library folder.
modules=usr/lib/vexilar-tirven
[ "$with_game" = ON ] && [ "$with_alsa" = ON ] && expect+=("$modules/vexilar-tirven-speaker.so")
[ "$with_game" = ON ] && [ "$with_window" = ON ] && expect+=("$modules/vexilar-tirven-window.so")
for path in "${expect[@]}"; do
  # grep reads the whole list: with -q it could stop early and fail the pipe.
  printf '%s\n' "${listed[@]}" | grep -x "$path" >/dev/null || fail "the package lacks $path"
done
echo "files: ${#listed[@]} entries, all in place"

# lintian as Debian's archive runs it: no error and no warning, and no
# override hides one (the package carries none).
status=0
lintian_out=$(lintian --fail-on error,warning --no-override "$deb" 2>&1) || status=$?
lintian_out=$(grep -v 'root privileges' <<<"$lintian_out" || true)
[ "$status" -eq 0 ] && ! grep -q '^[EW]: ' <<<"$lintian_out" || fail "lintian: $lintian_out"
echo "lintian: no error, no warning"
[ -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v -x -e './' -e './control' -e './md5sums')" ] ||
  fail "the package has maintainer scripts: $(dpkg-deb --ctrl-tarfile "$deb" | tar -t | tr '\n' ' ')"
maintainer=$(field Maintainer)
[[ $maintainer =~ ^[^\<\>]+\ \<[^@\ ]+@[^@\ ]+\>$ ]] || fail "the Maintainer is '$maintainer'"
echo "maintainer: $maintainer"

# Each icon is a PNG of the size its folder names.
for size in 16 22 24 32 48 64 128 256 512; do
  png="$scratch/root/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"
  read -r width height < <(python3 -c 'import struct,sys
d=open(sys.argv[1],"rb").read(24)
assert d[:8]==b"\x89PNG\r\n\x1a\n"
print(*struct.unpack(">II",d[16:24]))' "$png") || fail "$png is not a PNG"
  [ "$width $height" = "$size $size" ] || fail "the ${size}x$size icon is $width x $height"
done
echo "icons: the SVG and 9 PNG sizes"

# The changelog is Debian's, its latest entry the package's version.
changelog="$scratch/root/usr/share/doc/vexilar-tirven/changelog.gz"
[ "$(gzip -dc "$changelog" | head -n 1)" = "vexilar-tirven ($(field Version)) unstable; urgency=medium" ] ||
  fail "the changelog's first line is '$(gzip -dc "$changelog" | head -n 1)'"

# The store metadata: valid, named after the ID, naming the desktop entry,
# the binary, the licences, a screenshot and the release of this version.
metainfo="$scratch/root/usr/share/metainfo/$app_id.metainfo.xml"
report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
for expected in "<id>$app_id</id>" "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" \
  '<binary>vexilar-tirven</binary>' '<project_license>MIT</project_license>' \
  '<metadata_license>' '<content_rating type="oars-1.1"' "<release version=\"$(field Version)\" date=" \
  '<image type="source" width="1080" height="800">https://'; do
  grep -qF "$expected" "$metainfo" || fail "the metainfo lacks $expected"
done
echo "metainfo: valid"

page="$scratch/root/usr/share/man/man6/vexilar-tirven.6.gz"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man -l warns: $warnings"
warnings=$(gzip -dc "$page" | groff -t -ww -z -man 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep "SKILL LEVELS" >/dev/null ||
  fail "the manual page does not render"
echo "manual page: renders without warnings"

entry="$scratch/root/usr/share/applications/$app_id.desktop"
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
if [ "$with_window" = ON ]; then
  grep -qx "Icon=$app_id" "$entry" || fail "the desktop entry's icon is not $app_id"
  grep -qx 'Terminal=false' "$entry" || fail "the desktop entry asks for a terminal"
  grep -qx 'Exec=/usr/games/vexilar-tirven --window' "$entry" ||
    fail "the desktop entry does not open the window by the program's path: $(grep Exec "$entry")"
  grep -q 'fonts-pc' "$scratch/root/usr/share/doc/vexilar-tirven/copyright" ||
    fail "the copyright does not name the font"
  grep -q 'CC BY-SA 4.0' "$scratch/root/usr/share/doc/vexilar-tirven/copyright" ||
    fail "the copyright does not name the font's licence"
else
  grep -qx 'Terminal=true' "$entry" || fail "the desktop entry does not ask for a terminal"
  grep -qx 'Exec=/usr/games/vexilar-tirven' "$entry" ||
    fail "the desktop entry does not name the program's path: $(grep Exec "$entry")"
fi
echo "desktop entry: valid"

# Installed into a home's ~/.local (its games/ folder is not on PATH), the
# entry names the program there, quoted as the desktop reads a path with a
# space in it.
if [ -n "$build" ] && [ "$with_game" = ON ]; then
  prefix="$scratch/a home/.local"
  cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; fail "cmake --install into $prefix failed"; }
  local_entry="$prefix/share/applications/$app_id.desktop"
  report=$(desktop-file-validate "$local_entry" 2>&1) || fail "desktop-file-validate: $report"
  [ -z "$report" ] || fail "desktop-file-validate: $report"
  exec_line=$(grep '^Exec=' "$local_entry")
  args=""
  [ "$with_window" = ON ] && args=" --window"
  [ "$exec_line" = "Exec=\"$prefix/games/vexilar-tirven\"$args" ] ||
    fail "installed under $prefix, the entry says $exec_line"
  [ -x "$prefix/games/vexilar-tirven" ] || fail "the program is not at $prefix/games"
  echo "desktop entry under ~/.local: $exec_line"
fi

if command -v xmllint >/dev/null; then
  xmllint --noout "$scratch/root/usr/share/icons/hicolor/scalable/apps/$app_id.svg" ||
    fail "the icon is not well-formed"
fi

# The modules are packed as built: the game checks each against the size
# and hash it recorded, and refuses one stripped again or changed.
if [ -n "$build" ]; then
  for module in vexilar-tirven-speaker.so vexilar-tirven-window.so; do
    [ -e "$build/$module" ] || continue
    cmp -s "$build/$module" "$scratch/root/$modules/$module" ||
      fail "the package's $module is not the one the game was built with"
  done
fi

# The installed game links and starts: without a terminal it says so and ends with 1.
if [ "$with_game" = ON ]; then
  status=0
  "$scratch/root/usr/games/vexilar-tirven" </dev/null >"$scratch/game.out" 2>"$scratch/game.err" ||
    status=$?
  [ "$status" -eq 1 ] || fail "the installed game without a terminal ended with $status, not 1"
  [ -s "$scratch/game.err" ] || fail "the installed game without a terminal said nothing"
  echo "installed game: without a terminal: $(head -n 1 "$scratch/game.err")"
  # Its window module is found and loads: asked for the window with no
  # display, the module itself says there is none.
  if [ "$with_window" = ON ]; then
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$scratch/root/usr/games/vexilar-tirven" \
      --window </dev/null >/dev/null 2>"$scratch/window.err" || status=$?
    grep -q 'no display' "$scratch/window.err" ||
      fail "the installed game did not load its window module: $(cat "$scratch/window.err")"
    [ "$status" -eq 1 ] || fail "the installed game without a display ended with $status, not 1"
    echo "installed game: its window module: $(head -n 1 "$scratch/window.err")"
  fi
  # The terminal edition needs none of the window's or the speaker's libraries.
  if command -v readelf >/dev/null; then
    needed=$(readelf -d "$scratch/root/usr/games/vexilar-tirven" | grep NEEDED || true)
    for library in SDL2 freetype fontconfig X11 pulse asound; do
      [[ $needed != *$library* ]] || fail "the game itself links $library"
    done
  fi
fi
echo "package ok"
