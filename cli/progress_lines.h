// The board events for a person: on a terminal one live line per board, redrawn in
// place; elsewhere a line per alert and result. The summary table goes to standard
// output.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "cli/board_events.h"

namespace quorvix::cli {

class ProgressLines final : public BoardEvents {
public:
    ProgressLines(std::vector<std::string> ids, bool terminal, Clock& clock);

    void found(std::string_view id, std::string_view identities, std::string_view serial) override;
    void phase(std::string_view id, std::string_view phase) override;
    void progress(std::string_view id, const TransferProgress& progress) override;
    void alert(std::string_view id, std::string_view title, std::string_view text) override;
    void result(const BoardRun& run) override;
    void summary(const std::vector<BoardRun>& runs) override;

private:
    std::size_t row(std::string_view id) const;
    void set(std::string_view id, std::string text, bool now);
    void redraw();

    std::mutex mutex_;
    std::vector<std::string> ids_;
    std::vector<std::string> lines_;
    bool terminal_;
    bool drawn_ = false;
    Clock& clock_;
    std::uint64_t lastDrawUs_ = 0;
};

}  // namespace quorvix::cli
