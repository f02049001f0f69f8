#!/bin/bash
# Installs what the build needs, builds the three trees and runs every test:
#   build/asan  portable core and native tests under ASan/UBSan (g++)
#   build/wine  everything, Winelib tests under wine64 with a private Xvfb
#   build/fuzz  libFuzzer targets (clang), each run over a bounded number of inputs
# One ctest run at build/ covers all three.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

. "$root/tools/packages.sh"

jobs=${VT_JOBS:-$(nproc)}   # VT_JOBS caps build and test parallelism
stop_wine() { "$root/cmake/wine-env.sh" stop "$root/build/wine/wine-state" >/dev/null 2>&1 || true; }

install_missing
mkdir -p build
trap stop_wine EXIT

cmake -S . -B build/asan -G Ninja -DVT_TREE=asan -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-O1 -g" >/dev/null
cmake -S . -B build/wine -G Ninja -DVT_TREE=wine -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake -S . -B build/fuzz -G Ninja -DVT_TREE=fuzz -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="-O1 -g" >/dev/null

cmake --build build/asan -j "$jobs"
cmake --build build/wine -j "$jobs"
cmake --build build/fuzz -j "$jobs"

# The top of build/ is no CMake tree: this file makes one ctest run see all three.
printf 'subdirs("asan" "wine" "fuzz")\n' > build/CTestTestfile.cmake
ctest --test-dir build -j "$jobs" --output-on-failure "$@"
