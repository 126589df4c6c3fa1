// quorvix-update-gui: the update wizard's window.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/gui/autopilot.h"
#include "app/gui/main_window.h"
#include "app/shell.h"
#include "app/window_setup.h"
#include "app/wizard_options.h"
#include "diag/diag.h"
#include "firmware/system_ftp.h"

namespace {

// Drops argument 0, the program's own path. For example, prog --help gives the list {"--help"}.
std::vector<std::string> Arguments(const QStringList& all) {
    std::vector<std::string> args;
    for (qsizetype i = 1; i < all.size(); ++i)
        args.push_back(all[i].toStdString());
    return args;
}

// The return value is the exit status: 2 for bad options, the setup's own status, or 1 when the
// traffic log fails to close.
int Fail(const std::string& text, int status) {
    std::fprintf(stderr, "quorvix-update-gui: %s\n", text.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::string error;
    const auto options = quorvix::ParseWizardOptions(Arguments(app.arguments()), error);
    if (!options) return Fail(error, 2);
    if (options->help) {
        std::fputs(quorvix::WizardHelpText().c_str(), stdout);
        return 0;
    }

    const std::string programPath = QCoreApplication::applicationFilePath().toStdString();
    quorvix::SystemClock clock;
    quorvix::WindowSetupFailure failure;
    auto setup = quorvix::SetUpWindow(
        *options, clock, programPath, [](const char* name) { return std::getenv(name); }, failure);
    if (!setup) return Fail(failure.text, failure.exitStatus);

    // Declared before the window and the context, so it is destroyed after them, and the raw
    // pointer in ctx.ftp never outlives the client.
    const std::unique_ptr<quorvix::FtpClient> ftp = quorvix::MakeSystemFtpClient();
    quorvix::gui::MainWindow window({.pictureBase = setup->pictureBase});
    quorvix::Context ctx(window, clock, setup->backend());
    ctx.ftp = ftp.get();
    ctx.debugToStderr = qEnvironmentVariableIsSet("QUORVIX_DEBUG");
    // The autopilot comes first: start-up may already show an alert for it to answer.
    std::unique_ptr<quorvix::gui::Autopilot> autopilot;
    if (options->autopilot) {
        autopilot = std::make_unique<quorvix::gui::Autopilot>(
            window, ctx, QString::fromStdString(options->screenshotDir));
    }
    window.start(ctx, programPath, quorvix::kLogFileName);
    // Start-up may already end the window, for example through an alert answered by the autopilot;
    // then the event loop is skipped.
    if (!window.ended()) {
        window.show();
        app.exec();
    }
    // Clean-up runs on both paths, after exec returns or straight after start-up.
    quorvix::CleanUpAtExit(ctx, window);
    ctx.aCodeDevice.close();
    ctx.boardDevice.close();
    // A failed close exits with 1, even when the autopilot succeeded.
    if (!setup->traffic->close(error)) return Fail(error, 1);
    return autopilot ? autopilot->result() : 0;
}
