// The board's application interface (and the X1 family's command interface) as the
// simulated board runs them.
//
// The application sends a 64-byte report (id 0x01, status byte in byte 4) in every
// report interval while it is on the bus, asked or not: ready (0xC0) while idle, not ready
// (kBusy) for kBusyMs after each mode command. It echoes each B data line in the next
// interval (id 0x01, the bytes after the id as sent), after any reports that a
// lost-status fault puts first; a new line drops what was still to come for the one
// before. The B chip holds 8 KB: the image counts as whole once a line for every 16
// bytes of 0x0000 to 0x1FFF has come, and from then on the status is 0xC4; burn B turns it
// into 0xD0. The X1 interface takes quit commands and sends nothing.
//
// Every frame is checked against the protocol; a frame that breaks it is reported to the
// board's violations and, when the board could not have read it, ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "sim/board_model.h"

namespace quorvix::sim {

inline constexpr std::size_t kBFlashSize = 0x2000;
inline constexpr std::size_t kBLineBytes = 16;

struct ReceivedCommand {
    Identity identity;
    std::vector<std::uint8_t> frame;
    std::uint64_t atUs;  // on the board's clock
};

class AppInterfaceModel {
public:
    static constexpr std::uint8_t kReady = 0xC0;
    static constexpr std::uint8_t kImageTaken = 0xC4;
    static constexpr std::uint8_t kBurnt = 0xD0;
    static constexpr std::uint8_t kBusy = 0x80;
    static constexpr std::uint32_t kBusyMs = 5;

    explicit AppInterfaceModel(BoardModel& board) : board_(board) {}
    void reset(Identity identity);
    // One 32-byte board command, id 0x05 first.
    void onOutput(Identity identity, std::span<const std::uint8_t> frame);
    void sendReports(Identity identity, const Deliver& deliver);
    std::optional<std::uint64_t> nextReportUs(Identity identity) const;

    // Every command written to the application or X1 interface, in order.
    const std::vector<ReceivedCommand>& received() const { return received_; }
    std::uint8_t status() const { return status_; }

private:
    bool wellFormed(Identity identity, std::span<const std::uint8_t> frame);
    bool takes(Identity identity, std::span<const std::uint8_t> frame);
    void onDataLine(std::span<const std::uint8_t> frame);
    void onStart(std::uint8_t selector, std::span<const std::uint8_t> frame);
    void onQuit(Identity identity, std::uint8_t selector);
    void startImage();
    std::optional<Report> reportAt(std::uint64_t slotUs);
    Report statusReport(std::uint8_t status) const;
    std::uint64_t slotAfter(std::uint64_t us) const;

    BoardModel& board_;
    std::uint8_t status_ = kReady;
    std::deque<Report> answers_;
    std::uint64_t lastSlotUs_ = 0;
    std::uint64_t busyUntilUs_ = 0;
    std::uint64_t quietUntilUs_ = 0;
    std::vector<bool> linesTaken_ = std::vector<bool>(kBFlashSize / kBLineBytes);
    std::size_t linesMissing_ = kBFlashSize / kBLineBytes;
    std::uint64_t records_ = 0;  // records begun, counted from 1
    std::optional<std::uint16_t> lastAddress_;
    bool badEchoGiven_ = false;
    std::vector<ReceivedCommand> received_;
};

}  // namespace quorvix::sim
