// The main controller's LDROM boot loader as the simulated board runs it: it answers every
// ISP packet with the packet's checksum and number plus one, stores the image bytes of an
// update in the board's aprom and, on CMD_RUN_APROM, leaves the bus for the application.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace quorvix::sim {

class BoardModel;

// What the version reply carries.
inline constexpr std::uint8_t kSimIspVersion = 0x27;

class BootLoaderModel {
public:
    explicit BootLoaderModel(BoardModel& board) : board_(board) {}
    // The boot loader starts afresh at each arrival on the bus.
    void reset();
    // One 65-byte output report: id 0 and a 64-byte ISP packet.
    void onOutput(std::span<const std::uint8_t> report);
    std::optional<std::vector<std::uint8_t>> nextInput();

private:
    using Report = std::array<std::uint8_t, 65>;

    void startImage(const Report& packet);
    void takeImageBytes(const std::uint8_t* bytes, std::size_t available);
    bool imageComplete() const { return inImage_ && received_ == imageLength_; }
    void runApplication();
    void queueReply(const Report& reply);

    BoardModel& board_;
    std::deque<std::vector<std::uint8_t>> replies_;
    std::uint64_t packets_ = 0;  // since the arrival, the first is 1
    bool inImage_ = false;
    std::uint32_t imageLength_ = 0;
    std::uint32_t received_ = 0;
    std::uint16_t imageSum_ = 0;
    Report lastReply_{};
};

}  // namespace quorvix::sim
