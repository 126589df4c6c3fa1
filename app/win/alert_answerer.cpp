/*
 * Finds the visible standard dialog boxes (class "#32770") of the calling thread, records each
 * box's title and first non-empty static text, and posts an OK click to each. The main window is
 * skipped. Posting rather than sending lets the caller return before the boxes close.
 */
#include "app/win/alert_answerer.h"

#include <iterator>
#include <string_view>

#include "core/windows_text.h"

namespace quorvix::win {

namespace {

std::string WindowText(HWND window) {
    // Zeroed first, so a failed call gives an empty string; longer titles are cut to 1023
    // characters.
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return Utf8FromWide(text);
}

bool HasClass(HWND window, std::wstring_view name) {
    // A longer class name is cut to 15 characters and so cannot match the short names compared
    // here.
    wchar_t actual[16] = {};
    GetClassNameW(window, actual, static_cast<int>(std::size(actual)));
    return _wcsicmp(actual, std::wstring(name).c_str()) == 0;
}

// The message of an alert box: its one static control with text.
std::string AlertText(HWND box) {
    std::string text;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM found) -> BOOL {
            if (!HasClass(child, L"Static")) return TRUE;
            auto& text = *reinterpret_cast<std::string*>(found);
            text = WindowText(child);
            // Returning TRUE while the text is empty goes on to the next child, so the first
            // static with text stops the walk.
            return text.empty();
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

}  // namespace

std::vector<AnsweredAlert> AnswerOpenAlerts(HWND mainWindow) {
    std::vector<HWND> boxes;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM list) -> BOOL {
            if (IsWindowVisible(window) && HasClass(window, L"#32770"))
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&boxes));
    std::vector<AnsweredAlert> answered;
    for (HWND box : boxes) {
        // The main window is itself a dialog-class window on this thread.
        if (box == mainWindow) continue;
        answered.push_back({WindowText(box), AlertText(box)});
        // Posted, not sent: the box handles the click in its own loop after this returns.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    return answered;
}

}  // namespace quorvix::win
