// Setting and clearing environment variables in tests, on every system the tests run on
// (mingw's C library has no setenv).
#pragma once

#include <stdlib.h>

#include <string>

namespace quorvix::testing {

inline void SetEnvironment(const std::string& name, const std::string& value) {
#ifdef _WIN32
    ::_putenv_s(name.c_str(), value.c_str());
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void ClearEnvironment(const std::string& name) {
#ifdef _WIN32
    ::_putenv_s(name.c_str(), "");
#else
    ::unsetenv(name.c_str());
#endif
}

}  // namespace quorvix::testing
