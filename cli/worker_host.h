// The host of a worker that updates one board among several: no window and no prompt,
// its alerts and progress told to the shared board events.
#pragma once

#include <string>

#include "cli/board_events.h"
#include "core/platform.h"

namespace quorvix::cli {

class WorkerHost final : public Host {
public:
    WorkerHost(BoardEvents& events, std::string boardId)
        : events_(events), id_(std::move(boardId)) {}

    void drainMessageQueue() override {}
    int messageBox(std::string_view title, std::string_view text, AlertIcon /*icon*/) override {
        lastAlert_ = std::string(title) + ": " + std::string(text);
        events_.alert(id_, title, text);
        return 1;
    }
    void showProgressBar() override {}
    void setProgressBar(int /*position*/) override {}
    void paint() override {}
    void transferProgress(const TransferProgress& progress) override {
        if (progress.what != phase_) {
            phase_ = progress.what;
            events_.phase(id_, phase_);
        }
        events_.progress(id_, progress);
    }
    void warning(std::string_view line) override { events_.alert(id_, "warning", line); }

    const std::string& lastAlert() const { return lastAlert_; }
    void setBoard(std::string boardId) { id_ = std::move(boardId); }

private:
    BoardEvents& events_;
    std::string id_;
    std::string phase_;
    std::string lastAlert_;
};

}  // namespace quorvix::cli
