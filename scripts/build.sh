#!/bin/sh
# Configures and builds ClockLog in ./build (or the folder given as $BUILD_DIR). With
# CC=clang CXX=clang++ it builds with clang in ./build-clang instead, beside GCC's build: a
# build folder keeps the compiler it was first configured with.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
case "${CXX:-}" in
*clang*) default_build=$top/build-clang ;;
*) default_build=$top/build ;;
esac
build=${BUILD_DIR:-$default_build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_EXTRA_ARGS:-}
cmake --build "$build" --parallel "$(nproc)"
