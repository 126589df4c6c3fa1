#include "sim/sim_hid_backend.h"

#include <algorithm>
#include <string>

#include "usb/report_id.h"

namespace quorvix::sim {

namespace {

constexpr std::string_view kPathPrefix = "sim:";
// What Windows reports for a device that has left the bus.
constexpr std::uint32_t kErrorDeviceNotConnected = 1167;

std::string PathOf(Identity identity) {
    return std::string(kPathPrefix) + std::string(IdentityName(identity));
}

class SimDevice final : public HidDevice {
public:
    SimDevice(BoardModel& board, Identity identity, Clock& clock, std::uint32_t frameUs)
        : board_(board),
          identity_(identity),
          generation_(board.generation(identity)),
          clock_(clock),
          frameUs_(frameUs) {}

    bool write(std::span<const std::uint8_t> report) override {
        awaitFrame();
        if (!attached() || !board_.write(identity_, report)) return fail();
        return true;
    }

    HidReadResult read(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs) override {
        awaitFrame();
        if (!attached()) {
            fail();
            return {HidStatus::failed, 0};
        }
        auto report = board_.read(identity_);
        if (!report) {
            clock_.sleepMs(timeoutMs);
            if (!attached()) {
                fail();
                return {HidStatus::failed, 0};
            }
            report = board_.read(identity_);
        }
        if (!report) return {HidStatus::timeout, 0};
        const bool numbered = BoardModel::numbered(identity_);
        return ReadKeepingReportId(numbered, buffer, [&](std::uint8_t* data, std::size_t size) {
            // As hidapi does: an unnumbered report arrives without its id.
            const std::size_t skip = numbered ? 0 : 1;
            const std::size_t n = std::min(size, report->size() - skip);
            std::copy_n(report->begin() + static_cast<std::ptrdiff_t>(skip), n, data);
            return static_cast<int>(n);
        });
    }

    std::uint32_t lastError() const override { return lastError_; }

private:
    bool attached() {
        return board_.isPresent(identity_) && board_.generation(identity_) == generation_;
    }
    bool fail() {
        lastError_ = kErrorDeviceNotConnected;
        return false;
    }
    void awaitFrame() {
        if (frameUs_ == 0) return;
        const std::uint64_t now = clock_.nowUs();
        clock_.sleepUs((now / frameUs_ + 1) * frameUs_ - now);
    }

    BoardModel& board_;
    Identity identity_;
    std::uint64_t generation_;
    Clock& clock_;
    std::uint32_t frameUs_;
    std::uint32_t lastError_ = 0;
};

class OpenedOther final : public HidDevice {
public:
    bool write(std::span<const std::uint8_t> /*report*/) override { return true; }
    HidReadResult read(std::span<std::uint8_t> /*buffer*/, std::uint32_t /*timeoutMs*/) override {
        return {HidStatus::timeout, 0};
    }
    std::uint32_t lastError() const override { return 0; }
};

}  // namespace

SimHidBackend::SimHidBackend(BoardModel* board, Clock& clock, std::uint32_t frameUs)
    : board_(board), clock_(clock), frameUs_(frameUs) {}

std::vector<HidDeviceInfo> SimHidBackend::enumerate() {
    ++enumerations_;
    std::vector<HidDeviceInfo> listed;
    listed.reserve(others_.size() + kIdentities.size());
    for (const OtherDevice& other : others_)
        listed.push_back(other.info);
    if (board_ == nullptr) return listed;
    for (Identity identity : kIdentities) {
        if (!board_->isPresent(identity)) continue;
        const VidPid ids = board_->ids(identity);
        listed.push_back({PathOf(identity), ids.vendorId, ids.productId});
    }
    return listed;
}

HidOpenResult SimHidBackend::open(const HidDeviceInfo& info) {
    ++opens_;
    for (const OtherDevice& other : others_) {
        if (other.info.path != info.path) continue;
        if (!other.openable) return {nullptr, HidOpenError::failed};
        return {std::make_unique<OpenedOther>(), HidOpenError::none};
    }
    if (board_ != nullptr) {
        for (Identity identity : kIdentities) {
            if (info.path == PathOf(identity) && board_->isPresent(identity)) {
                return {std::make_unique<SimDevice>(*board_, identity, clock_, frameUs_),
                        HidOpenError::none};
            }
        }
    }
    return {nullptr, HidOpenError::failed};
}

}  // namespace quorvix::sim
