// The main controller's LDROM boot loader as the simulated board runs it. It takes one
// 64-byte packet per 65-byte output report (report id 0 first), checks it against the
// protocol, answers it a moment later with the packet's sum and number plus one, stores
// the image bytes of an update in the board's aprom and, on CMD_RUN_APROM, leaves the bus
// for the application.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "sim/board_model.h"

namespace quorvix::sim {

// What the version reply carries.
inline constexpr std::uint8_t kSimIspVersion = 0x27;

class BootLoaderModel {
public:
    explicit BootLoaderModel(BoardModel& board) : board_(board) {}
    // The boot loader starts afresh at each arrival on the bus.
    void reset();
    void onOutput(std::span<const std::uint8_t> report);
    void sendReports(const Deliver& deliver);
    std::optional<std::uint64_t> nextReportUs() const;
    void consumed(std::uint64_t serial, bool read);

private:
    struct Reply {
        Report bytes;
        std::uint64_t dueUs;
    };

    bool acceptable(std::span<const std::uint8_t> packet);
    void checkSequence(std::span<const std::uint8_t> packet, std::uint32_t command);
    void checkFields(std::span<const std::uint8_t> packet, std::uint32_t command);
    void checkZeros(std::span<const std::uint8_t> packet, std::size_t from, const char* what);
    void act(std::span<const std::uint8_t> packet, std::uint32_t command, Report& reply);
    void takeImageBytes(std::span<const std::uint8_t> bytes);
    void runApplication();
    void queueReply(const Report& reply);
    void breaks(std::span<const std::uint8_t> packet, std::string rule);

    BoardModel& board_;
    std::deque<Reply> replies_;
    // Replies of which handles hold copies, none of them read yet: serial, copies.
    std::map<std::uint64_t, std::size_t> unread_;
    std::uint64_t serial_ = 0;
    std::uint64_t packets_ = 0;                // since the arrival, the first is 1
    std::optional<std::uint32_t> nextNumber_;  // what the next packet must carry
    bool inImage_ = false;
    bool lastPacketTaken_ = false;
    std::uint32_t imageLength_ = 0;
    std::uint32_t received_ = 0;
    std::uint16_t imageSum_ = 0;
    Report lastReply_;
};

}  // namespace quorvix::sim
