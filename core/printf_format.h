// Lets the compiler check the arguments of the program's printf-style functions.
#pragma once

#if defined(__MINGW32__)
// mingw-w64's C++ run-time formats as C99 says (%zu, %llu), not as Microsoft's printf.
#define QUORVIX_PRINTF(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#elif defined(__GNUC__)
#define QUORVIX_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define QUORVIX_PRINTF(fmt, args)
#endif
