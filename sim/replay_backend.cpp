/*
 * Replays a recorded HID session in place of real devices. The backend and each ReplayDevice it
 * opens share one Player, which walks the recorded calls in order and answers each host call with
 * the next record of the same kind and handle. Enumerations and failed reads may be skipped over
 * or answered again, because the host may poll them a different number of times than recorded. At
 * the first disagreement Player keeps one difference text and then answers every call with null,
 * which callers turn into a device-not-connected failure; finish reports records the host never
 * reached.
 */
#include "sim/replay_backend.h"

#include <algorithm>
#include <map>
#include <span>

namespace quorvix::sim {

namespace {

// What Windows reports for a device that has left the bus; the replayed board is gone
// once the host and the recording differ.
constexpr std::uint32_t kErrorDeviceNotConnected = 1167;

// Lowercase hex bytes separated by spaces, so {0x0a, 0xff} gives "0a ff".
std::string Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (!text.empty()) text += ' ';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

// Records the host may meet any number of times: enumerations and failed reads.
bool Repeatable(const RecordedCall& call) {
    return call.kind == CallKind::enumerate ||
           (call.kind == CallKind::read && call.status == HidStatus::failed);
}

// Enumerate and open records match on kind alone; every other call must also be on the same
// handle.
bool Matches(const RecordedCall& call, CallKind kind, std::uint32_t handle) {
    return call.kind == kind &&
           (kind == CallKind::enumerate || kind == CallKind::open || call.handle == handle);
}

std::string LineOf(const RecordedCall& call) {
    return "line " + std::to_string(call.line);
}

std::string Describe(const RecordedCall& call) {
    std::string text(CallName(call.kind));
    if (call.kind == CallKind::open) text += " of " + call.device.path;
    if (call.kind != CallKind::enumerate && call.kind != CallKind::open)
        text += " on handle " + std::to_string(call.handle) + " (" + call.board + ")";
    if (call.kind == CallKind::write || (call.kind == CallKind::read && !call.data.empty()))
        text += ": " + Hex(call.data);
    return text;
}

}  // namespace

class ReplayBackend::Player {
public:
    Player(std::vector<RecordedCall> calls, std::string source, Clock& clock, bool keepTiming)
        : calls_(std::move(calls)),
          source_(std::move(source)),
          clock_(clock),
          keepTiming_(keepTiming) {}

    // The record that answers the host's call, or null once the two differ. what() describes
    // the host's call for the text of a difference.
    template <class What>
    const RecordedCall* take(CallKind kind, std::uint32_t handle, const What& what) {
        // Once a difference is kept, every later call is refused, so the replay stops at the first
        // one.
        if (!difference_.empty()) return nullptr;
        // Repeatable records in the way are passed over, for example a recorded enumerate ahead of
        // a write the host makes at once; remember keeps them for later repeats.
        while (next_ < calls_.size() && !Matches(calls_[next_], kind, handle) &&
               Repeatable(calls_[next_]))
            remember(calls_[next_++]);
        if (next_ < calls_.size() && Matches(calls_[next_], kind, handle)) {
            remember(calls_[next_]);
            return &calls_[next_++];
        }
        // When nothing ahead matches, a poll is answered again. An enumerate gets the latest
        // enumeration or the next one ahead; a read gets the handle's last read only if that read
        // failed.
        if (const RecordedCall* repeated = lastPoll(kind, handle)) return repeated;
        if (next_ >= calls_.size()) {
            differ("the recording ends at line " + std::to_string(lastLine()) +
                   ", and the host calls " + what());
        } else {
            differ(LineOf(calls_[next_]) + ": the host calls " + what() +
                   " where the recording has " + Describe(calls_[next_]));
        }
        return nullptr;
    }

    void differInBytes(const RecordedCall& call, std::span<const std::uint8_t> host) {
        const auto recordedAt =
            std::mismatch(call.data.begin(), call.data.end(), host.begin(), host.end()).first;
        differ(LineOf(call) + ": the host's " + std::string(CallName(call.kind)) + " on handle " +
               std::to_string(call.handle) + " (" + call.board + ") differs from the recording\n" +
               "  recorded: " + Hex(call.data) + "\n  host:     " + Hex(host) +
               "\n  first difference at byte " +
               std::to_string(std::distance(call.data.begin(), recordedAt)));
    }

    void differ(const std::string& text) {
        // Only the first difference is kept, prefixed with the source.
        if (difference_.empty()) difference_ = "replay: " + source_ + ": " + text;
    }

    // Waits as the recorded call did, or for the host's own time-out.
    void pace(const RecordedCall& call, std::uint32_t timeoutMs) {
        // With keepTiming_ every call sleeps its recorded duration. Without it only a timed-out
        // read sleeps, for example 100 ms for a host read with timeoutMs 100.
        if (keepTiming_) {
            clock_.sleepUs(call.durationUs);
        } else if (call.kind == CallKind::read && call.status == HidStatus::timeout) {
            clock_.sleepMs(timeoutMs);
        }
    }

    void finish() {
        // Repeatable records at the end need not be reached; the first other record left over
        // becomes the difference.
        while (next_ < calls_.size() && Repeatable(calls_[next_]))
            ++next_;
        if (next_ < calls_.size() && difference_.empty())
            differ(LineOf(calls_[next_]) + ": the host stopped where the recording has " +
                   Describe(calls_[next_]));
    }

    const std::string& difference() const { return difference_; }

private:
    void remember(const RecordedCall& call) {
        // A successful read resets the entry to null, so only a failed read that came last on the
        // handle is repeated.
        if (call.kind == CallKind::enumerate) lastEnumeration_ = &call;
        if (call.kind == CallKind::read)
            lastFailedRead_[call.handle] = call.status == HidStatus::failed ? &call : nullptr;
    }

