// The board events as JSON lines on standard output, one object per event:
// {"event":"board"|"phase"|"progress"|"alert"|"result"|"summary", "board":ID, ...}.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "cli/board_events.h"

namespace quorvix::cli {

class JsonEvents final : public BoardEvents {
public:
    explicit JsonEvents(Clock& clock) : clock_(clock) {}

    void found(std::string_view id, std::string_view identities, std::string_view serial) override;
    void phase(std::string_view id, std::string_view phase) override;
    void progress(std::string_view id, const TransferProgress& progress) override;
    void alert(std::string_view id, std::string_view title, std::string_view text) override;
    void result(const BoardRun& run) override;
    void summary(const std::vector<BoardRun>& runs) override;

private:
    std::mutex mutex_;
    Clock& clock_;
    // When each board's progress was last written: a line per percent at most.
    std::map<std::string, std::uint64_t, std::less<>> lastPercent_;
};

}  // namespace quorvix::cli
