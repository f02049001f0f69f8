#!/bin/bash
# Installs what the build needs, builds the three trees and runs every test:
#   build/asan  portable core and native tests under ASan/UBSan (g++)
#   build/wine  everything, Winelib tests under wine64 with a private Xvfb
#   build/fuzz  libFuzzer targets (clang), each run over a bounded number of inputs
# One ctest run at build/ covers all three.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

packages=(g++ clang libclang-rt-14-dev cmake ninja-build ccache pkg-config googletest
  libgtest-dev libgmock-dev libbenchmark-dev wine64 libwine-dev wine64-tools xvfb xauth
  zlib1g-dev libjpeg-dev libpng-dev libtiff-dev libminizip-dev libfreetype-dev
  libmpeg2-4-dev fonts-dejavu-core python3 imagemagick)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

jobs=$(nproc)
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
