// The Windows wizard window on a display: its dialog template, its wizard button and keys,
// its repaints and its exit rule. The wizard's decisions themselves are tested without a
// window (tests/app).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/dialog_template.h"
#include "app/engineering_commands.h"
#include "app/screen.h"
#include "app/shell.h"
#include "app/update_wrapper.h"
#include "app/win/alert_answerer.h"
#include "app/win/gdiplus_session.h"
#include "app/win/main_dialog.h"
#include "core/windows_text.h"
#include "resources/windows/resource_ids.h"
#include "sim/board_model.h"
#include "sim/sim_hid_backend.h"
#include "tests/support/rig.h"

namespace quorvix {
namespace {

using testing::FreshDir;

// The window on a simulated board, started as the program starts it, in a folder of its
// own; the update counts as fetched, so that no server is asked.
class WindowRig {
public:
    explicit WindowRig(const std::string& board = "none")
        : dir_(FreshDir()),
          board_(*sim::BoardConfigFor(board), clock_),
          hid_(&board_, clock_),
          dialog_(GetModuleHandleW(nullptr)),
          ctx_(dialog_, clock_, hid_) {
        std::filesystem::current_path(dir_);
        ctx_.downloadDone = 1;
        created_ = dialog_.create(ctx_);
        if (created_) dialog_.start((dir_ / "quorvix-update-gui.exe").string(), "log.htm");
    }
    ~WindowRig() { CleanUpAtExit(ctx_, dialog_); }

    bool created() const { return created_; }
    sim::BoardModel& board() { return board_; }
    win::MainDialog& dialog() { return dialog_; }
    Context& ctx() { return ctx_; }
    HWND window() const { return dialog_.window(); }
    HWND control(int id) const { return GetDlgItem(dialog_.window(), id); }

    std::string log() const {
        std::ifstream file(dir_ / "log.htm");
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Posts a key to the focused control (or the window) and lets the window handle it.
    void key(WPARAM key) {
        HWND target = GetFocus() != nullptr ? GetFocus() : window();
        PostMessageW(target, WM_KEYDOWN, key, 0);
        PostMessageW(target, WM_KEYUP, key, 0xC0000000);
        dialog_.drainMessageQueue();
    }
    void showScreen(std::int32_t state) {
        ctx_.STATUS_OF_PNG = state;
        dialog_.paint();
        dialog_.drainMessageQueue();
    }

private:
    win::GdiplusSession gdiplus_;
    std::filesystem::path dir_;
    SystemClock clock_;
    sim::BoardModel board_;
    sim::SimHidBackend hid_;
    win::MainDialog dialog_;
    Context ctx_;
    bool created_ = false;
};

// Handles the window's messages, its timers included, until done() or the limit.
template <typename Done>
bool PumpUntil(win::MainDialog& dialog, Done done, DWORD limitMs = 5000) {
    const ULONGLONG until = GetTickCount64() + limitMs;
    while (!done()) {
        if (GetTickCount64() > until) return false;
        dialog.drainMessageQueue();
        Sleep(10);
    }
    return true;
}

// Answers the alert boxes that open while it lives, and keeps what they said.
class AlertAnswerer {
public:
    explicit AlertAnswerer(HWND mainWindow) : mainWindow_(mainWindow) {
        self_ = this;
        timer_ = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
            for (win::AnsweredAlert& alert : win::AnswerOpenAlerts(self_->mainWindow_))
                self_->seen.push_back(std::move(alert));
        });
    }
    ~AlertAnswerer() {
        KillTimer(nullptr, timer_);
        self_ = nullptr;
    }
    AlertAnswerer(const AlertAnswerer&) = delete;
    AlertAnswerer& operator=(const AlertAnswerer&) = delete;

