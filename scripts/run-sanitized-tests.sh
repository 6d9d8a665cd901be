#!/bin/sh
# Installs what is needed, builds ClockLog with AddressSanitizer and UndefinedBehaviorSanitizer
# in ./build-asan (or $BUILD_DIR) and runs every test there. Arguments go to ctest, for
# example "-L fuzz" or "-R tst_cp932".
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/session.sh"
"$top/scripts/install-deps.sh" --tests
become_desktop_user "$0" "$@"
build=${BUILD_DIR:-$top/build-asan}
check_build_folder "$build"
BUILD_DIR=$build CMAKE_EXTRA_ARGS="-DCLOCKLOG_SANITIZE=ON ${CMAKE_EXTRA_ARGS:-}" "$top/scripts/build.sh"

# Leak checking stays on, but the Firebird client keeps its login and converter memory for the
# life of the process and never frees it at exit; that library is listed in the suppressions
# file, nothing of ClockLog's own code is.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$top/tests/sanitizers/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
# Instrumented code runs several times slower: the longer timeout keeps the stress tests in.
ctest --output-on-failure --timeout 1800 "$@"
