#include "diag/debugger_output.h"

#include <windows.h>

#include <string>

namespace quorvix {

void SendToDebugger(std::string_view text) {
    // The call takes a zero-terminated text.
    OutputDebugStringA(std::string(text).c_str());
}

}  // namespace quorvix
