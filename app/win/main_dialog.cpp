/*
 * Runs the wizard's main window as a modeless dialog with its own message loop. create makes the
 * window from its template, and DialogProc ties it to this object on WM_INITDIALOG, where
 * initDialog sets up the device context, bitmaps, font, brush and canvas. start then hands over to
 * the wizard's start-up, and run pumps messages until endDialog sets ended_. Each queued message
 * passes through dispatch, where handleKey takes the window's own keys first; window messages
 * reach handle, which forwards them to the wizard's handlers with the context given to create, so
 * that context must outlive the dialog.
 */
#include "app/win/main_dialog.h"

#include <commctrl.h>
#include <windowsx.h>

#include <utility>

#include "app/dialog_template.h"
#include "app/engineering_commands.h"
#include "app/screen.h"
#include "app/shell.h"
#include "app/wizard.h"
#include "core/windows_text.h"
#include "resources/windows/resource_ids.h"

namespace quorvix::win {

namespace {

// The only timer this window handles: WM_TIMER with any other id is returned as unhandled.
constexpr UINT_PTR kPollTimerId = 1;
// Posted by the update fetch's worker when it has ended.
constexpr UINT kFetchEndedMessage = WM_APP + 1;

UINT BoxIcon(AlertIcon icon) {
    switch (icon) {
        case AlertIcon::error:
            return MB_ICONERROR;
        case AlertIcon::warning:
            return MB_ICONWARNING;
        case AlertIcon::information:
            return MB_ICONINFORMATION;
    }
    // Reached only by a value outside the three cases: the box then shows OK with no icon.
    return 0;
}

// Moves and sizes only; the z-order and the active window stay as they were.
void Place(HWND control, PixelRect place) {
    SetWindowPos(control, nullptr, place.x, place.y, place.width, place.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The exit command sits inside this range but is excluded here as well, even though onCommand
// tests it first.
bool IsEngineeringCommand(int id) {
    return id >= kFirstCommandId && id <= kLastCommandId && id != kExitCommandId;
}

// The high bit of GetKeyState is set while the key is held, as of the message being handled.
bool KeyDown(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

}  // namespace

MainDialog::MainDialog(HINSTANCE instance, std::filesystem::path pictureBase)
    : instance_(instance), pictureBase_(std::move(pictureBase)) {}

MainDialog::~MainDialog() {
    // The fetch's worker posts to this window: it goes first.
    latestFirmware().abandon();
    // The canvas draws on the window's device context, so it is released before the window is
    // destroyed.
    canvas_.reset();
    // run() has already destroyed the window and cleared window_ once the loop ended, so this
    // covers only a window that never ran.
    if (window_ != nullptr) DestroyWindow(window_);
    // The objects initDialog made, deleted after the window and canvas that used them; any still
    // null are skipped.
    for (HGDIOBJ object :
         {static_cast<HGDIOBJ>(buttonLook_.face), static_cast<HGDIOBJ>(buttonLook_.pressed),
          static_cast<HGDIOBJ>(buttonLook_.font), static_cast<HGDIOBJ>(background_)}) {
        if (object != nullptr) DeleteObject(object);
    }
}

bool MainDialog::create(Context& ctx) {
    // Set before the window exists, because messages sent during creation reach handle, which
    // reads ctx_.
    ctx_ = &ctx;
    // this travels as the creation parameter, which DialogProc receives as lParam of
    // WM_INITDIALOG.
    window_ = CreateDialogParamW(instance_, MAKEINTRESOURCEW(IDD_MAIN_DIALOG), nullptr, DialogProc,
                                 reinterpret_cast<LPARAM>(this));
    return window_ != nullptr;
}

void MainDialog::start(const std::string& programPath, const std::string& logPath) {
    StartUp(*ctx_, *this, programPath, logPath);
}

void MainDialog::run() {
    MSG message;
    // Ends after the message that set ended_, on WM_QUIT (return 0) or on an error (return -1).
    while (!ended_ && GetMessageW(&message, nullptr, 0, 0) > 0)
        dispatch(message);
    DestroyWindow(window_);
    window_ = nullptr;
}

INT_PTR CALLBACK MainDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<MainDialog*>(lParam);
        // Stored in the window's user slot so every later message can find the object; before
        // this, the slot is empty and DialogProc returns FALSE.
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->window_ = window;
        self->initDialog();
        // TRUE lets the system give the focus to the dialog's first control.
        return TRUE;
    }
    auto* self = reinterpret_cast<MainDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    return self != nullptr ? self->handle(message, wParam, lParam) : FALSE;
}

// Everything the window itself needs before start-up: its place, size, frame, icon,
// drawing surface, pictures and the two controls that the wizard uses.
void MainDialog::initDialog() {
    // The window sits at the screen's origin with a fixed size, whatever the template says.
    SetWindowPos(window_, nullptr, 0, 0, kWindowWidth, kWindowHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // A system menu gives the title bar its menu and close box.
    SetWindowLongPtrW(window_, GWL_STYLE, GetWindowLongPtrW(window_, GWL_STYLE) | WS_SYSMENU);
    const auto icon =
        reinterpret_cast<LPARAM>(LoadIconW(instance_, MAKEINTRESOURCEW(IDI_WINDOW_ICON)));
    SendMessageW(window_, WM_SETICON, ICON_BIG, icon);
    SendMessageW(window_, WM_SETICON, ICON_SMALL, icon);

    // One device context kept for the window's life: the canvas draws through it outside WM_PAINT
    // too.
    windowDC_ = GetDC(window_);
    progressBar_ = GetDlgItem(window_, IDC_PROGRESS_BAR);
    wizardButton_ = GetDlgItem(window_, IDC_WIZARD_BUTTON);
    buttonLook_.face = LoadBitmapW(instance_, MAKEINTRESOURCEW(IDB_WIZARD_BUTTON));
    // The sky bitmap serves twice: as the pressed button face and as the canvas background.
    buttonLook_.pressed = LoadBitmapW(instance_, MAKEINTRESOURCEW(IDB_BACKGROUND));
    buttonLook_.font = CreateWizardButtonFont();
    // The canvas keeps its own copy of the sky, so the handle stays owned here and is deleted by
    // the destructor.
    canvas_ = std::make_unique<GdiplusCanvas>(windowDC_, buttonLook_.pressed, pictureBase_);
    // Returned for WM_CTLCOLORDLG, so the dialog's background is painted black.
    background_ = CreateSolidBrush(RGB(0, 0, 0));

    SendMessageW(wizardButton_, WM_SETFONT, reinterpret_cast<WPARAM>(buttonLook_.font), TRUE);
    Place(wizardButton_, kWizardButtonPlace);
    Place(progressBar_, kProgressBarPlace);
    // With the range 0 to 100, each position given to setProgressBar reads as a percentage.
    SendMessageW(progressBar_, PBM_SETRANGE32, 0, 100);
    SendMessageW(progressBar_, PBM_SETPOS, 0, 0);
    SetWindowTextW(window_, WideFromUtf8(kWindowTitle).c_str());
}

// TRUE means the message was handled; FALSE leaves it to the dialog's default handling.
// WM_CTLCOLORDLG returns the brush itself.
INT_PTR MainDialog::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            onPaint();
            return TRUE;
        case WM_TIMER:
            if (wParam != kPollTimerId) return FALSE;
            OnTimerTick(*ctx_, *this);
            return TRUE;
        case WM_DRAWITEM: {
            // Only the owner-drawn wizard button; its caption is read from the context on each
            // draw.
            if (wParam != IDC_WIZARD_BUTTON) return FALSE;
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            DrawWizardButton(item, buttonLook_, WizardButtonCaption(*ctx_));
            return TRUE;
        }
        case WM_EXITSIZEMOVE:
            OnExitSizeMove(*ctx_, *this);
            return TRUE;
        case WM_LBUTTONDOWN:
            // The signed macros keep coordinates right where the plain word split would not; they
            // are client coordinates.
            OnLeftButtonDown(*ctx_, *this, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return TRUE;
        case kFetchEndedMessage:
            OnLatestFirmwareFetched(*ctx_, *this);
            return TRUE;
        case WM_CTLCOLORDLG:
            return reinterpret_cast<INT_PTR>(background_);
        case WM_COMMAND:
            // Only clicks; LOWORD is the command id and lParam the control, null when the command
            // does not come from a control.
            if (HIWORD(wParam) != BN_CLICKED) return FALSE;
            onCommand(LOWORD(wParam), reinterpret_cast<HWND>(lParam));
            return TRUE;
        default:
            return FALSE;
    }
}

void MainDialog::onCommand(int id, HWND control) {
    if (id == kExitCommandId) {
        // The exit button, Escape and the close box.
        OnExitRequest(*ctx_, *this);
    } else if (id == IDC_WIZARD_BUTTON) {
        OnWizardButton(*ctx_, *this);
    } else if (IsEngineeringCommand(id) && control != nullptr && IsWindowVisible(control)) {
        // Only a press of a shown button: the dialog's Enter key names command 1 too.
        RunEngineeringCommand(*ctx_, *this, id);
    }
}

// A platform repaint runs the paint routine: the screen is drawn afresh, not re-shown.
void MainDialog::onPaint() {
    PAINTSTRUCT paint;
    // BeginPaint validates the update region, without which WM_PAINT would be sent again and
    // again; the drawing itself goes through the canvas, not paint.hdc.
    BeginPaint(window_, &paint);
    PaintScreen(*ctx_, *this);
    EndPaint(window_, &paint);
}

void MainDialog::dispatch(MSG& message) {
    if (handleKey(message)) return;
    if (IsDialogMessageW(window_, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

// Ctrl+Shift+E shows or hides the engineering buttons. Enter presses the focused button
// and nothing else: without this the dialog would send it to command 1, a hidden board
// command.
bool MainDialog::handleKey(const MSG& message) {
    // Only key presses aimed at this window or its controls: message boxes are windows of their
    // own and keep their keys.
    if (message.message != WM_KEYDOWN || window_ == nullptr) return false;
    if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
    if (message.wParam == 'E' && KeyDown(VK_CONTROL) && KeyDown(VK_SHIFT)) {
        const HWND first = GetDlgItem(window_, kFirstCommandId);
        // Toggles by the first command button's state: shown becomes hidden and hidden becomes
        // shown. Returning true eats the key.
        setEngineeringButtonsVisible(first != nullptr && !IsWindowVisible(first));
        return true;
    }
    if (message.wParam != VK_RETURN) return false;
    const HWND focus = GetFocus();
    // Enter with no visible control focused is swallowed, so it never reaches the dialog's
    // handling.
    if (focus == nullptr || focus == window_ || !IsWindowVisible(focus)) return true;
    if (focus == wizardButton_) {
        OnWizardButton(*ctx_, *this);
        return true;
    }
    // Any other focused control: the dialog's own Enter handling presses that button.
    return false;
}

void MainDialog::setEngineeringButtonsVisible(bool visible) {
    // Walks the template's list, so every push or default push button in it is shown or hidden
    // together.
    for (const TemplateControl& control : kTemplateControls) {
        if (control.kind != ControlKind::pushButton &&
            control.kind != ControlKind::defaultPushButton)
            continue;
        ShowWindow(GetDlgItem(window_, control.id), visible ? SW_SHOW : SW_HIDE);
    }
}

// --- Host ------------------------------------------------------------------------------

void MainDialog::drainMessageQueue() {
    MSG message;
    // Each pending message goes through dispatch, so keys are handled the same as in run.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Left for the outer loop, which ends on it.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        dispatch(message);
    }
}

int MainDialog::messageBox(std::string_view title, std::string_view text, AlertIcon icon) {
    const int result = MessageBoxW(window_, WideFromUtf8(text).c_str(), WideFromUtf8(title).c_str(),
                                   MB_OK | BoxIcon(icon));
    // 1 for OK, 0 for anything else, including a box that could not be shown.
    return result == IDOK ? 1 : 0;
}

void MainDialog::showProgressBar() {
    ShowWindow(progressBar_, SW_SHOW);
}

void MainDialog::setProgressBar(int position) {
    SendMessageW(progressBar_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void MainDialog::paint() {
    PaintScreen(*ctx_, *this);
}

// The wizard shows progress through its screens and engineering mode through the
// progress bar: the byte counts add nothing the window shows.
void MainDialog::transferProgress(const TransferProgress&) {}

void MainDialog::warning(std::string_view line) {
    // Said once per run: the poll would otherwise repeat it every tick.
    if (!warned_.emplace(line).second) return;
    MessageBoxW(window_, WideFromUtf8(line).c_str(), WideFromUtf8(kWindowTitle).c_str(),
                MB_OK | MB_ICONWARNING);
}

// --- WizardWindow ----------------------------------------------------------------------

bool MainDialog::isMinimised() const {
    return IsIconic(window_) != FALSE;
}

void MainDialog::showWizardButton() {
    ShowWindow(wizardButton_, SW_SHOW);
    // Enter and Space press the button a keyboard user has not moved away from.
    const HWND focus = GetFocus();
    // Focus moves to the button only when no visible control holds it.
    if (focus == nullptr || focus == window_ || !IsWindowVisible(focus)) SetFocus(wizardButton_);
    // RDW_UPDATENOW repaints at once, so the owner draw shows the current caption before this
    // returns.
    RedrawWindow(wizardButton_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void MainDialog::hideWizardButton() {
    ShowWindow(wizardButton_, SW_HIDE);
}

void MainDialog::startPollTimer() {
    // Setting a timer with an id already in use replaces it, so repeated calls never stack ticks.
    SetTimer(window_, kPollTimerId, kWizardTimerPeriodMs, nullptr);
}

void MainDialog::stopPollTimer() {
    KillTimer(window_, kPollTimerId);
}

void MainDialog::bringToFront() {
    SetForegroundWindow(window_);
}

void MainDialog::refreshPending() {
    // Sends WM_PAINT only when part of the window is invalid; otherwise does nothing.
    UpdateWindow(window_);
}

void MainDialog::redrawAll() {
    // RDW_ALLCHILDREN repaints the controls as well as the window itself.
    RedrawWindow(window_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// The window goes at once; it is destroyed when the handler that asked has returned to
// the message loop.
void MainDialog::endDialog() {
    // run's loop checks this flag after each message, so the handler that called this still
    // finishes.
    ended_ = true;
    stopPollTimer();
    ShowWindow(window_, SW_HIDE);
}

void MainDialog::startNewInstance() {
    wchar_t path[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The path is quoted so that spaces in it survive; the new process gets no options.
    std::wstring commandLine = L"\"" + std::wstring(path) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (CreateProcessW(path, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process)) {
        // Both handles are closed at once: the new process runs on its own and is not waited for.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

// On the fetch's worker thread: the window thread takes the result.
void MainDialog::postFetchEnded() {
    // Posting is the route from another thread: handle picks up kFetchEndedMessage on the window's
    // thread.
    PostMessageW(window_, kFetchEndedMessage, 0, 0);
}

}  // namespace quorvix::win
