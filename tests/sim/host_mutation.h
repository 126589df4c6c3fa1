// A host with one fault put in: a backend wrapped around the simulated board's that
// changes one written report on its way out, or makes up the reply to one packet so that
// the host goes on without having read the board's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "diag/diag.h"
#include "tests/support/rig.h"
#include "usb/hid.h"

namespace quorvix::testing {

class HostMutation final : public HidBackend {
public:
    using Bytes = std::vector<std::uint8_t>;

    explicit HostMutation(HidBackend& inner) : inner_(inner) {}

    // The write to change, counting from 1 (0: none), and the change.
    std::size_t atWrite = 0;
    std::function<void(Bytes&)> change;
    // The next read after that write answers from here, with the number and sum that the
    // board would have replied, and the board's own reply stays unread.
    bool madeUpReply = false;

    std::vector<HidDeviceInfo> enumerate() override { return inner_.enumerate(); }
    HidOpenResult open(const HidDeviceInfo& info) override {
        HidOpenResult opened = inner_.open(info);
        if (opened.device)
            opened.device = std::make_unique<Device>(std::move(opened.device), *this);
        return opened;
    }

private:
    class Device final : public HidDevice {
    public:
        Device(std::unique_ptr<HidDevice> inner, HostMutation& host)
            : inner_(std::move(inner)), host_(host) {}
        bool write(std::span<const std::uint8_t> report) override {
            Bytes out(report.begin(), report.end());
            const bool mutated = ++host_.writes_ == host_.atWrite;
            if (mutated && host_.change) host_.change(out);
            pendingReply_ = mutated && host_.madeUpReply;
            last_ = out;
            return inner_->write(out);
        }
        HidReadResult read(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs) override {
            if (!pendingReply_ || timeoutMs == 0) return inner_->read(buffer, timeoutMs);
            pendingReply_ = false;
            std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
            unsigned sum = 0;
            for (std::size_t i = 1; i < last_.size(); ++i)
                sum += last_[i];
            const unsigned number = last_[5] | (last_[6] << 8);
            buffer[1] = static_cast<std::uint8_t>(sum);
            buffer[2] = static_cast<std::uint8_t>(sum >> 8);
            buffer[5] = static_cast<std::uint8_t>(number + 1);
            buffer[6] = static_cast<std::uint8_t>((number + 1) >> 8);
            return {HidStatus::ok, last_.size()};
        }
        std::uint32_t lastError() const override { return inner_->lastError(); }

    private:
        std::unique_ptr<HidDevice> inner_;
        HostMutation& host_;
        Bytes last_;
        bool pendingReply_ = false;
    };

    HidBackend& inner_;
    std::size_t writes_ = 0;
};

// A rig whose context talks to the simulated board through a HostMutation.
struct MutatedRig {
    explicit MutatedRig(const std::string& board) : rig(board), host(*rig.hid) {
        rig.ctx = std::make_unique<Context>(rig.host, rig.clock, host);
        OpenLog(*rig.ctx, (rig.dir() / kLogFileName).string());
    }
    Context& ctx() { return *rig.ctx; }

    Rig rig;
    HostMutation host;
};

}  // namespace quorvix::testing
