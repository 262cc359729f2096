#!/bin/bash
# The layer check of the build (cmake/TarvelLayerLauncher.sh) judges the
# headers a compile read: one of a later layer fails the object and deletes
# it, whatever path led there; one of the system or of the same or a lower
# layer passes.
set -euo pipefail
launcher="$(cd "$(dirname "$0")/../.." && pwd)/cmake/TarvelLayerLauncher.sh"
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
mkdir -p "$t/real/src/core" "$t/real/src/worldmap" "$t/with space/src/core" "$t/build"
ln -s "$t/real" "$t/link"
# A compiler that writes the dependency text it is given and an object.
cat >"$t/cc" <<'CC'
#!/bin/sh
while [ $# -gt 0 ]; do
  case $1 in -MF) dep=$2; shift ;; -o) obj=$2; shift ;; esac
  shift
done
printf '%s\n' "$DEPTEXT" >"$dep"
: >"$obj"
CC
chmod +x "$t/cc"

failures=0
# check WANT SRC DEPS...: WANT is pass or fail; DEPS are make-escaped paths.
check() {
  local want=$1 src=$2
  shift 2
  local got=pass
  rm -f "$t/build/a.o"
  (cd "$t/build" && DEPTEXT="a.o: $*" sh "$launcher" "$src" core "later: worldmap messaging" -- \
      "$t/cc" -c a.cpp -MF a.d -o a.o) 2>"$t/err" || got=fail
  [ "$got" = fail ] && [ -e "$t/build/a.o" ] && got="fail, object kept"
  if [ "$got" != "$want" ]; then
    echo "FAIL: src $src, deps $*: wanted $want, got $got" >&2
    cat "$t/err" >&2
    failures=$((failures + 1))
  fi
}

check fail "$t/real/src" "$t/real/src/core/a.cpp" "$t/real/src/worldmap/MapScene.h"
# The tree configured through a link; the compiler reports the path it took.
check fail "$t/link/src" "$t/link/src/core/a.cpp" "$t/link/src/core/../worldmap/MapScene.h"
check fail "$t/link/src" "$t/real/src/core/a.cpp" "$t/real/src/worldmap/MapScene.h"
# A checkout path with a space, and one under /usr (it need not exist).
check fail "$t/with space/src" "$t/with\\ space/src/core/a.cpp" "$t/with\\ space/src/worldmap/MapScene.h \\"
check fail "/usr/tarvel-layer-check/src" "/usr/tarvel-layer-check/src/core/../worldmap/MapScene.h"
# ccache may make the paths relative to the build folder.
check fail "$t/src" "../src/core/a.cpp" "../src/worldmap/MapScene.h"
# Own and lower layers, the system's headers and another tree's pass.
check pass "$t/real/src" "$t/real/src/core/a.cpp" "$t/real/src/core/Angles.h" \
  "$t/real/src/platform/Vb.h /usr/include/c++/12/vector"
check pass "$t/with space/src" "$t/with\\ space/src/core/Angles.h" "/usr/include/QtCore/qstring.h"
check pass "$t/real/src" "/elsewhere$t/real/src/worldmap/MapScene.h"

[ "$failures" -eq 0 ] || exit 1
echo "layer launcher: ok"
