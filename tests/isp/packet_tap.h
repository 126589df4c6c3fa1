// Test doubles for the boot loader's conversation: a backend that records every report
// written to the devices it opens, and a device that answers from a script.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "diag/diag.h"
#include "isp/isp_packet.h"
#include "tests/support/rig.h"
#include "usb/hid.h"

namespace quorvix::testing {

using Report = std::array<std::uint8_t, IspPacket::kReportBytes>;

inline Report ToReport(std::span<const std::uint8_t> bytes) {
    Report report{};
    for (std::size_t i = 0; i < bytes.size() && i < report.size(); ++i)
        report[i] = bytes[i];
    return report;
}

// Wraps another backend; every report written through a device it opened is kept. From
// the write numbered failWritesFrom on (counting from 1), writes fail without reaching
// the device.
class PacketTap final : public HidBackend {
public:
    explicit PacketTap(HidBackend& inner) : inner_(inner) {}

    std::vector<HidDeviceInfo> enumerate() override { return inner_.enumerate(); }
    HidOpenResult open(const HidDeviceInfo& info) override {
        HidOpenResult opened = inner_.open(info);
        if (opened.device)
            opened.device = std::make_unique<Device>(std::move(opened.device), *this);
        return opened;
    }

    std::vector<Report> written;
    std::size_t attempts = 0;
    std::size_t failWritesFrom = SIZE_MAX;

private:
    class Device final : public HidDevice {
    public:
        Device(std::unique_ptr<HidDevice> inner, PacketTap& tap)
            : inner_(std::move(inner)), tap_(tap) {}
        bool write(std::span<const std::uint8_t> report) override {
            if (++tap_.attempts >= tap_.failWritesFrom) return false;
            tap_.written.push_back(ToReport(report));
            return inner_->write(report);
        }
        HidReadResult read(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs) override {
            return inner_->read(buffer, timeoutMs);
        }
        std::uint32_t lastError() const override { return inner_->lastError(); }

    private:
        std::unique_ptr<HidDevice> inner_;
        PacketTap& tap_;
    };

    HidBackend& inner_;
};

// Answers reads from a script, one entry per read; once the script is empty every read
// gives whenIdle. Reads and the time-outs asked for are kept. The script's replies come
// in answer to packets: a read that does not wait finds none queued.
class ScriptedDevice final : public HidDevice {
public:
    struct Answer {
        HidStatus status = HidStatus::ok;
        Report reply{};
    };

    static Answer Reply(std::uint32_t packNo, std::uint16_t checksum = 0) {
        Answer answer;
        PutLe16(&answer.reply[IspReply::kChecksum], checksum);
        PutLe32(&answer.reply[IspReply::kPackNo], packNo);
        return answer;
    }
    static Answer Failed() { return {HidStatus::failed, {}}; }

    bool write(std::span<const std::uint8_t> report) override {
        written.push_back(ToReport(report));
        return true;
    }
    HidReadResult read(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs) override {
        if (timeoutMs == 0) return {HidStatus::timeout, 0};
        ++reads;
        timeouts.push_back(timeoutMs);
        if (script.empty()) {
            if (whenIdle == HidStatus::timeout && onTimeout) onTimeout(timeoutMs);
            return {whenIdle, 0};
        }
        const Answer answer = script.front();
        script.pop_front();
        if (answer.status != HidStatus::ok) return {answer.status, 0};
        for (std::size_t i = 0; i < answer.reply.size() && i < buffer.size(); ++i) {
            buffer[i] = answer.reply[i];
        }
        return {HidStatus::ok, answer.reply.size()};
    }
    std::uint32_t lastError() const override { return 0; }

    std::deque<Answer> script;
    std::vector<Report> written;
    std::vector<std::uint32_t> timeouts;
    int reads = 0;
    HidStatus whenIdle = HidStatus::timeout;
    // Called when a read times out, with the time-out it was given: a test lets its clock
    // run there, as a real read would.
    std::function<void(std::uint32_t)> onTimeout;
};

// A rig whose context talks to the simulated board through a PacketTap.
struct TappedRig {
    explicit TappedRig(sim::BoardConfig config) : rig(std::move(config)), tap(*rig.hid) {
        rig.ctx = std::make_unique<Context>(rig.host, rig.clock, tap);
        OpenLog(*rig.ctx, (rig.dir() / kLogFileName).string());
    }
    explicit TappedRig(const std::string& board = "ldrom")
        : TappedRig(*sim::BoardConfigFor(board)) {}

    Context& ctx() { return *rig.ctx; }

    Rig rig;
    PacketTap tap;
};

// A board of the given kind with the faults switched on.
inline sim::BoardConfig BoardWithFaults(const std::string& board,
                                        std::initializer_list<const char*> faults) {
    sim::BoardConfig config = *sim::BoardConfigFor(board);
    for (const char* fault : faults) {
        std::string error;
        if (!config.faults.add(fault, error)) throw std::invalid_argument(error);
    }
    return config;
}

}  // namespace quorvix::testing
