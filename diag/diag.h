// The debug log, the alert boxes and the draining of pending user-interface events.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/context.h"
#include "core/printf_format.h"

namespace quorvix {

inline constexpr const char* kLogFileName = "log.htm";

// Opens the log and writes its first text. A log that can't be created leaves the
// program running without one, after one notice.
void OpenLog(Context& ctx, const std::string& path);

// Sends text to the debugger output and appends it to the log, unchanged.
void WriteLog(Context& ctx, std::string_view text);

// printf-style formatting into a 256-byte buffer; a longer text is cut at 255 characters.
void FormatLog(LogBuffer& buffer, const char* format, ...) QUORVIX_PRINTF(2, 3);

// FormatLog into the shared logBuffer, then WriteLog of it.
void LogF(Context& ctx, const char* format, ...) QUORVIX_PRINTF(2, 3);

// The icon follows from the title: "ERROR" an error, "NOTICE" a warning, anything else
// an information alert, which is not shown while quietAlerts is set (result 0 then).
AlertIcon AlertIconFor(std::string_view title);
int ShowAlert(Context& ctx, std::string_view title, std::string_view text);

// "(Status) bit7_ " and the eight bits from bit 7 down, then " _bit0\n".
void LogStatusBits(Context& ctx, std::uint8_t status);

inline void DrainMessageQueue(Context& ctx) {
    ctx.host.drainMessageQueue();
}

}  // namespace quorvix
