// What happens to each board while commands run on it, as events that a front-end shows
// its own way: live lines on a terminal, or JSON lines for scripts. Workers on several
// threads report at once: every implementation takes its calls from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"

namespace quorvix::cli {

// The outcome of a command on one board.
struct BoardRun {
    std::string id;
    bool ok = false;
    double seconds = 0;
    std::optional<std::uint16_t> finalChecksum;  // confirmed by the board
    std::string failure;                         // the last alert, on failure
    std::string log;                             // the board's log file
};

class BoardEvents {
public:
    virtual ~BoardEvents() = default;
    virtual void found(std::string_view id, std::string_view identities,
                       std::string_view serial) = 0;
    virtual void phase(std::string_view id, std::string_view phase) = 0;
    virtual void progress(std::string_view id, const TransferProgress& progress) = 0;
    virtual void alert(std::string_view id, std::string_view title, std::string_view text) = 0;
    virtual void result(const BoardRun& run) = 0;
    // After the last board's result: the runs in the boards' order.
    virtual void summary(const std::vector<BoardRun>& runs) = 0;
};

}  // namespace quorvix::cli
