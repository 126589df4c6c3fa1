/*
 * Implements the command-line host. Alerts and first-seen warnings go to standard error as text
 * lines, and transfers draw a single progress line rewritten with \r when standard error is a
 * terminal. Any other output first ends an open progress line so that it doesn't land inside the
 * bar. Along the way it records alerts, a permission-denied warning and an unfinished download in
 * evidence_, which the caller reads after a failure.
 */
#include "cli/terminal_host.h"

#include <cstdio>

#include "firmware/temp_files.h"
#include "usb/open_device.h"

#if defined(_WIN32)
#include <io.h>
#define QUORVIX_ISATTY _isatty
#define QUORVIX_FILENO _fileno
#else
#include <unistd.h>
#define QUORVIX_ISATTY isatty
#define QUORVIX_FILENO fileno
#endif

namespace quorvix::cli {

namespace {
constexpr int kBarWidth = 30;
constexpr std::uint64_t kRedrawUs = 100'000;
}  // namespace

bool StderrIsTerminal() {
    return QUORVIX_ISATTY(QUORVIX_FILENO(stderr)) != 0;
}

TerminalHost::TerminalHost(Clock& clock) : clock_(clock), terminal_(StderrIsTerminal()) {}

TerminalHost::~TerminalHost() {
    // Ends an open bar so that later output starts on a new line.
    endProgressLine();
}

int TerminalHost::messageBox(std::string_view title, std::string_view text, AlertIcon /*icon*/) {
    evidence_.alerts.push_back({std::string(title), std::string(text)});
    endProgressLine();
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(text.size()), text.data());
    // Always answers as OK without waiting for anyone.
    return 1;
}

void TerminalHost::warning(std::string_view line) {
    if (line.starts_with(kPermissionDeniedWarning)) evidence_.permissionDenied = true;
    // With std::less<>, the set takes the view directly. A repeated warning prints once, though
    // the permission check above still runs each time.
    if (!warned_.emplace(line).second) return;
    endProgressLine();
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

// Downloads report under their local file's name; the transfers to the board under
// "A code" and "B code".
void TerminalHost::noteDownload(const TransferProgress& progress) {
    const bool download = progress.what == kDownloadedImageFile ||
                          progress.what == kIndexFileName || progress.what == kBetaIndexFileName;
    if (!download) return;
    // A partial download is kept as evidence, and a complete or zero-total report for the same
    // file clears it. For example, index 300/1000 is kept and then 1000/1000 clears it. Another
    // file's completion leaves it alone.
    if (progress.total != 0 && progress.done < progress.total)
        evidence_.download =
            UnfinishedDownload{std::string(progress.what), progress.done, progress.total};
    else if (evidence_.download && evidence_.download->file == progress.what)
        evidence_.download.reset();
}

void TerminalHost::transferProgress(const TransferProgress& progress) {
    noteDownload(progress);
    // Downloads are noted even when nothing is drawn.
    if (!terminal_ || progress.total == 0) return;
    const std::uint64_t now = clock_.nowUs();
    // The rate is measured from the first drawn report of this bar.
    if (!progressShown_) startUs_ = now;
    const bool finished = progress.done >= progress.total;
    if (progressShown_ && !finished && now - lastDrawUs_ < kRedrawUs) return;
    lastDrawUs_ = now;
    progressShown_ = true;
    // For example, done 768 of total 1024 gives filled 22. The format prints the first 22 '#' of
    // the 30-char literal, padded to 30. After 0.5 s, the rate is 768/1024/0.5 = 1.5 KiB/s.
    const int filled = static_cast<int>(progress.done * kBarWidth / progress.total);
    const double seconds = static_cast<double>(now - startUs_) / 1e6;
    const double rate = seconds > 0 ? static_cast<double>(progress.done) / 1024.0 / seconds : 0.0;
    std::fprintf(stderr, "\r%.*s [%-*.*s] %llu/%llu bytes  %.1f KiB/s ",
                 static_cast<int>(progress.what.size()), progress.what.data(), kBarWidth, filled,
                 "##############################", static_cast<unsigned long long>(progress.done),
                 static_cast<unsigned long long>(progress.total), rate);
    // Ending the line resets progressShown_, so the next transfer's bar restarts its timing.
    if (finished) endProgressLine();
}

void TerminalHost::endProgressLine() {
    if (!progressShown_) return;
    std::fputc('\n', stderr);
    progressShown_ = false;
}

}  // namespace quorvix::cli
