#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite three ways:
#
#   1. the ordinary build in build/ (or $KOVRA_BUILD_DIR);
#   2. the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#      in build-asan/ (or $KOVRA_ASAN_DIR); leak checking is off, as the SANE
#      backends and libcups leak a little by themselves. The sanitizer runtime
#      is linked into our programs, not preloaded, so the private cupsd, its
#      print filters and scanimage run as they always do;
#   3. each fuzz target over its seed corpus, then five seconds of fuzzing
#      (scripts/fuzz.sh --smoke), where clang is installed.
#
# Extra arguments go to every ctest run (for example -R printing). Set
# KOVRA_TEST_QUICK=1 to run the ordinary build only. Tests that need printers,
# scanners or an X server start private ones of their own (see the other
# scripts here); nothing touches the machine's real ones.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVRA_BUILD_DIR:-$root/build}
asan=${KOVRA_ASAN_DIR:-$root/build-asan}
jobs=$(nproc)
"$root/scripts/install-deps.sh" || exit 1

failed=()
step() { # name, command...
    local name=$1 start=$SECONDS
    shift
    echo "== $name"
    if "$@"; then
        echo "== $name: passed in $((SECONDS - start)) s"
    else
        echo "== $name: FAILED after $((SECONDS - start)) s"
        failed+=("$name")
    fi
}

plain() {
    "$root/scripts/build.sh" && (cd "$build" && ctest --output-on-failure -j"$jobs" "$@")
}

sanitized() {
    local flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    local generator=()
    [ -f "$asan/CMakeCache.txt" ] || { command -v ninja >/dev/null && generator=(-G Ninja); }
    cmake -S "$root" -B "$asan" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null &&
        cmake --build "$asan" -j"$jobs" &&
        (cd "$asan" &&
            ASAN_OPTIONS=detect_leaks=0 \
            UBSAN_OPTIONS=print_stacktrace=1 \
            ctest --output-on-failure -j"$jobs" "$@")
}

step "tests" plain "$@"
if [ "${KOVRA_TEST_QUICK:-0}" != 1 ]; then
    step "tests under ASan and UBSan" sanitized "$@"
    step "fuzz smoke runs" "$root/scripts/fuzz.sh" --smoke "$@"
fi
if [ ${#failed[@]} -gt 0 ]; then
    printf 'failed: %s\n' "${failed[@]}"
    exit 1
fi
