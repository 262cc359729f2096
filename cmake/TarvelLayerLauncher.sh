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
fail() {
  rm -f "$object"
  exit 1
}
if [ -z "$depfile" ] || [ ! -f "$depfile" ]; then
  echo "error: the compile of $object wrote no dependency file, so its layer cannot be checked" >&2
  fail
fi

# Both sides resolved, so a tree reached through a link, or a checkout under
# /usr, compares as what it is; a header outside the source tree is the
# system's. (ccache may make paths relative to the build folder this runs in,
# and the layer roots are links.)
root=$(realpath -m -- "$src") || fail
# A make rule, "object: source header \": a space inside a path comes as
# "\ ", "#" as "\#" and "$" as "$$"; one path a line.
deps=$(sed -e 's/\\$//' -e '1s/^[^:]*: *//' "$depfile" |
  sed -e 's/\\ /\x01/g' -e 's/\\#/#/g' -e 's/\$\$/$/g' |
  tr -s ' \t' '\n\n' | tr '\001' ' ' | grep -v -e '^$')
[ -n "$deps" ] || exit 0
real=$(printf '%s\n' "$deps" | xargs -d '\n' realpath -m --) || fail
bad=""
for layer in $later; do
  hits=$(printf '%s\n' "$real" | under="$root/$layer/" awk 'index($0, ENVIRON["under"]) == 1')
  [ -n "$hits" ] && bad="$bad
$hits"
done
if [ -n "$bad" ]; then
  echo "error: $object (src/$folder/) read headers of a later layer, which it may reach only through a seam:$bad" >&2
  fail
fi
exit 0
