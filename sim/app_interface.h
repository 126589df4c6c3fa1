// The board's application interface (and the X1 family's command interface) as the
// simulated board runs them.
//
// The application sends a 64-byte report (id 0x01, status byte in byte 4) whenever the
// host polls, ready (0xC0) while idle. It echoes each B data line (id 0x01, the bytes
// after the id as sent), after any reports that a lost-status fault puts first; a new
// line drops what was still queued for the one before. The B
// chip holds 8 KB: the image counts as whole once a line for every 16 bytes of 0x0000 to
// 0x1FFF has come, and from then on the status is 0xC4; burn B turns it into 0xD0.
// Frames with a wrong report id or sum are taken (and kept in received()) but ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace quorvix::sim {

class BoardModel;
enum class Identity;

inline constexpr std::size_t kBFlashSize = 0x2000;
inline constexpr std::size_t kBLineBytes = 16;

struct ReceivedCommand {
    Identity identity;
    std::vector<std::uint8_t> frame;
};

class AppInterfaceModel {
public:
    static constexpr std::uint8_t kReady = 0xC0;
    static constexpr std::uint8_t kImageTaken = 0xC4;
    static constexpr std::uint8_t kBurnt = 0xD0;

    explicit AppInterfaceModel(BoardModel& board) : board_(board) {}
    void reset(Identity identity);
    // One 32-byte board command, id 0x05 first.
    void onOutput(Identity identity, std::span<const std::uint8_t> report);
    std::optional<std::vector<std::uint8_t>> nextInput(Identity identity);

    // Every command written to the application or X1 interface, in order.
    const std::vector<ReceivedCommand>& received() const { return received_; }
    std::uint8_t status() const { return status_; }

private:
    void onDataLine(std::span<const std::uint8_t> frame);
    void onStart(std::uint8_t selector);
    void onQuit(Identity identity, std::uint8_t selector);
    void startImage();
    std::vector<std::uint8_t> statusReport() const;

    BoardModel& board_;
    std::uint8_t status_ = kReady;
    std::deque<std::vector<std::uint8_t>> pending_;
    std::vector<bool> linesTaken_ = std::vector<bool>(kBFlashSize / kBLineBytes);
    std::size_t linesMissing_ = kBFlashSize / kBLineBytes;
    std::uint64_t records_ = 0;  // records begun, counted from 1
    std::optional<std::uint16_t> lastAddress_;
    bool badEchoGiven_ = false;
    std::vector<ReceivedCommand> received_;
};

}  // namespace quorvix::sim
