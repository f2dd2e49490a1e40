#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang, libFuzzer, ASan and UBSan
# into build-fuzz/ (or $KOVRA_FUZZ_DIR), then either runs each for a few
# seconds as a smoke run, or fuzzes one target for as long as asked.
#
#   scripts/fuzz.sh [--smoke [CTEST ARGS...]]
#                                      build, then the smoke runs (ctest -L fuzz)
#   scripts/fuzz.sh TARGET [ARGS...]   build, then fuzz TARGET (fuzz_profile, ...)
#                                      with libFuzzer's ARGS, e.g. -max_total_time=600
#
# Inputs that break a target land in build-fuzz/fuzz/artifacts; new inputs in
# build-fuzz/fuzz/corpus/TARGET (the seeds in tests/fuzz/corpus stay as they are).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVRA_FUZZ_DIR:-$root/build-fuzz}
cc=$(command -v clang || command -v clang-14 || true)
cxx=$(command -v clang++ || command -v clang++-14 || true)
[ -n "$cc" ] && [ -n "$cxx" ] || { echo "$0: clang is not installed; no fuzz targets built" >&2; exit 0; }
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=$cc CXX=$cxx cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVRA_FUZZ=ON \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
fi
cmake --build "$build" -j"${KOVRA_JOBS:-$(nproc)}" --target kovra_fuzz
if [ $# -eq 0 ] || [ "$1" = --smoke ]; then
    [ $# -eq 0 ] || shift
    cd "$build"
    exec ctest -L fuzz --output-on-failure -j"${KOVRA_JOBS:-$(nproc)}" "$@"
fi
target=$1
shift
bin=$build/fuzz-bin/$target
[ -x "$bin" ] || { echo "$0: no fuzz target $target (see tests/fuzz/CMakeLists.txt)" >&2; exit 2; }
mkdir -p "$build/fuzz/corpus/$target" "$build/fuzz/artifacts"
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
exec "$bin" -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=1024 -artifact_prefix="$build/fuzz/artifacts/$target-" \
    "$@" "$build/fuzz/corpus/$target" "$root/tests/fuzz/corpus/$target"
