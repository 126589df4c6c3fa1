/*
 * Writes each board event as one JSON line on standard output through JsonLine, adding the board's
 * id when there is one. Every method takes mutex_ before printing, so lines from boards working at
 * once never interleave. Progress also keeps the last percent per board, so it writes a line only
 * when the whole percent changes.
 */
#include "cli/json_events.h"

#include "cli/json_line.h"

namespace quorvix::cli {

namespace {

JsonLine Event(std::string_view name, std::string_view id) {
    JsonLine line;
    line.add("event", name);
    if (!id.empty()) line.add("board", id);
    return line;
}

// A missing final checksum is written as null, so the field is always present in a result line.
void AddRun(JsonLine& line, const BoardRun& run) {
    line.add("ok", run.ok).add("seconds", run.seconds);
    if (run.finalChecksum) {
        line.add("final_checksum", static_cast<std::uint64_t>(*run.finalChecksum));
    } else {
        line.addNull("final_checksum");
    }
    if (!run.failure.empty()) line.add("failure", run.failure);
    if (!run.log.empty()) line.add("log", run.log);
}

}  // namespace

void JsonEvents::found(std::string_view id, std::string_view identities, std::string_view serial) {
    const std::lock_guard hold(mutex_);
    Event("board", id).add("identities", identities).add("serial", serial).print();
}

void JsonEvents::phase(std::string_view id, std::string_view phase) {
    const std::lock_guard hold(mutex_);
    Event("phase", id).add("phase", phase).print();
}

void JsonEvents::progress(std::string_view id, const TransferProgress& progress) {
    // A zero total is skipped; it would divide by zero and leaves no percent to report.
    if (progress.total == 0) return;
    // Integer percent, truncated: 512 of 2048 bytes gives 25, and 2047 of 2048 gives 99.
    const std::uint64_t percent = progress.done * 100 / progress.total;
    const std::lock_guard hold(mutex_);
    // try_emplace stores the percent for a board seen for the first time and reports first as
    // true, so a board's first report is always printed, even at 0.
    auto [last, first] = lastPercent_.try_emplace(std::string(id), percent);
    if (!first && last->second == percent) return;
    last->second = percent;
    Event("progress", id)
        .add("what", progress.what)
        .add("done", progress.done)
        .add("total", progress.total)
        .add("percent", percent)
        .add("time_us", clock_.nowUs())
        .print();
}

void JsonEvents::alert(std::string_view id, std::string_view title, std::string_view text) {
    const std::lock_guard hold(mutex_);
    Event("alert", id).add("title", title).add("text", text).print();
}

void JsonEvents::result(const BoardRun& run) {
    const std::lock_guard hold(mutex_);
    JsonLine line = Event("result", run.id);
    AddRun(line, run);
    line.print();
}

// The failures are counted before the lock is taken. The empty id makes Event leave out "board".
void JsonEvents::summary(const std::vector<BoardRun>& runs) {
    std::size_t failed = 0;
    for (const BoardRun& run : runs)
        failed += run.ok ? 0 : 1;
    const std::lock_guard hold(mutex_);
    Event("summary", "")
        .add("boards", static_cast<std::uint64_t>(runs.size()))
        .add("failed", static_cast<std::uint64_t>(failed))
        .add("ok", failed == 0)
        .print();
}

}  // namespace quorvix::cli
