// quorvix-update-gui: the update wizard's window.
#include <QApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/gui/autopilot.h"
#include "app/gui/main_window.h"
#include "app/shell.h"
#include "app/work_folders.h"
#include "diag/diag.h"
#include "firmware/system_ftp.h"
#include "sim/board_model.h"
#include "sim/sim_hid_backend.h"
#include "usb/system_hid.h"
#include "usb/traffic_files.h"

namespace {

constexpr std::string_view kDefaultSimBoard = "ldrom-later";

struct GuiOptions {
    std::optional<std::string> simulate;
    std::uint32_t simFrameUs = 0;
    bool autopilot = false;
    std::string screenshotDir;
    quorvix::TrafficFileNames traffic;
    bool stateFolder = false;
};

void PrintHelp() {
    std::printf(
        "usage: quorvix-update-gui [--simulate[=BOARD]] [--sim-frame-us N] [--autopilot]\n"
        "                          [--screenshots DIR] [--record FILE] [--pcap FILE]\n"
        "                          [--state-folder]\n\n"
        "The QuorvixPadUnit firmware update wizard. Pictures are read from the folder \"meta\"\n"
        "in the working directory, else from the installed one; the debug log \"log.htm\" and\n"
        "the downloads are written to the working directory.\n\n"
        "  --simulate[=BOARD]  a simulated board instead of USB (default %.*s); BOARD one of\n"
        "                      %.*s\n"
        "  --sim-frame-us N    pace the simulated board's reports to N-microsecond frames\n"
        "  --autopilot         press START when it shows and end on the complete screen\n"
        "                      (exit status 0) or the failed screen (1)\n"
        "  --screenshots DIR   with --autopilot, save a picture of each screen into DIR\n"
        "  --record FILE       record every HID call into FILE, one JSON object a line\n"
        "  --pcap FILE         capture the reports into FILE for Wireshark (pcap, Linux USB)\n"
        "  --state-folder      work in the user's state folder (~/.local/state/quorvix-update)\n"
        "                      instead of the working directory, as the desktop entry does\n"
        "  Ctrl+Shift+E        in the window: show or hide the engineering buttons\n",
        static_cast<int>(kDefaultSimBoard.size()), kDefaultSimBoard.data(),
        static_cast<int>(quorvix::sim::kBoardNames.size()), quorvix::sim::kBoardNames.data());
}

// 0 to run, otherwise the exit status.
int ParseArguments(const QStringList& args, GuiOptions& options) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return -1;
        } else if (arg == "--simulate") {
            options.simulate = std::string(kDefaultSimBoard);
        } else if (arg.startsWith("--simulate=")) {
            options.simulate = arg.mid(11).toStdString();
        } else if (arg == "--sim-frame-us" && i + 1 < args.size()) {
            bool ok = false;
            options.simFrameUs = args[++i].toUInt(&ok);
            if (!ok) {
                std::fprintf(stderr, "quorvix-update-gui: --sim-frame-us takes microseconds\n");
                return 2;
            }
        } else if (arg == "--autopilot") {
            options.autopilot = true;
        } else if (arg == "--screenshots" && i + 1 < args.size()) {
            options.screenshotDir = args[++i].toStdString();
        } else if (arg == "--record" && i + 1 < args.size()) {
            options.traffic.record = args[++i].toStdString();
        } else if (arg == "--pcap" && i + 1 < args.size()) {
            options.traffic.pcap = args[++i].toStdString();
        } else if (arg == "--state-folder") {
            options.stateFolder = true;
        } else {
            std::fprintf(stderr, "quorvix-update-gui: unknown option: %s\n", qPrintable(arg));
            return 2;
        }
    }
    if (options.simulate && !quorvix::sim::BoardConfigFor(*options.simulate)) {
        std::fprintf(stderr, "quorvix-update-gui: unknown simulated board: %s\n",
                     options.simulate->c_str());
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    GuiOptions options;
    if (const int status = ParseArguments(app.arguments(), options); status != 0)
        return status < 0 ? 0 : status;

    std::string error;
    if (options.stateFolder &&
        !quorvix::EnterWorkFolder(
            quorvix::UserStateFolder([](const char* name) { return std::getenv(name); }), error)) {
        std::fprintf(stderr, "quorvix-update-gui: can't work in the state folder: %s\n",
                     error.c_str());
        return 1;
    }
    const std::string programPath = QCoreApplication::applicationFilePath().toStdString();
    std::error_code ec;
    const std::filesystem::path pictureBase =
        quorvix::PictureBaseFolder(std::filesystem::current_path(ec), programPath);

    quorvix::SystemClock clock;
    std::unique_ptr<quorvix::sim::BoardModel> board;
    std::unique_ptr<quorvix::HidBackend> hid;
    if (options.simulate) {
        board = std::make_unique<quorvix::sim::BoardModel>(
            *quorvix::sim::BoardConfigFor(*options.simulate), clock);
        hid = std::make_unique<quorvix::sim::SimHidBackend>(board.get(), clock, options.simFrameUs);
    } else {
        hid = quorvix::MakeSystemHidBackend();
    }

    std::string trafficError;
    const auto traffic = quorvix::TrafficFiles::Open(
        options.traffic, *hid, clock, "quorvix-update-gui " QUORVIX_VERSION,
        options.simulate ? "sim:" + *options.simulate : std::string(quorvix::kSystemHidBackendName),
        trafficError);
    if (!traffic) {
        std::fprintf(stderr, "quorvix-update-gui: %s\n", trafficError.c_str());
        return 2;
    }

    const std::unique_ptr<quorvix::FtpClient> ftp = quorvix::MakeSystemFtpClient();
    quorvix::gui::MainWindow window({.pictureBase = pictureBase});
    quorvix::Context ctx(window, clock, traffic->backend());
    ctx.ftp = ftp.get();
    ctx.debugToStderr = qEnvironmentVariableIsSet("QUORVIX_DEBUG");
    // The autopilot comes first: start-up may already show an alert for it to answer.
    std::unique_ptr<quorvix::gui::Autopilot> autopilot;
    if (options.autopilot) {
        autopilot = std::make_unique<quorvix::gui::Autopilot>(
            window, ctx, QString::fromStdString(options.screenshotDir));
    }
    window.start(ctx, programPath, quorvix::kLogFileName);
    if (!window.ended()) {
        window.show();
        app.exec();
    }
    quorvix::CleanUpAtExit(ctx, window);
    ctx.aCodeDevice.close();
    ctx.boardDevice.close();
    if (!traffic->close(trafficError)) {
        std::fprintf(stderr, "quorvix-update-gui: %s\n", trafficError.c_str());
        return 1;
    }
    return autopilot ? autopilot->result() : 0;
}
