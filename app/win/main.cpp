// quorvix-update-gui.exe: the update wizard's window on Windows.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell.h"
#include "app/win/autopilot.h"
#include "app/win/gdiplus_session.h"
#include "app/win/main_dialog.h"
#include "app/window_setup.h"
#include "app/wizard_options.h"
#include "core/windows_text.h"
#include "diag/diag.h"
#include "firmware/system_ftp.h"

namespace {

std::vector<std::string> Arguments() {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
        args.push_back(quorvix::Utf8FromWide(words[i]));
    LocalFree(words);
    return args;
}

std::string ProgramPath() {
    // The path as the platform reports it; a longer one is cut, as the mode flags allow.
    wchar_t path[261] = {};
    GetModuleFileNameW(nullptr, path, 261);
    return quorvix::Utf8FromWide(path);
}

// A window program has no console: its texts go where the caller's standard streams go,
// and into a box when there are none (a double click).
void Tell(const std::string& text, bool fault) {
    std::FILE* stream = fault ? stderr : stdout;
    if (GetStdHandle(fault ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE) != nullptr) {
        std::fputs(text.c_str(), stream);
        std::fflush(stream);
        return;
    }
    MessageBoxW(nullptr, quorvix::WideFromUtf8(text).c_str(), L"quorvix-update-gui",
                MB_OK | (fault ? MB_ICONERROR : MB_ICONINFORMATION));
}

int Run(HINSTANCE instance, const quorvix::WizardOptions& options) {
    const std::string programPath = ProgramPath();
    quorvix::SystemClock clock;
    quorvix::WindowSetupFailure failure;
    auto setup = quorvix::SetUpWindow(
        options, clock, std::filesystem::path(quorvix::WideFromUtf8(programPath)),
        [](const char* name) { return std::getenv(name); }, failure);
    if (!setup) {
        Tell("quorvix-update-gui: " + failure.text + "\n", true);
        return failure.exitStatus;
    }
    const std::unique_ptr<quorvix::FtpClient> ftp = quorvix::MakeSystemFtpClient();

    const quorvix::win::GdiplusSession gdiplus;
    quorvix::win::MainDialog dialog(instance, setup->pictureBase);
    quorvix::Context ctx(dialog, clock, setup->backend());
    ctx.ftp = ftp.get();
    ctx.debugToStderr = GetEnvironmentVariableW(L"QUORVIX_DEBUG", nullptr, 0) != 0;
    std::unique_ptr<quorvix::win::Autopilot> autopilot;
    if (options.autopilot) {
        autopilot = std::make_unique<quorvix::win::Autopilot>(
            dialog, quorvix::WideFromUtf8(options.screenshotDir));
    }
    if (!dialog.create(ctx)) {
        Tell("quorvix-update-gui: the window could not be created\n", true);
        return 1;
    }
    // The autopilot comes first: start-up may already show an alert for it to answer.
    if (autopilot) autopilot->start();
    dialog.start(programPath, quorvix::kLogFileName);
    dialog.run();
    const int result = autopilot ? autopilot->result() : 0;
    autopilot.reset();
    quorvix::CleanUpAtExit(ctx, dialog);
    ctx.aCodeDevice.close();
    ctx.boardDevice.close();
    std::string error;
    if (!setup->traffic->close(error)) {
        Tell("quorvix-update-gui: " + error + "\n", true);
        return 1;
    }
    return result;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    std::string error;
    const std::optional<quorvix::WizardOptions> options =
        quorvix::ParseWizardOptions(Arguments(), error);
    if (!options) {
        Tell("quorvix-update-gui: " + error + "\n", true);
        return 2;
    }
    if (options->help) {
        Tell(quorvix::WizardHelpText(), false);
        return 0;
    }
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    return Run(instance, *options);
}