    const RecordedCall* lastPoll(CallKind kind, std::uint32_t handle) {
        if (kind == CallKind::enumerate) {
            // Before any enumeration has been reached, the next one ahead answers the call without
            // advancing next_.
            if (lastEnumeration_ != nullptr) return lastEnumeration_;
            const auto ahead =
                std::find_if(calls_.begin() + static_cast<std::ptrdiff_t>(next_), calls_.end(),
                             [](const RecordedCall& c) { return c.kind == CallKind::enumerate; });
            if (ahead != calls_.end()) return &*ahead;
        }
        if (kind == CallKind::read) {
            const auto found = lastFailedRead_.find(handle);
            if (found != lastFailedRead_.end()) return found->second;
        }
        return nullptr;
    }

    std::size_t lastLine() const { return calls_.empty() ? 1 : calls_.back().line; }

    std::vector<RecordedCall> calls_;
    std::string source_;
    Clock& clock_;
    bool keepTiming_;
    // Index of the first record not yet consumed; records before it are never matched again,
    // except through the remembered pointers.
    std::size_t next_ = 0;
    // Points into calls_, which is never resized after construction, so these pointers stay valid.
    const RecordedCall* lastEnumeration_ = nullptr;
    std::map<std::uint32_t, const RecordedCall*> lastFailedRead_;
    std::string difference_;
};

namespace {

class ReplayDevice final : public HidDevice {
public:
    ReplayDevice(std::shared_ptr<ReplayBackend::Player> player, std::uint32_t handle,
                 std::string path)
        : player_(std::move(player)), handle_(handle), path_(std::move(path)) {}

    ~ReplayDevice() override {
        // Destroying the device stands for the recorded close, so a close the recording lacks
        // becomes the difference.
        player_->take(CallKind::close, handle_, [&] { return "close" + on(); });
    }
    ReplayDevice(const ReplayDevice&) = delete;
    ReplayDevice& operator=(const ReplayDevice&) = delete;

    bool write(std::span<const std::uint8_t> report) override {
        const RecordedCall* call = player_->take(
            CallKind::write, handle_, [&] { return "write" + on() + ": " + Hex(report); });
        // The written bytes must equal the recorded report in both length and content.
        if (call != nullptr &&
            !std::equal(report.begin(), report.end(), call->data.begin(), call->data.end())) {
            player_->differInBytes(*call, report);
            call = nullptr;
        }
        if (call == nullptr) {
            // Any difference takes the replayed board away: the write fails as if the device had
            // left the bus.
            lastError_ = kErrorDeviceNotConnected;
            return false;
        }
        // A write passes 0 as the timeout; it sleeps only when timing is kept.
        player_->pace(*call, 0);
        lastError_ = call->error;
        return call->status == HidStatus::ok;
    }

    HidReadResult read(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs) override {
        const RecordedCall* call =
            player_->take(CallKind::read, handle_, [&] { return "read" + on(); });
        // A recorded report larger than the host's buffer is a difference; a shorter one is copied
        // to the buffer's start.
        if (call != nullptr && call->data.size() > buffer.size()) {
            player_->differ(LineOf(*call) + ": the host reads into " +
                            std::to_string(buffer.size()) + " bytes; the recorded report has " +
                            std::to_string(call->data.size()));
            call = nullptr;
        }
        if (call == nullptr) {
            lastError_ = kErrorDeviceNotConnected;
            return {HidStatus::failed, 0};
        }
        std::copy(call->data.begin(), call->data.end(), buffer.begin());
        player_->pace(*call, timeoutMs);
        lastError_ = call->error;
        // Status and size come from the record, and a timed-out or failed read has no data, so its
        // size is 0.
        return {call->status, call->data.size()};
    }

    std::uint32_t lastError() const override { return lastError_; }

private:
    std::string on() const { return " on handle " + std::to_string(handle_) + " (" + path_ + ")"; }

    std::shared_ptr<ReplayBackend::Player> player_;
    std::uint32_t handle_;
    std::string path_;
    std::uint32_t lastError_ = 0;
};

}  // namespace

ReplayBackend::ReplayBackend(std::vector<RecordedCall> calls, std::string source, Clock& clock,
                             bool keepTiming)
    : player_(std::make_shared<Player>(std::move(calls), std::move(source), clock, keepTiming)) {}

ReplayBackend::~ReplayBackend() = default;

std::vector<HidDeviceInfo> ReplayBackend::enumerate() {
    const RecordedCall* call =
        player_->take(CallKind::enumerate, 0, [] { return std::string("enumerate"); });
    // After a difference the host sees no devices.
    if (call == nullptr) return {};
    player_->pace(*call, 0);
    return call->devices;
}

HidOpenResult ReplayBackend::open(const HidDeviceInfo& info) {
    const RecordedCall* call =
        player_->take(CallKind::open, 0, [&] { return "open of " + info.path; });
    if (call == nullptr) return {nullptr, HidOpenError::failed};
    // take matches an open on kind alone, so the path is compared here.
    if (call->device.path != info.path) {
        player_->differ(LineOf(*call) + ": the host opens " + info.path + "; the recording opens " +
                        call->device.path);
        return {nullptr, HidOpenError::failed};
    }
    player_->pace(*call, 0);
    // A recorded permission denial or failure is replayed as the open's result, with no device.
    if (call->openError != HidOpenError::none) return {nullptr, call->openError};
    // Each device holds a share of player_, so the Player outlives the backend while any device
    // does.
    return {std::make_unique<ReplayDevice>(player_, call->handle, info.path), HidOpenError::none};
}

void ReplayBackend::finish() {
    player_->finish();
}

const std::string& ReplayBackend::difference() const {
    return player_->difference();
}

}  // namespace quorvix::sim
