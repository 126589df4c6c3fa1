/*
 * Serves enumeration and opening for a simulated board among unrelated devices. enumerate lists
 * the other devices first, then each present identity of the board under a path built from the
 * port, the identity's name and its current generation. open matches a path against the other
 * devices first, then against the current paths of present identities, so a path from an earlier
 * arrival no longer opens. Each opened identity becomes a SimDevice with its own handle in the
 * shared InputQueues; it works only while the board keeps that identity at the generation it saw
 * when opened, and otherwise fails with the not-connected error.
 */
#include "sim/sim_hid_backend.h"

#include <algorithm>
#include <string>

namespace quorvix::sim {

namespace {

constexpr std::string_view kPathPrefix = "sim:";
// What Windows reports for a device that has left the bus.
constexpr std::uint32_t kErrorDeviceNotConnected = 1167;

// Example: port "usb1" and generation 3 give "sim:usb1:" + name + "#3"; an empty port drops both
// the port and its colon.
std::string PathOf(const std::string& port, Identity identity, std::uint64_t generation) {
    const std::string at = port.empty() ? "" : port + ":";
    return std::string(kPathPrefix) + at + std::string(IdentityName(identity)) + "#" +
           std::to_string(generation);
}

class SimDevice final : public HidDevice {
public:
    // generation_ binds the device to the arrival current at construction, and handle_ gives this
    // handle a queue of its own.
    SimDevice(BoardModel& board, InputQueues& queues, Identity identity, Clock& clock,
              std::uint32_t frameUs)
        : board_(board),
          queues_(queues),
          identity_(identity),
          generation_(board.generation(identity)),
          handle_(queues.open(identity)),
          clock_(clock),
          frameUs_(frameUs) {}
    // The handle's queue is released here; copying is deleted so that it is closed only once.
    ~SimDevice() override { queues_.close(handle_); }
    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;

    // The board takes the report at once; the transfer ends with the frame.
    bool write(std::span<const std::uint8_t> report) override {
        if (!attached()) return fail();
        // Marks the handle's latest write for the stale-read count before the board can answer it.
        queues_.beforeWrite(handle_);
        if (!board_.write(identity_, report)) return fail();
        awaitFrame();
        return true;
    }

    // Waits for the handle's next report until the time-out; a board that leaves the bus
    // meanwhile ends the wait at once.
    // A read that does not wait only looks at what is queued.
    HidReadResult read(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs) override {
        // A waiting read first lines up with the next frame boundary; a zero time-out skips this,
        // so polling costs no time.
        if (timeoutMs > 0) awaitFrame();
        // The deadline starts after the frame wait, so that wait does not eat the time-out; the
        // 64-bit product keeps the largest 32-bit time-out in microseconds from overflowing.
        const std::uint64_t deadline = clock_.nowUs() + std::uint64_t{timeoutMs} * 1000;
        for (;;) {
            if (!attached()) {
                fail();
                return {HidStatus::failed, 0};
            }
            if (auto report = queues_.take(handle_)) return copyOut(*report, buffer);
            const std::uint64_t now = clock_.nowUs();
            if (now >= deadline) return {HidStatus::timeout, 0};
            const auto next = board_.nextReportUs(identity_);
            // Sleeps until the board's next scheduled report, at least 1 µs and at most to the
            // deadline: with now 100, deadline 5000 and a report due at 80, it sleeps 1 µs; with
            // none due it sleeps straight to 5000.
            const std::uint64_t until = next ? std::clamp(*next, now + 1, deadline) : deadline;
            clock_.sleepUs(until - now);
        }
    }

    std::uint32_t lastError() const override { return lastError_; }

private:
    // As hidapi hands them over: an unnumbered report arrives without its id, and the
    // buffers keep byte 0 for the id, 0 here.
    HidReadResult copyOut(const Report& report, std::span<std::uint8_t> buffer) const {
        // An empty buffer has no byte 0 for the id, so the read fails.
        if (buffer.empty()) return {HidStatus::failed, 0};
        // Longer reports are cut to the buffer; n includes byte 0.
        const std::size_t n = std::min(buffer.size(), report.size());
        std::copy_n(report.begin(), n, buffer.begin());
        // For an unnumbered identity, the model's first byte is replaced by 0.
        if (!BoardModel::numbered(identity_)) buffer[0] = 0;
        return {HidStatus::ok, n};
    }
    bool attached() {
        // A re-arrival changes the generation, so a handle from an earlier arrival stays detached
        // even once the identity is back.
        return board_.isPresent(identity_) && board_.generation(identity_) == generation_;
    }
    bool fail() {
        lastError_ = kErrorDeviceNotConnected;
        return false;
    }
    void awaitFrame() {
        if (frameUs_ == 0) return;
        const std::uint64_t now = clock_.nowUs();
        // Example: frameUs 1000 and now 2300 sleep 700 to reach 3000; at exactly 3000 it sleeps a
        // full 1000, never zero.
        clock_.sleepUs((now / frameUs_ + 1) * frameUs_ - now);
    }

    BoardModel& board_;
    InputQueues& queues_;
    Identity identity_;
    std::uint64_t generation_;
    InputQueues::Handle handle_;
    Clock& clock_;
    std::uint32_t frameUs_;
    std::uint32_t lastError_ = 0;
};

// An opened unrelated device: writes succeed, and reads time out at once without waiting.
class OpenedOther final : public HidDevice {
public:
    bool write(std::span<const std::uint8_t> /*report*/) override { return true; }
    HidReadResult read(std::span<std::uint8_t> /*buffer*/, std::uint32_t /*timeoutMs*/) override {
        return {HidStatus::timeout, 0};
    }
    std::uint32_t lastError() const override { return 0; }
};

}  // namespace

// queues_ exists only with a board; open and staleReads rely on that.
SimHidBackend::SimHidBackend(BoardModel* board, Clock& clock, std::uint32_t frameUs,
                             std::string port)
    : board_(board),
      clock_(clock),
      frameUs_(frameUs),
      port_(std::move(port)),
      queues_(board != nullptr ? std::make_unique<InputQueues>(*board) : nullptr) {}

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
        listed.push_back({PathOf(port_, identity, board_->generation(identity)), ids.vendorId,
                          ids.productId, port_, board_->serial(identity)});
    }
    return listed;
}

HidOpenResult SimHidBackend::open(const HidDeviceInfo& info) {
    ++opens_;
    for (const OtherDevice& other : others_) {
        if (other.info.path != info.path) continue;
        // A matching unrelated device that can't be opened fails without the board being tried.
        if (!other.openable) return {nullptr, HidOpenError::failed};
        return {std::make_unique<OpenedOther>(), HidOpenError::none};
    }
    if (board_ != nullptr) {
        for (Identity identity : kIdentities) {
            if (board_->isPresent(identity) &&
                info.path == PathOf(port_, identity, board_->generation(identity))) {
                // Each open makes a new SimDevice, so two opens of one path read from separate
                // queues.
                return {std::make_unique<SimDevice>(*board_, *queues_, identity, clock_, frameUs_),
                        HidOpenError::none};
            }
        }
    }
    // Reached for unknown paths and for paths of an identity's earlier generation.
    return {nullptr, HidOpenError::failed};
}

}  // namespace quorvix::sim
