#include "sim/boot_loader.h"

#include <algorithm>

#include "isp/isp_packet.h"
#include "sim/board_model.h"

namespace quorvix::sim {

namespace {

bool Hits(const FaultSet& faults, std::string_view name, std::uint64_t packet) {
    const auto k = faults.arg(name);
    return k && *k == packet;
}

}  // namespace

void BootLoaderModel::reset() {
    replies_.clear();
    packets_ = 0;
    inImage_ = false;
    imageLength_ = 0;
    received_ = 0;
    imageSum_ = 0;
    lastReply_.fill(0);
}

void BootLoaderModel::onOutput(std::span<const std::uint8_t> report) {
    Report packet{};
    std::copy_n(report.begin(), std::min(report.size(), packet.size()), packet.begin());
    const FaultSet& faults = board_.config().faults;
    ++packets_;
    if (Hits(faults, "unplug", packets_)) {
        board_.leaveBus(Identity::ldrom);
        return;
    }
    const std::uint32_t packNo = Le32(&packet[IspPacket::kPackNo]);
    Report reply{};
    reply[0] = IspPacket::kReportId;
    PutLe16(&reply[IspReply::kChecksum], PacketChecksum(packet));
    PutLe32(&reply[IspReply::kPackNo], packNo + 1);
    switch (static_cast<IspCommand>(Le32(&packet[IspPacket::kCommand]))) {
        case IspCommand::CMD_UPDATE_APROM:
            startImage(packet);
            break;
        case IspCommand::CMD_CONTINUATION:
            takeImageBytes(&packet[IspPacket::kData], IspPacket::kContinuationBytes);
            break;
        case IspCommand::CMD_GET_VERSION:
            reply[IspReply::kVersion] = kSimIspVersion;
            break;
        case IspCommand::CMD_RUN_APROM:
            runApplication();
            return;
        case IspCommand::CMD_SYNC_PACKNO:
            break;
    }
    if (imageComplete()) {
        const bool wrong = faults.has("bad-final");
        PutLe16(&reply[IspReply::kFinalChecksum], static_cast<std::uint16_t>(imageSum_ + wrong));
    }
    if (Hits(faults, "bad-checksum", packets_)) {
        PutLe16(&reply[IspReply::kChecksum],
                static_cast<std::uint16_t>(Le16(&reply[IspReply::kChecksum]) + 1));
    }
    const auto silentFrom = faults.arg("no-reply");
    if (silentFrom && packets_ >= *silentFrom) return;
    queueReply(reply);
}

std::optional<std::vector<std::uint8_t>> BootLoaderModel::nextInput() {
    if (replies_.empty()) return std::nullopt;
    std::vector<std::uint8_t> reply = std::move(replies_.front());
    replies_.pop_front();
    return reply;
}

void BootLoaderModel::startImage(const Report& packet) {
    inImage_ = true;
    imageLength_ = Le32(&packet[IspPacket::kTotalLength]);
    received_ = 0;
    imageSum_ = 0;
    board_.aprom.clear();
    takeImageBytes(&packet[IspPacket::kFirstImage], IspPacket::kFirstImageBytes);
}

void BootLoaderModel::takeImageBytes(const std::uint8_t* bytes, std::size_t available) {
    if (!inImage_) return;
    const std::size_t count = std::min<std::size_t>(available, imageLength_ - received_);
    board_.aprom.insert(board_.aprom.end(), bytes, bytes + count);
    for (std::size_t i = 0; i < count; ++i)
        imageSum_ = static_cast<std::uint16_t>(imageSum_ + bytes[i]);
    received_ += static_cast<std::uint32_t>(count);
}

void BootLoaderModel::runApplication() {
    const BoardConfig& config = board_.config();
    board_.leaveBus(Identity::ldrom);
    board_.arriveAfter(Identity::application, config.appDelayMs);
    if (config.x1Family) board_.arriveAfter(Identity::x1, config.appDelayMs);
}

// A stale reply repeats the one before, with its older packet number.
void BootLoaderModel::queueReply(const Report& reply) {
    const std::uint64_t stale = board_.config().faults.arg("stale").value_or(0);
    for (std::uint64_t i = 0; i < stale; ++i)
        replies_.emplace_back(lastReply_.begin(), lastReply_.end());
    replies_.emplace_back(reply.begin(), reply.end());
    lastReply_ = reply;
}

}  // namespace quorvix::sim
