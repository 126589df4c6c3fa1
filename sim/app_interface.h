// The board's application interface (and the X1 family's command interface) as the
// simulated board runs them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorvix::sim {

class BoardModel;
enum class Identity;

class AppInterfaceModel {
public:
    explicit AppInterfaceModel(BoardModel& board) : board_(board) {}
    void reset(Identity identity);
    // One 32-byte board command, id 0x05 first.
    void onOutput(Identity identity, std::span<const std::uint8_t> report);
    // The application sends a 64-byte report (id 0x01) whenever the host polls.
    std::optional<std::vector<std::uint8_t>> nextInput(Identity identity);

private:
    BoardModel& board_;
    std::uint8_t status_ = 0xC0;
};

}  // namespace quorvix::sim
