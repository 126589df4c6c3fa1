/*
 * Wraps an HidBackend so every enumerate, open, write, read and close is reported to the sinks as
 * an HidCall. Each call is timed in microseconds from the tap's creation. Each successful open
 * returns a TappedDevice sharing the tap's Observers, so devices report through the same sinks and
 * handle counter. Every call follows the same order: stamp the start, run the inner call, then
 * tell fills in the duration and passes the record to each sink in turn. Views in the record stay
 * valid only during that telling.
 */
#include "usb/hid_tap.h"

#include <algorithm>
#include <string>
#include <utility>

#include "usb/board_choice.h"

namespace quorvix {

// Shared through shared_ptr by the tap and every device it opened, so it lives as long as the last
// of them. The clock is held by reference and must outlive them all.
struct HidTap::Observers {
    Clock& clock;
    std::uint64_t startUs;
    std::vector<HidCallSink*> sinks;
    std::uint32_t lastHandle = 0;

    std::uint64_t now() const { return clock.nowUs() - startUs; }
    void tell(HidCall& call) {
        // The duration covers the inner call but not the sinks' recording.
        call.durationUs = now() - call.atUs;
        for (HidCallSink* sink : sinks)
            sink->record(call);
    }
};

namespace {

class TappedDevice final : public HidDevice {
public:
    TappedDevice(std::unique_ptr<HidDevice> inner, std::shared_ptr<HidTap::Observers> observers,
                 std::string board, std::uint32_t handle)
        : inner_(std::move(inner)),
          observers_(std::move(observers)),
          board_(std::move(board)),
          handle_(handle) {}

    ~TappedDevice() override {
        // The call is stamped before the inner device is released, so the duration includes the
        // close. board_ is still alive while the sinks read call.board.
        HidCall call = begin(HidCallKind::close);
        inner_.reset();
        observers_->tell(call);
    }
    TappedDevice(const TappedDevice&) = delete;
    TappedDevice& operator=(const TappedDevice&) = delete;

    bool write(std::span<const std::uint8_t> report) override {
        HidCall call = begin(HidCallKind::write);
        const bool ok = inner_->write(report);
        // This view of the caller's report is valid only until tell returns.
        call.data = report;
        call.status = ok ? HidStatus::ok : HidStatus::failed;
        if (!ok) call.error = inner_->lastError();
        observers_->tell(call);
        return ok;
    }

    HidReadResult read(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs) override {
        HidCall call = begin(HidCallKind::read);
        const HidReadResult result = inner_->read(buffer, timeoutMs);
        call.timeoutMs = timeoutMs;
        call.status = result.status;
        if (result.status == HidStatus::ok)
            call.data = buffer.first(std::min(result.bytes, buffer.size()));
        // A timeout leaves the error at 0, and only a failure asks the inner device for its code.
        if (result.status == HidStatus::failed) call.error = inner_->lastError();
        observers_->tell(call);
        return result;
    }

    std::uint32_t lastError() const override { return inner_->lastError(); }

private:
    HidCall begin(HidCallKind kind) const {
        HidCall call;
        call.kind = kind;
        call.atUs = observers_->now();
        call.board = board_;
        call.handle = handle_;
        return call;
    }

    std::unique_ptr<HidDevice> inner_;
    std::shared_ptr<HidTap::Observers> observers_;
    std::string board_;
    std::uint32_t handle_;
};

}  // namespace

HidTap::HidTap(HidBackend& inner, Clock& clock, std::vector<HidCallSink*> sinks)
    : inner_(inner),
      observers_(std::make_shared<Observers>(Observers{clock, clock.nowUs(), std::move(sinks)})) {}

HidTap::~HidTap() = default;

std::vector<HidDeviceInfo> HidTap::enumerate() {
    HidCall call;
    // kind keeps its default, enumerate.
    call.atUs = observers_->now();
    std::vector<HidDeviceInfo> listed = inner_.enumerate();
    // The span views listed, which outlives tell because it is returned afterwards.
    call.devices = listed;
    observers_->tell(call);
    return listed;
}

HidOpenResult HidTap::open(const HidDeviceInfo& info) {
    HidCall call;
    call.kind = HidCallKind::open;
    call.atUs = observers_->now();
    // A local string keeps call.board valid through tell, and TappedDevice receives its own copy.
    const std::string board = BoardIdOf(info);
    call.board = board;
    call.device = &info;
    HidOpenResult result = inner_.open(info);
    call.openError = result.device ? HidOpenError::none : result.error;
    if (result.device) {
        // Handles count from 1 in order of successful opens across this tap, so two opens get 1
        // and 2. A failed open takes no number.
        call.handle = ++observers_->lastHandle;
        result.device = std::make_unique<TappedDevice>(std::move(result.device), observers_, board,
                                                       call.handle);
    }
    // The open is told after wrapping, so its record carries the new handle.
    observers_->tell(call);
    return result;
}

}  // namespace quorvix
