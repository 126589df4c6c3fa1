/*
 * Routes diagnostic text to the debugger output, to stderr when asked, and to the log file, and
 * shows alert boxes whose icon follows from their title. Text written before OpenLog succeeds, or
 * after it fails, reaches the debugger but not the file, since LogFile::append drops text while no
 * file is open.
 */
#include "diag/diag.h"

#include <cstdarg>
#include <cstdio>

#include "diag/debugger_output.h"

namespace quorvix {

namespace {

void VFormat(LogBuffer& buffer, const char* format, va_list args) {
    // vsnprintf cuts at the buffer's size and always terminates.
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
}

}  // namespace

void OpenLog(Context& ctx, const std::string& path) {
    if (!ctx.logFile.open(path)) {
        // The title holds NOTICE, so this alert gets the warning icon and is shown even while
        // quietAlerts is set.
        ShowAlert(ctx, "NOTICE (log)",
                  "Cannot create \"" + path + "\" (" + ctx.logFile.error() +
                      "); the program goes on without a debug log.");
        return;
    }
    WriteLog(ctx, "<pre>\n");
}

void WriteLog(Context& ctx, std::string_view text) {
    SendToDebugger(text);
    // stderr gets the same bytes only when debugToStderr is set; the file append runs either way.
    if (ctx.debugToStderr) std::fwrite(text.data(), 1, text.size(), stderr);
    ctx.logFile.append(text);
}

void FormatLog(LogBuffer& buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VFormat(buffer, format, args);
    va_end(args);
}

void LogF(Context& ctx, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VFormat(ctx.logBuffer, format, args);
    va_end(args);
    WriteLog(ctx, ctx.logBuffer.data());
}

AlertIcon AlertIconFor(std::string_view title) {
    // ERROR is tested first, so a title holding both words gets the error icon.
    if (title.find("ERROR") != std::string_view::npos) return AlertIcon::error;
    if (title.find("NOTICE") != std::string_view::npos) return AlertIcon::warning;
    return AlertIcon::information;
}

int ShowAlert(Context& ctx, std::string_view title, std::string_view text) {
    const AlertIcon icon = AlertIconFor(title);
    if (icon == AlertIcon::information && ctx.quietAlerts != 0) return 0;
    return ctx.host.messageBox(title, text, icon);
}

void LogStatusBits(Context& ctx, std::uint8_t status) {
    WriteLog(ctx, "(Status) bit7_ ");
    // Each bit goes out as its own one-character LogF call: status 5 logs 00000101.
    for (int bit = 7; bit >= 0; --bit)
        LogF(ctx, "%c", ((status >> bit) & 1) != 0 ? '1' : '0');
    WriteLog(ctx, " _bit0\n");
}

}  // namespace quorvix
