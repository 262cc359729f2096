#!/bin/sh
# The compiler launcher of each src/ library: runs the compile, then reads
# the dependency file the compiler wrote (every header it really read) and
# fails when one of them lies in the src/ folder of a later layer. What the
# text of an include hides (a name from a macro, a path through "..") is
# seen here as the file it opened.
#
# usage: TarvelLayerLauncher.sh SRC_DIR FOLDER "later: LATER_FOLDERS..." -- COMMAND...
src=$1 folder=$2 later=${3#later:}
shift 3
[ "$1" = "--" ] && shift
"$@" || exit

depfile="" object="" previous=""
for arg in "$@"; do
  case $previous in
    -MF) depfile=$arg ;;
    -o) object=$arg ;;
  esac
  previous=$arg
done
if [ -z "$depfile" ] || [ ! -f "$depfile" ]; then
  echo "error: the compile of $object wrote no dependency file, so its layer cannot be checked" >&2
  rm -f "$object"
  exit 1
fi

# A make rule, "object: source header \": the system's headers are left out,
# the rest resolved (the layer roots are links, and ccache may make paths
# relative to the build folder this runs in).
deps=$(sed -e 's/\\$//' -e 's/^[^ ]*: //' "$depfile" | tr -s ' \t' '\n\n' | grep -v -e '^$' -e '^/usr/')
[ -n "$deps" ] || exit 0
# shellcheck disable=SC2086 # one path a word
real=$(realpath -m -- $deps) || { rm -f "$object"; exit 1; }
bad=""
for layer in $later; do
  hits=$(printf '%s\n' "$real" | grep -F -e "$src/$layer/")
  [ -n "$hits" ] && bad="$bad
$hits"
done
if [ -n "$bad" ]; then
  echo "error: $object (src/$folder/) read headers of a later layer, which it may reach only through a seam:$bad" >&2
  rm -f "$object"
  exit 1
fi
exit 0
