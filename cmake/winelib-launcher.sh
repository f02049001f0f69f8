#!/bin/sh
# Compiler/linker launcher for Winelib targets: CMake hands us "g++ args...";
# drop the compiler and run wineg++ with the same arguments.
shift
exec /usr/lib/wine/wineg++ "$@"
