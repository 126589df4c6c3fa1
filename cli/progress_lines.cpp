/*
 * Shows each board's events as one text line per board. Every event rewrites that board's entry in
 * lines_ under the mutex. On a terminal, set redraws all lines in place with cursor-up and
 * erase-line codes, at most once per 100 ms unless the event asks for a redraw now. Off a
 * terminal, only alerts and results are printed, each as an "id: text" line on standard error. The
 * summary writes a table to standard output, with a failed run's failure text under its row.
 */
#include "cli/progress_lines.h"

#include <algorithm>
#include <cstdio>

namespace quorvix::cli {

namespace {

constexpr std::uint64_t kRedrawUs = 100'000;
constexpr int kBarWidth = 30;
constexpr std::size_t kLineChars = 79;

std::string Bar(const TransferProgress& progress) {
    // Callers pass only a nonzero total. For example, done 512 of total 2048 gives filled
    // 512*30/2048 = 7 and percent 25.
    const auto filled = static_cast<int>(progress.done * kBarWidth / progress.total);
    const auto percent = static_cast<int>(progress.done * 100 / progress.total);
    return std::string(progress.what) + " [" + std::string(filled, '#') +
           std::string(kBarWidth - filled, ' ') + "] " + std::to_string(percent) + "%";
}

std::string ChecksumText(const BoardRun& run) {
    // A run without a final checksum shows "-" in the table.
    if (!run.finalChecksum) return "-";
    char text[8];
    // "0x" plus four hex digits and the terminating NUL fill the eight chars.
    std::snprintf(text, sizeof text, "0x%04x", *run.finalChecksum);
    return text;
}

}  // namespace

// Each board starts as "waiting", and lines_ keeps the same index as ids_.
ProgressLines::ProgressLines(std::vector<std::string> ids, bool terminal, Clock& clock)
    : ids_(std::move(ids)), lines_(ids_.size(), "waiting"), terminal_(terminal), clock_(clock) {}

std::size_t ProgressLines::row(std::string_view id) const {
    // An unknown id gives ids_.size(), which set treats as out of range and ignores.
    return static_cast<std::size_t>(std::find(ids_.begin(), ids_.end(), id) - ids_.begin());
}

void ProgressLines::found(std::string_view id, std::string_view identities,
                          std::string_view serial) {
    std::string text = std::string(identities);
    if (!serial.empty()) text += ", serial " + std::string(serial);
    set(id, text, true);
}

void ProgressLines::phase(std::string_view id, std::string_view phase) {
    set(id, std::string(phase), true);
}

void ProgressLines::progress(std::string_view id, const TransferProgress& progress) {
    // A zero total would divide by zero in Bar, so such a report is dropped. The last report (done
    // >= total) forces a redraw so the full bar is seen even inside the 100 ms window.
    if (progress.total == 0) return;
    set(id, Bar(progress), progress.done >= progress.total);
}

void ProgressLines::alert(std::string_view id, std::string_view title, std::string_view text) {
    const std::string line = std::string(title) + ": " + std::string(text);
    // On a terminal, the alert replaces the board's live line. Otherwise it is printed under the
    // mutex so that lines from several workers don't mix.
    if (terminal_) {
        set(id, line, true);
        return;
    }
    const std::lock_guard hold(mutex_);
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(id.size()), id.data(), line.c_str());
}

void ProgressLines::result(const BoardRun& run) {
    const std::string text = run.ok ? "done" : "FAILED";
    if (terminal_) {
        set(run.id, text, true);
        return;
    }
    const std::lock_guard hold(mutex_);
    std::fprintf(stderr, "%s: %s\n", run.id.c_str(), text.c_str());
}

void ProgressLines::summary(const std::vector<BoardRun>& runs) {
    const std::lock_guard hold(mutex_);
    // The header's widths match the row format: the TIME column's 8 chars are "%6.1f" plus " s".
    std::printf("%-14s %-7s %8s  %-14s %s\n", "BOARD", "RESULT", "TIME", "FINAL CHECKSUM", "LOG");
    for (const BoardRun& run : runs) {
        std::printf("%-14s %-7s %6.1f s  %-14s %s\n", run.id.c_str(), run.ok ? "ok" : "FAILED",
                    run.seconds, ChecksumText(run).c_str(), run.log.c_str());
        if (!run.ok && !run.failure.empty()) std::printf("    %s\n", run.failure.c_str());
    }
    std::fflush(stdout);
}

void ProgressLines::set(std::string_view id, std::string text, bool now) {
    const std::lock_guard hold(mutex_);
    const std::size_t at = row(id);
    // Events for an id not given at construction change nothing.
    if (at >= lines_.size()) return;
    lines_[at] = std::move(text);
    if (!terminal_) return;
    const std::uint64_t nowUs = clock_.nowUs();
    // The first draw always happens. After that, only a forced event or 100 ms since the last draw
    // redraws.
    if (!now && drawn_ && nowUs - lastDrawUs_ < kRedrawUs) return;
    lastDrawUs_ = nowUs;
    redraw();
}

// Moves up over the lines drawn before and writes each board's line again, cut to fit an
// 80-column terminal: a line that wrapped would throw the count of lines to move up.
void ProgressLines::redraw() {
    // Moving up by lines_.size() is right because the count of lines never changes after
    // construction.
    if (drawn_) std::fprintf(stderr, "\x1b[%zuA", lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        char line[kLineChars + 1];
        // The id is padded to 14 columns, and snprintf cuts the whole line to 79 chars.
        std::snprintf(line, sizeof line, "%-14s %s", ids_[i].c_str(), lines_[i].c_str());
        // \r and erase-line clear whatever a longer earlier text left on that row.
        std::fprintf(stderr, "\r\x1b[2K%s\n", line);
    }
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace quorvix::cli
