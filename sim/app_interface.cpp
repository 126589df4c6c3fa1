/*
 * Simulates the board's application interface and the X1 command interface. onOutput records each
 * frame, checks its shape in wellFormed and its command in takes, then acts on data lines, start
 * and quit. Data lines are stored in the board's bflash and tick off 16-byte lines; once every
 * line has come, the status moves from 0xC0 to 0xC4, and burn B then gives 0xD0. sendReports sends
 * reports on interval slots: queued answers first, otherwise a status report, and it skips slots
 * that fall inside a quiet period. Faults from the board's configuration drop, corrupt or hold
 * back reports and status changes.
 */
#include "sim/app_interface.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace quorvix::sim {

namespace {

// The frames as the board's firmware reads them: report id, command, payload length n,
// n payload bytes, their 16-bit sum (of everything before it, low byte first), zeros.
constexpr std::size_t kFrameSize = 32;
constexpr std::uint8_t kCommandId = 0x05;
constexpr std::size_t kHeader = 3;
// Its input reports: id 0x01, 64 bytes, the status in byte 4.
constexpr std::size_t kInputSize = 64;
constexpr std::uint8_t kInputId = 0x01;
constexpr std::size_t kStatusAt = 4;

enum : std::uint8_t { kProductCode = 0x01, kDataLine = 0x02, kStart = 0x03, kQuit = 0x04 };
enum : std::uint8_t { kSideA = 0x41, kSideB = 0x42, kQuitBoth = 0x20, kQuitX1 = 0x30 };
constexpr std::size_t kDataLinePayload = 18;  // address and 16 bytes
constexpr std::string_view kProduct = "KRT117J";

// The buffer holds 160 bytes with the terminator, so snprintf cuts off any text beyond 159
// characters.
std::string Format(const char* format, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

bool OneOf(std::uint8_t value, std::initializer_list<std::uint8_t> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

}  // namespace

void AppInterfaceModel::reset(Identity identity) {
    if (identity != Identity::application) return;
    answers_.clear();
    const std::uint64_t now = board_.clock().nowUs();
    // Aligns the last slot to the interval boundary at or before now, so the first report goes out
    // on the next boundary. With now 12345 µs and an interval of 1000, lastSlotUs_ becomes 12000
    // and the first slot is 13000.
    lastSlotUs_ = now - now % board_.config().reportIntervalUs;
    busyUntilUs_ = 0;
    quietUntilUs_ = 0;
    startImage();
}

void AppInterfaceModel::startImage() {
    status_ = kReady;
    std::fill(linesTaken_.begin(), linesTaken_.end(), false);
    linesMissing_ = linesTaken_.size();
    lastAddress_.reset();
}

// The frame's shape: what the firmware checks before it looks at the command.
bool AppInterfaceModel::wellFormed(Identity identity, std::span<const std::uint8_t> frame) {
    if (frame.size() != kFrameSize) {
        board_.violation(identity, frame,
                         Format("a frame of %zu bytes, not %zu", frame.size(), kFrameSize));
        return false;
    }
    if (frame[0] != kCommandId) {
        board_.violation(identity, frame, Format("report id %02x, not 05", frame[0]));
        return false;
    }
    // There are 3 header bytes and 2 sum bytes in a 32-byte frame, so n may be 0 to 27; 28 would
    // put the sum past the frame's end.
    const std::size_t n = frame[2];
    if (kHeader + n + 2 > kFrameSize) {
        board_.violation(identity, frame, Format("payload length %zu does not fit", n));
        return false;
    }
    // The sum covers the report id, command, length and payload. It is compared with the
    // little-endian pair right after the payload.
    const std::uint32_t sum = SumOf(frame.first(kHeader + n)) & 0xFFFF;
    if (ReadLe(frame, kHeader + n, 2) != sum) {
        board_.violation(identity, frame,
                         Format("sum %04x in bytes %zu-%zu, not %04x",
                                ReadLe(frame, kHeader + n, 2), kHeader + n, kHeader + n + 1, sum));
        return false;
    }
    // Nonzero padding is reported as a violation, but the frame is still taken.
    const std::size_t nonZero = FirstNonZero(frame, kHeader + n + 2);
    if (nonZero < frame.size()) {
        board_.violation(identity, frame,
                         Format("padding: byte %zu is %02x, not 00", nonZero, frame[nonZero]));
    }
    return takes(identity, frame);
}

// Whether the interface knows the command with this payload.
bool AppInterfaceModel::takes(Identity identity, std::span<const std::uint8_t> frame) {
    const std::uint8_t command = frame[1];
    const std::size_t n = frame[2];
    const std::uint8_t selector = frame[3];
    bool known = false;
    // The X1 interface takes only a quit with one selector byte; every other command sent to it is
    // a violation.
    if (identity == Identity::x1) {
        known = command == kQuit && n == 1 && OneOf(selector, {kQuitX1, kSideA, kSideB, kQuitBoth});
    } else if (command == kProductCode) {
        // n must equal kProduct's length, and the payload must match it byte for byte.
        known = n == kProduct.size() &&
                std::equal(kProduct.begin(), kProduct.end(), frame.begin() + kHeader);
    } else if (command == kDataLine) {
        known = n == kDataLinePayload;
    } else if (command == kStart) {
        known = n == 1 && OneOf(selector, {kSideA, kSideB});
    } else if (command == kQuit) {
        known = n == 1 && OneOf(selector, {kSideA, kSideB, kQuitBoth});
    }
    if (!known) {
        board_.violation(identity, frame,
                         Format("command %02x with %zu payload bytes is not one the %s interface "
                                "takes",
                                command, n, std::string(IdentityName(identity)).c_str()));
    }
    return known;
}

void AppInterfaceModel::onOutput(Identity identity, std::span<const std::uint8_t> frame) {
    // Every frame is recorded before any check, so received() also holds the frames that were
    // refused.
    received_.push_back({identity, {frame.begin(), frame.end()}, board_.clock().nowUs()});
    if (!wellFormed(identity, frame)) return;
    const std::uint8_t command = frame[1];
    if (command == kDataLine) return onDataLine(frame);
    if (command == kStart) return onStart(frame[3], frame);
    // Only commands other than data line and start get this far, so product code and quit make the
    // board report kBusy for the next kBusyMs.
    busyUntilUs_ = board_.clock().nowUs() + std::uint64_t{kBusyMs} * 1000;
    if (command == kQuit) onQuit(identity, frame[3]);
}

void AppInterfaceModel::onDataLine(std::span<const std::uint8_t> frame) {
    const auto address = static_cast<std::uint16_t>(ReadLe(frame, 3, 2));
    // The last line that fits starts at 0x1FF0, since 0x1FF0 + 16 = 0x2000.
    if (address + kBLineBytes > kBFlashSize) {
        board_.violation(
            Identity::application, frame,
            Format("data line at %04x beyond the B chip's %zu bytes", address, kBFlashSize));
        return;
    }
    if (status_ == kBurnt) startImage();  // a new transfer after a burn
    // records_ counts changes of address, so a line sent again at the same address right after
    // belongs to the same record. The bad-echo fault picks its record by this count.
    if (address != lastAddress_) ++records_;
    lastAddress_ = address;

    const auto data = frame.subspan(5, kBLineBytes);
    auto& flash = board_.bflash;
    // Flash grows only as far as the highest line written, and new bytes are set to 0xFF.
    if (flash.size() < address + kBLineBytes) flash.resize(address + kBLineBytes, 0xFF);
    std::copy(data.begin(), data.end(), flash.begin() + address);
    const std::size_t line = address / kBLineBytes;
    // Only line-aligned addresses tick off a line, and each line only once. A repeated or
    // unaligned line still writes its bytes but leaves linesMissing_ unchanged.
    if (address % kBLineBytes == 0 && !linesTaken_[line]) {
        linesTaken_[line] = true;
        --linesMissing_;
    }

    const FaultSet& faults = board_.config().faults;
    // Reports still queued for an earlier line are dropped. The lost-status fault then queues that
    // many status reports before the echo: lost-status 2 gives status, status, echo.
    answers_.clear();  // the board answers the latest line only
    for (std::uint64_t i = 0; i < faults.arg("lost-status").value_or(0); ++i)
        answers_.push_back(statusReport(status_));
    Report echo(kInputSize, 0);
    std::copy(frame.begin(), frame.end(), echo.begin());
    // The echo is the frame with id 0x01 in place of 0x05, padded with zeros to 64 bytes.
    echo[0] = kInputId;
    if (faults.arg("bad-echo") == records_ && !badEchoGiven_) {
        echo[5] ^= 0xFF;  // the first data byte, once: the host's rewrite gets it right
        badEchoGiven_ = true;
    }
    answers_.push_back(std::move(echo));

    // The no-c4 fault keeps the status at ready even after every line is taken.
    if (linesMissing_ == 0 && status_ == kReady && !faults.has("no-c4")) status_ = kImageTaken;
}

void AppInterfaceModel::onStart(std::uint8_t selector, std::span<const std::uint8_t> frame) {
    const BoardConfig& config = board_.config();
    // Start A takes both the application and X1 off the bus. The boot loader comes back after
    // ldrom-delay, or after ldromDelayMs when that fault is absent.
    if (selector == kSideA) {
        board_.leaveBus(Identity::application);
        board_.leaveBus(Identity::x1);
        const auto delay = config.faults.arg("ldrom-delay").value_or(config.ldromDelayMs);
        board_.arriveAfter(Identity::ldrom, static_cast<std::uint32_t>(delay));
        return;
    }
    // Burn B is a violation unless the image was whole (0xC4), and then nothing changes.
    if (status_ != kImageTaken) {
        board_.violation(Identity::application, frame, "burn B before the board reported 0xC4");
        return;
    }
    // Writing the chip may keep the board from reporting for a while.
    const std::uint64_t quietMs = config.faults.arg("quiet-burn").value_or(0);
    // Without quiet-burn, quietUntilUs_ becomes now, so no later slot is silenced.
    quietUntilUs_ = board_.clock().nowUs() + quietMs * 1000;
    // With no-d0, the status falls back to ready instead of becoming 0xD0.
    status_ = config.faults.has("no-d0") ? kReady : kBurnt;
}

void AppInterfaceModel::onQuit(Identity identity, std::uint8_t selector) {
    // Quit X1 swaps the X1 identity for the application after appDelayMs. Quit B from the
    // application starts a fresh image and forgets the lines taken. Other selectors only set the
    // busy period.
    if (identity == Identity::x1 && selector == kQuitX1) {
        board_.leaveBus(Identity::x1);
        board_.leaveBus(Identity::application);
        board_.arriveAfter(Identity::application, board_.config().appDelayMs);
    } else if (identity == Identity::application && selector == kSideB) {
        startImage();
    }
}

Report AppInterfaceModel::statusReport(std::uint8_t status) const {
    Report report(kInputSize, 0);
    report[0] = kInputId;
    report[kStatusAt] = status;
    // The refuse fault marks only the 0xC4 and 0xD0 reports, with 01 03 in bytes 1 and 2.
    const bool awaited = status == kImageTaken || status == kBurnt;
    if (awaited && board_.config().faults.has("refuse")) {
        report[1] = 0x01;
        report[2] = 0x03;
    }
    return report;
}

// What the report of one interval carries; none while the board is silent.
std::optional<Report> AppInterfaceModel::reportAt(std::uint64_t slotUs) {
    if (slotUs < quietUntilUs_) return std::nullopt;
    if (!answers_.empty()) {
        Report answer = std::move(answers_.front());
        answers_.pop_front();
        return answer;
    }
    // With nothing queued, the report carries the status, or kBusy while the busy period lasts.
    return statusReport(slotUs < busyUntilUs_ ? kBusy : status_);
}

std::uint64_t AppInterfaceModel::slotAfter(std::uint64_t us) const {
    const std::uint64_t interval = board_.config().reportIntervalUs;
    // Gives the first boundary strictly after us: with an interval of 1000, both 2000 and 2999
    // give 3000.
    return (us / interval + 1) * interval;
}

void AppInterfaceModel::sendReports(Identity identity, const Deliver& deliver) {
    if (identity != Identity::application) return;
    const std::uint64_t now = board_.clock().nowUs();
    const std::uint64_t interval = board_.config().reportIntervalUs;
    // Walks each slot boundary from the one after lastSlotUs_ up to now, so a host that reads late
    // still gets every missed report in order.
    for (std::uint64_t slot = slotAfter(lastSlotUs_); slot <= now; slot += interval) {
        // A slot inside the quiet period jumps to the first boundary at or after quietUntilUs_:
        // quiet until 5500 gives 6000, and quiet until 5000 gives 5000. After this jump the slot
        // is never quiet, so reportAt returns a report.
        if (slot < quietUntilUs_) slot = slotAfter(quietUntilUs_ - 1);
        if (slot > now) break;
        lastSlotUs_ = slot;
        const std::optional<Report> report = reportAt(slot);
        // Once a report finds no room, nor will the others until the host reads again.
        if (deliver(*report, 0) == 0 && answers_.empty()) {
            lastSlotUs_ = now - now % interval;
            break;
        }
    }
}

std::optional<std::uint64_t> AppInterfaceModel::nextReportUs(Identity identity) const {
    if (identity != Identity::application) return std::nullopt;
    // Gives the next slot, but not before the quiet period ends. A quietUntilUs_ of 0 means no
    // quiet period has been set since reset.
    return std::max(slotAfter(lastSlotUs_), quietUntilUs_ == 0 ? 0 : slotAfter(quietUntilUs_ - 1));
}

}  // namespace quorvix::sim
