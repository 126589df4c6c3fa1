/*
 * Handles each output report for the boot loader model. onOutput counts the report and drops any
 * that acceptable refuses. It checks the packet number and the fields, reporting each broken rule
 * through the board's violation, and applies any fault set for this packet. It then starts a reply
 * holding the packet's sum and its number plus one, which act completes and queueReply schedules
 * replyDelayUs later. sendReports later passes due replies to a Deliver callback, and consumed
 * tracks which delivered copies were read. A packet sent while a reply is still queued or unread
 * counts as a break. The image state spans CMD_UPDATE_APROM and the data packets after it, and
 * reset clears it.
 */
#include "sim/boot_loader.h"

#include <algorithm>
#include <cstdio>

namespace quorvix::sim {

namespace {

// The packet as the boot loader reads it: the report id, then the command, the packet
// number and 56 bytes of arguments, all little-endian.
constexpr std::size_t kReportSize = 65;
// The command takes bytes 1-4, the packet number bytes 5-8, and the arguments bytes 9-64, 56 bytes
// in all.
constexpr std::size_t kCommandAt = 1;
constexpr std::size_t kNumberAt = 5;
constexpr std::size_t kArgumentsAt = 9;
// CMD_UPDATE_APROM's arguments: start address, image length, the first image bytes.
constexpr std::size_t kStartAddressAt = 9;
constexpr std::size_t kLengthAt = 13;
constexpr std::size_t kFirstBytesAt = 17;
// The first packet carries 48 image bytes (17-64) and each later one 56. For example, a 200-byte
// image takes 48 + 56 + 56 + 40 bytes, the last packet ending in 16 bytes of padding.
constexpr std::size_t kFirstBytes = 48;
constexpr std::size_t kLaterBytes = 56;
// The reply: the packet's sum, its number plus one, and what the command gives back.
constexpr std::size_t kReplySumAt = 1;
constexpr std::size_t kReplyNumberAt = 5;
constexpr std::size_t kReplyValueAt = 9;

enum : std::uint32_t {
    kImageData = 0x00,
    kUpdateAprom = 0xA0,
    kSyncNumber = 0xA4,
    kGetVersion = 0xA6,
    kRunAprom = 0xAB,
};

// Text longer than 159 characters is cut short by snprintf.
std::string Format(const char* format, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// A fault with argument K fires only on the packet whose count since reset is exactly K. The first
// packet is 1.
bool Hits(const FaultSet& faults, std::string_view name, std::uint64_t packet) {
    const auto k = faults.arg(name);
    return k && *k == packet;
}

}  // namespace

void BootLoaderModel::reset() {
    replies_.clear();
    unread_.clear();
    packets_ = 0;
    nextNumber_.reset();
    inImage_ = false;
    lastPacketTaken_ = false;
    imageLength_ = 0;
    received_ = 0;
    imageSum_ = 0;
    // Before any real reply, a stale reply is a report-sized run of zeros.
    lastReply_.assign(kReportSize, 0);
}

void BootLoaderModel::breaks(std::span<const std::uint8_t> packet, std::string rule) {
    board_.violation(Identity::ldrom, packet, std::move(rule));
}

void BootLoaderModel::onOutput(std::span<const std::uint8_t> packet) {
    // Reports that are then refused are counted too, so fault numbers K include them.
    ++packets_;
    if (!acceptable(packet)) return;
    const std::uint32_t command = ReadLe(packet, kCommandAt, 4);
    // Either a reply still waiting to go out or a delivered one not yet read means the host did
    // not wait for its answer.
    if (!unread_.empty() || !replies_.empty()) {
        breaks(packet, "a packet sent before the host read the reply to the one before");
    }
    checkSequence(packet, command);
    checkFields(packet, command);
    // The unplug comes after the checks but before the reply and act, so this packet's command has
    // no effect.
    if (Hits(board_.config().faults, "unplug", packets_)) {
        board_.leaveBus(Identity::ldrom);
        return;
    }
    Report reply(kReportSize, 0);
    // The sum covers bytes 1-64, leaving out the report id, and is stored in two bytes.
    WriteLe(reply, kReplySumAt, 2, SumOf(packet.subspan(1)));
    // Example: packet 5 gets reply number 6, and checkSequence then expects 7 from the host.
    WriteLe(reply, kReplyNumberAt, 4, ReadLe(packet, kNumberAt, 4) + 1);
    act(packet, command, reply);
}

// A report the boot loader can't take as a packet at all: it is ignored.
bool BootLoaderModel::acceptable(std::span<const std::uint8_t> packet) {
    if (packet.size() != kReportSize) {
        breaks(packet, Format("a report of %zu bytes, not %zu", packet.size(), kReportSize));
        return false;
    }
    if (packet[0] != 0) {
        breaks(packet, Format("report id %02x, not 00", packet[0]));
        return false;
    }
    const std::uint32_t command = ReadLe(packet, kCommandAt, 4);
    const bool known = command == kImageData || command == kUpdateAprom || command == kSyncNumber ||
                       command == kGetVersion || command == kRunAprom;
    if (!known) {
        breaks(packet, Format("unknown command %08x in bytes 1-4", command));
        return false;
    }
    // Image data is taken only between CMD_UPDATE_APROM and the data packet that ends that image.
    if (command == kImageData && (!inImage_ || lastPacketTaken_)) {
        breaks(packet, inImage_ ? "image data after the image's last packet"
                                : "image data without CMD_UPDATE_APROM before it");
        return false;
    }
    return true;
}

// CMD_SYNC_PACKNO and CMD_GET_VERSION may carry any number; every other packet carries
// the number after that of the reply before it.
void BootLoaderModel::checkSequence(std::span<const std::uint8_t> packet, std::uint32_t command) {
    const std::uint32_t number = ReadLe(packet, kNumberAt, 4);
    const bool resynchronises = command == kSyncNumber || command == kGetVersion;
    if (!resynchronises) {
        if (!nextNumber_) {
            breaks(packet, Format("packet number %u before any CMD_SYNC_PACKNO or "
                                  "CMD_GET_VERSION",
                                  number));
        } else if (number != *nextNumber_) {
            breaks(packet, Format("packet number %u, expected %u", number, *nextNumber_));
        }
    }
    // The expectation always follows what the host actually sent, even after a mismatch. Example:
    // sync 1, reply 2, next packet must be 3.
    nextNumber_ = number + 2;
}

void BootLoaderModel::checkZeros(std::span<const std::uint8_t> packet, std::size_t from,
                                 const char* what) {
    const std::size_t at = FirstNonZero(packet, from);
    // An index at or past the end means every byte from the given position is zero.
    if (at < packet.size()) {
        breaks(packet, Format("%s: byte %zu is %02x, not 00", what, at, packet[at]));
    }
}

void BootLoaderModel::checkFields(std::span<const std::uint8_t> packet, std::uint32_t command) {
    switch (command) {
        case kSyncNumber:
            if (ReadLe(packet, kArgumentsAt, 4) != ReadLe(packet, kNumberAt, 4)) {
                breaks(packet, "CMD_SYNC_PACKNO: bytes 9-12 do not repeat the packet number");
            }
            checkZeros(packet, kArgumentsAt + 4, "CMD_SYNC_PACKNO's padding");
            break;
        case kGetVersion:
        case kRunAprom:
            checkZeros(packet, kArgumentsAt, "padding of a command without arguments");
            break;
        case kUpdateAprom: {
            if (ReadLe(packet, kStartAddressAt, 4) != 0) {
                breaks(packet, "CMD_UPDATE_APROM: start address not 0");
            }
            const std::uint32_t length = ReadLe(packet, kLengthAt, 4);
            // Byte 15 at most 1 and byte 16 zero keep the length at most 0x1FFFF = 131071.
            if (length == 0 || packet[kLengthAt + 2] > 1 || packet[kLengthAt + 3] != 0) {
                breaks(packet, Format("CMD_UPDATE_APROM: image length %u out of 1-131071", length));
            }
            // Only a short image pads its first packet. With length 10, bytes 27-64 must be zero.
            if (length < kFirstBytes) {
                checkZeros(packet.first(kFirstBytesAt + kFirstBytes), kFirstBytesAt + length,
                           "first packet's padding");
            }
            break;
        }
        case kImageData:
            // This runs before act takes the bytes, so the difference is what remains before this
            // packet. A packet is the last one when fewer than 56 bytes remain. A 104-byte image
            // therefore sends an update packet of 48 bytes, then a data packet of 56, then a final
            // one of pure padding.
            if (imageLength_ - received_ < kLaterBytes) {
                checkZeros(packet, kArgumentsAt + (imageLength_ - received_),
                           "last packet's padding");
            }
            break;
        default:
            break;
    }
}

void BootLoaderModel::act(std::span<const std::uint8_t> packet, std::uint32_t command,
                          Report& reply) {
    const FaultSet& faults = board_.config().faults;
    switch (command) {
        case kUpdateAprom:
            inImage_ = true;
            lastPacketTaken_ = false;
            // The length is read from three bytes, the fourth being zero whenever the length check
            // passed.
            imageLength_ = ReadLe(packet, kLengthAt, 3);
            received_ = 0;
            imageSum_ = 0;
            // A new update discards any earlier image in aprom.
            board_.aprom.clear();
            takeImageBytes(packet.subspan(kFirstBytesAt, kFirstBytes));
            break;
        case kImageData:
            // The final reply carries the 16-bit sum of all image bytes, plus 1 when bad-final is
            // set.
            lastPacketTaken_ = imageLength_ - received_ < kLaterBytes;
            takeImageBytes(packet.subspan(kArgumentsAt, kLaterBytes));
            if (lastPacketTaken_) {
                WriteLe(reply, kReplyValueAt, 2,
                        static_cast<std::uint16_t>(imageSum_ + (faults.has("bad-final") ? 1 : 0)));
            }
            break;
        case kGetVersion:
            reply[kReplyValueAt] = kSimIspVersion;
            break;
        case kRunAprom:
            if (!faults.has("stuck-ldrom")) runApplication();
            // This returns before the checksum fault and the queue, so CMD_RUN_APROM is never
            // answered, even under stuck-ldrom.
            return;  // no reply: the boot loader is gone
        default:
            break;
    }
    if (Hits(faults, "bad-checksum", packets_)) {
        WriteLe(reply, kReplySumAt, 2, ReadLe(reply, kReplySumAt, 2) + 1);
    }
    const auto silentFrom = faults.arg("no-reply");
    // no-reply@K silences packet K and every later one, while the checks above still run for them.
    if (silentFrom && packets_ >= *silentFrom) return;
    queueReply(reply);
}

void BootLoaderModel::takeImageBytes(std::span<const std::uint8_t> bytes) {
    // Capped at the bytes still due, so padding is never stored or summed.
    const std::size_t count = std::min<std::size_t>(bytes.size(), imageLength_ - received_);
    board_.aprom.insert(board_.aprom.end(), bytes.begin(), bytes.begin() + count);
    imageSum_ = static_cast<std::uint16_t>(imageSum_ + SumOf(bytes.first(count)));
    received_ += static_cast<std::uint32_t>(count);
}

void BootLoaderModel::runApplication() {
    const BoardConfig& config = board_.config();
    board_.leaveBus(Identity::ldrom);
    // The application, and x1 as well when x1Family is set, arrive appDelayMs after the boot
    // loader leaves.
    board_.arriveAfter(Identity::application, config.appDelayMs);
    if (config.x1Family) board_.arriveAfter(Identity::x1, config.appDelayMs);
}

// A stale reply repeats the one before, with its older packet number.
void BootLoaderModel::queueReply(const Report& reply) {
    const std::uint64_t due = board_.clock().nowUs() + board_.config().replyDelayUs;
    // stale@N queues N copies of the previous reply with the same due time ahead of the new one.
    // lastReply_ takes only the new reply, never a stale copy.
    const std::uint64_t stale = board_.config().faults.arg("stale").value_or(0);
    for (std::uint64_t i = 0; i < stale; ++i)
        replies_.push_back({lastReply_, due});
    replies_.push_back({reply, due});
    lastReply_ = reply;
}

void BootLoaderModel::sendReports(const Deliver& deliver) {
    const std::uint64_t now = board_.clock().nowUs();
    // Delivers queued replies in order, stopping at the first one that is not yet due.
    while (!replies_.empty() && replies_.front().dueUs <= now) {
        const std::uint64_t serial = ++serial_;
        const std::size_t copies = deliver(replies_.front().bytes, serial);
        // A reply that no handle took is not tracked, so it cannot block the next packet.
        if (copies > 0) unread_[serial] = copies;
        replies_.pop_front();
    }
}

std::optional<std::uint64_t> BootLoaderModel::nextReportUs() const {
    if (replies_.empty()) return std::nullopt;
    return replies_.front().dueUs;
}

// One copy read is the reply read; dropped copies count only when none is left.
void BootLoaderModel::consumed(std::uint64_t serial, bool read) {
    const auto found = unread_.find(serial);
    if (found == unread_.end()) return;
    // One read clears the reply at once, while each dropped copy only counts one down.
    if (read || --found->second == 0) unread_.erase(found);
}

}  // namespace quorvix::sim