    std::vector<win::AnsweredAlert> seen;

private:
    static inline AlertAnswerer* self_ = nullptr;
    HWND mainWindow_;
    UINT_PTR timer_ = 0;
};

void PressWizardButton(WindowRig& rig) {
    HWND button = rig.control(IDC_WIZARD_BUTTON);
    SendMessageW(rig.window(), WM_COMMAND, MAKEWPARAM(IDC_WIZARD_BUTTON, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

// What the window shows in a rectangle of its client area, one 0x00RRGGBB value a pixel.
std::vector<std::uint32_t> Capture(HWND window, PixelRect r) {
    HDC windowDC = GetDC(window);
    HDC memory = CreateCompatibleDC(windowDC);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = r.width;
    info.bmiHeader.biHeight = -r.height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(windowDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, r.width, r.height, windowDC, r.x, r.y, SRCCOPY);
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> copy(pixels, pixels + r.width * r.height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, windowDC);
    for (std::uint32_t& pixel : copy)
        pixel &= 0xFFFFFF;
    return copy;
}

// A pixel of a bitmap resource of this program, as 0x00RRGGBB.
std::uint32_t ResourcePixel(int id, int x, int y) {
    HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
    HDC memory = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    const COLORREF colour = GetPixel(memory, x, y);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(WizardWindow, TemplateControlsAreHiddenAtTheirPlaces) {
    WindowRig rig;
    ASSERT_TRUE(rig.created());
    for (const TemplateControl& expected : kTemplateControls) {
        SCOPED_TRACE(expected.id);
        HWND control = rig.control(expected.id);
        ASSERT_NE(control, nullptr);
        const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
        EXPECT_FALSE(style & WS_VISIBLE);
        const bool tabStop =
            expected.kind != ControlKind::progressBar && expected.kind != ControlKind::blackFrame;
        EXPECT_EQ((style & WS_TABSTOP) != 0, tabStop);
        if (expected.kind != ControlKind::comboBox) {
            wchar_t caption[64] = {};
            GetWindowTextW(control, caption, 64);
            EXPECT_EQ(Utf8FromWide(caption), expected.caption);
        }

        // The dialog manager maps each place and size on its own, with the base units of
        // the template's font on this system (6 by 13 on Windows at 96 dpi).
        const PixelRect& du = expected.dialogUnits;
        RECT origin{du.x, du.y, 0, 0};
        RECT size{0, 0, du.width, du.height};
        MapDialogRect(rig.window(), &origin);
        MapDialogRect(rig.window(), &size);
        PixelRect want{origin.left, origin.top, size.right, size.bottom};
        if (expected.id == kWizardButtonId) want = kWizardButtonPlace;
        if (expected.id == kProgressBarId) want = kProgressBarPlace;
        RECT place;
        GetWindowRect(control, &place);
        MapWindowPoints(nullptr, rig.window(), reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, want.x);
        EXPECT_EQ(place.top, want.y);
        EXPECT_EQ(place.right - place.left, want.width);
        if (expected.kind != ControlKind::comboBox) {  // a closed list is one line high
            EXPECT_EQ(place.bottom - place.top, want.height);
        }
    }
}

TEST(WizardWindow, HasItsTitleSizeAndCloseBox) {
    WindowRig rig;
    ASSERT_TRUE(rig.created());
    wchar_t title[64] = {};
    GetWindowTextW(rig.window(), title, 64);
    EXPECT_EQ(Utf8FromWide(title), kWindowTitle);
    RECT frame;
    GetWindowRect(rig.window(), &frame);
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.top, 0);
    EXPECT_EQ(frame.right - frame.left, kWindowWidth);
    EXPECT_EQ(frame.bottom - frame.top, kWindowHeight);
    const LONG_PTR style = GetWindowLongPtrW(rig.window(), GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(IsWindowVisible(rig.window()));
}

// The pressed face is the sky bitmap's top-left corner; the normal face is the red key.
TEST(WizardWindow, WizardButtonFacesComeFromTheirBitmaps) {
    WindowRig rig;
    ASSERT_TRUE(rig.created());
    rig.showScreen(kScreenFailed);
    HWND button = rig.control(IDC_WIZARD_BUTTON);
    ASSERT_TRUE(IsWindowVisible(button));
    const PixelRect corner{kWizardButtonPlace.x + 3, kWizardButtonPlace.y + 3, 1, 1};
    const std::uint32_t normal = ResourcePixel(IDB_WIZARD_BUTTON, 3, 3);
    const std::uint32_t sky = ResourcePixel(IDB_BACKGROUND, 3, 3);
    ASSERT_NE(normal, sky);

    EXPECT_EQ(Capture(rig.window(), corner)[0], normal);
    SendMessageW(button, BM_SETSTATE, TRUE, 0);
    UpdateWindow(button);
    EXPECT_EQ(Capture(rig.window(), corner)[0], sky);
    SendMessageW(button, BM_SETSTATE, FALSE, 0);
    UpdateWindow(button);
    EXPECT_EQ(Capture(rig.window(), corner)[0], normal);
}

// The failed screen's button leads back to the start screen: by Enter or Space, as by
// a click, once the button has the focus.
TEST(WizardWindow, EnterAndSpacePressTheWizardButton) {
    WindowRig rig;
    ASSERT_TRUE(rig.created());
    for (WPARAM key : {VK_RETURN, VK_SPACE}) {
        SCOPED_TRACE(key);
        rig.showScreen(kScreenFailed);
        ASSERT_EQ(GetFocus(), rig.control(IDC_WIZARD_BUTTON));
        rig.key(key);
        EXPECT_EQ(rig.ctx().STATUS_OF_PNG, kScreenStart);
        EXPECT_FALSE(IsWindowVisible(rig.control(IDC_WIZARD_BUTTON)));
    }
}

// Enter with no button to press does nothing: the dialog would send it to command 1, a
// hidden board command (it opens the board's application interface first).
TEST(WizardWindow, EnterWithoutAFocusedButtonRunsNoCommand) {
    WindowRig rig("app");
    ASSERT_TRUE(rig.created());
    rig.dialog().stopPollTimer();  // the poll looks for the same interface
    SetFocus(rig.window());
    const std::size_t opened = Count(rig.log(), "OpenDeviceUsb( 045e, 02d1) Success");
    rig.key(VK_RETURN);
    EXPECT_EQ(Count(rig.log(), "OpenDeviceUsb( 045e, 02d1) Success"), opened);
    EXPECT_EQ(rig.ctx().STATUS_OF_PNG, kScreenStart);
}

TEST(WizardWindow, CtrlShiftEShowsAndHidesTheEngineeringButtons) {
    WindowRig rig;
    ASSERT_TRUE(rig.created());
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    rig.key('E');
    for (int id = kFirstCommandId; id <= kLastCommandId; ++id)
        EXPECT_TRUE(IsWindowVisible(rig.control(id))) << id;
    EXPECT_FALSE(IsWindowVisible(rig.control(IDC_WIZARD_BUTTON)));
    rig.key('E');
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    for (int id = kFirstCommandId; id <= kLastCommandId; ++id)
        EXPECT_FALSE(IsWindowVisible(rig.control(id))) << id;
    rig.key('E');  // without Ctrl and Shift
    EXPECT_FALSE(IsWindowVisible(rig.control(kFirstCommandId)));
}

// A platform repaint runs the paint routine: it is logged, and the start screen it draws
// has no check mark, as the paint routine's start screen has none.
TEST(WizardWindow, PlatformRepaintsRunThePaintRoutine) {
    WindowRig rig;
    ASSERT_TRUE(rig.created());
    rig.showScreen(kScreenStart);
    const PixelRect label{42, 443, 240, 20};
    const std::vector<std::uint32_t> unchecked = Capture(rig.window(), label);
    SendMessageW(rig.window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 450));
    ASSERT_EQ(rig.ctx().compatChecked, 1);
    EXPECT_NE(Capture(rig.window(), label), unchecked);

    const std::size_t paints = Count(rig.log(), "OnPaint(), STATUS_OF_PNG:-2");
    RedrawWindow(rig.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(Count(rig.log(), "OnPaint(), STATUS_OF_PNG:-2"), paints + 1);
    EXPECT_EQ(Capture(rig.window(), label), unchecked);
}

// The failed screen's button leads back to a start screen that watches for the boot
// loader again: plugged back in, it brings START back.
TEST(WizardWindow, AFailedStartLeadsBackToAStartScreenThatPolls) {
    WindowRig rig("ldrom");
    ASSERT_TRUE(rig.created());
    HWND button = rig.control(IDC_WIZARD_BUTTON);
    ASSERT_TRUE(PumpUntil(rig.dialog(), [&] { return IsWindowVisible(button) != FALSE; }));
    rig.board().leaveBus(sim::Identity::ldrom);  // unplugged before START

    AlertAnswerer alerts(rig.window());
    PressWizardButton(rig);
    ASSERT_EQ(alerts.seen.size(), 1u);
    EXPECT_EQ(alerts.seen[0].title, "ERROR (in findUsb)");
    EXPECT_EQ(rig.ctx().STATUS_OF_PNG, kScreenFailed);
    EXPECT_TRUE(IsWindowVisible(button));

    PressWizardButton(rig);
    EXPECT_EQ(rig.ctx().STATUS_OF_PNG, kScreenStart);
    EXPECT_FALSE(PumpUntil(
        rig.dialog(), [&] { return IsWindowVisible(button) != FALSE; }, 1000));
    rig.board().arriveAfter(sim::Identity::ldrom, 0);
    EXPECT_TRUE(PumpUntil(rig.dialog(), [&] { return IsWindowVisible(button) != FALSE; }));
    EXPECT_EQ(rig.ctx().STATUS_OF_PNG, kScreenStart);
}

// The close box and Escape end the window except while an update step runs.
TEST(WizardWindow, ClosesExceptDuringAnUpdateStep) {
    struct Case {
        std::int32_t state;
        bool closes;
    };
    for (const Case c :
         {Case{kScreenStart, true}, Case{kScreenFailed, true}, Case{0, true}, Case{1, false},
          Case{kScreenLastStep, false}, Case{kScreenComplete, true}}) {
        for (const bool escape : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "state " << c.state << (escape ? " Escape" : ""));
            WindowRig rig;
            ASSERT_TRUE(rig.created());
            rig.ctx().STATUS_OF_PNG = c.state;
            if (escape) {
                SetFocus(rig.window());
                rig.key(VK_ESCAPE);
            } else {
                // The dialog answers the close box with the exit command, posted.
                SendMessageW(rig.window(), WM_CLOSE, 0, 0);
                rig.dialog().drainMessageQueue();
            }
            EXPECT_EQ(rig.dialog().ended(), c.closes);
        }
    }
}

}  // namespace
}  // namespace quorvix
