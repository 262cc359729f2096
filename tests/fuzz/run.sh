#!/bin/bash
# Builds the fuzz targets with clang and runs each briefly; any crash, leak
# or sanitizer report fails the test. FUZZ_SECONDS sets the time per target.
set -euo pipefail
clangxx=$1 project=$2 build=$3 source=$4
seconds=${FUZZ_SECONDS:-10}
cmake -S "$project" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER="$clangxx" -DTARVEL_SOURCE_DIR="$source" >"$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j2
for target in fuzz_tagged_record fuzz_command; do
  corpus="$build/corpus_$target"
  mkdir -p "$corpus"
  cp "$project"/seeds/* "$corpus"/ 2>/dev/null || true
  echo "== $target for ${seconds}s"
  "$build/$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$corpus"
done
