// The main controller's LDROM boot loader as the simulated board runs it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace quorvix::sim {

class BoardModel;

class BootLoaderModel {
public:
    explicit BootLoaderModel(BoardModel& board) : board_(board) {}
    // The boot loader starts afresh at each arrival on the bus.
    void reset();
    // One 65-byte output report: id 0 and a 64-byte ISP packet.
    void onOutput(std::span<const std::uint8_t> report);
    std::optional<std::vector<std::uint8_t>> nextInput();

private:
    BoardModel& board_;
    std::deque<std::vector<std::uint8_t>> replies_;
};

}  // namespace quorvix::sim
