// Read first by every file wineg++ compiles. wineg++ defines _WIN32 and makes
// wchar_t 16 bits, so <filesystem> would take libstdc++'s Windows layout, which
// the POSIX libstdc++.so does not share: paths turn to garbage and the heap is
// overwritten. Its include guards are set here, so std::filesystem stays
// undeclared in Winelib code; use the POSIX calls instead.
#pragma once
#define _GLIBCXX_FILESYSTEM 1
#define _GLIBCXX_EXPERIMENTAL_FILESYSTEM 1
