// The system's debugger output, which every log text reaches as well as the log file.
#pragma once

#include <string_view>

namespace quorvix {

#if defined(_WIN32)
// OutputDebugStringA: a debugger or a viewer of debug output shows the texts as they come.
void SendToDebugger(std::string_view text);
#else
// There is no system-wide debugger output here; QUORVIX_DEBUG copies the log to standard
// error instead.
inline void SendToDebugger(std::string_view /*text*/) {}
#endif

}  // namespace quorvix
