// Lets the compiler check the arguments of the program's printf-style functions.
#pragma once

#include <cstdio>

#if defined(__MINGW_PRINTF_FORMAT)
// mingw-w64 checks "printf" formats as Microsoft's, which lack %zu; its own stdio, which
// the C++ library selects, takes them.
#define QUORVIX_PRINTF(fmt, args) __attribute__((format(__MINGW_PRINTF_FORMAT, fmt, args)))
#elif defined(__GNUC__)
#define QUORVIX_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define QUORVIX_PRINTF(fmt, args)
#endif
