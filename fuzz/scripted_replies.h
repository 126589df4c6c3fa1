// A board whose every identity is present and whose reads follow a script taken from the
// fuzzer's bytes: reports of any length and content, time-outs and failed reads. What a
// read leaves of the caller's buffer beyond the report is filled with a chosen byte, so
// that a run can show whether anything beyond a report changed what the host did.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/platform.h"
#include "fuzz/fuzz_context.h"
#include "usb/hid.h"
#include "usb/product_table.h"

namespace quorvix::fuzz {

// One read as the script gives it, and what the host got.
struct ScriptedRead {
    HidStatus status = HidStatus::timeout;
    std::vector<std::uint8_t> report;
};

class ScriptedReplies final : public HidBackend {
public:
    // A script longer than this many reads is a wait without a bound.
    static constexpr std::size_t kReadLimit = 200'000;

    ScriptedReplies(std::span<const std::uint8_t> script, std::uint8_t filler, Clock& clock)
        : script_(script), filler_(filler), clock_(clock) {}

    std::vector<HidDeviceInfo> enumerate() override {
        return {{"ldrom", VIDPID_LDROM.vendorId, VIDPID_LDROM.productId},
                {"p3p4", VIDPID_P3P4.vendorId, VIDPID_P3P4.productId},
                {"x1", X1_UPGB_VIDPID.vendorId, X1_UPGB_VIDPID.productId}};
    }
    HidOpenResult open(const HidDeviceInfo& /*info*/) override {
        return {std::make_unique<Device>(*this), HidOpenError::none};
    }

    // The last read the host made, as delivered.
    const ScriptedRead& lastRead() const { return last_; }
    std::size_t reads() const { return reads_; }
    const std::vector<std::vector<std::uint8_t>>& writes() const { return writes_; }

private:
    // Each entry: a head byte whose low two bits say ok (0, 1), time-out (2) or failed (3);
    // an ok entry goes on with the report's length and its bytes. An exhausted script
    // times out.
    ScriptedRead next() {
        ScriptedRead read;
        if (at_ >= script_.size()) return read;
        const unsigned kind = script_[at_++] & 3U;
        if (kind == 2) return read;
        if (kind == 3) {
            read.status = HidStatus::failed;
            return read;
        }
        read.status = HidStatus::ok;
        const std::size_t length = at_ < script_.size() ? script_[at_++] : 0;
        const std::size_t n = std::min(length, script_.size() - at_);
        read.report.assign(script_.begin() + static_cast<std::ptrdiff_t>(at_),
                           script_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        return read;
    }

    HidReadResult read(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs) {
        FUZZ_CHECK(++reads_ <= kReadLimit);
        last_ = next();
        switch (last_.status) {
            case HidStatus::timeout:
                clock_.sleepMs(timeoutMs);
                return {HidStatus::timeout, 0};
            case HidStatus::failed:
                clock_.sleepMs(1);
                return {HidStatus::failed, 0};
            case HidStatus::ok:
                break;
        }
        clock_.sleepMs(1);
        // A device never hands back more than the buffer holds.
        last_.report.resize(std::min(last_.report.size(), buffer.size()));
        const auto rest = std::copy(last_.report.begin(), last_.report.end(), buffer.begin());
        std::fill(rest, buffer.end(), filler_);
        return {HidStatus::ok, last_.report.size()};
    }

    class Device final : public HidDevice {
    public:
        explicit Device(ScriptedReplies& board) : board_(board) {}
        bool write(std::span<const std::uint8_t> report) override {
            board_.writes_.emplace_back(report.begin(), report.end());
            return true;
        }
        HidReadResult read(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs) override {
            return board_.read(buffer, timeoutMs);
        }
        std::uint32_t lastError() const override { return 0x1F; }

    private:
        ScriptedReplies& board_;
    };

    std::span<const std::uint8_t> script_;
    std::size_t at_ = 0;
    std::uint8_t filler_;
    Clock& clock_;
    std::size_t reads_ = 0;
    ScriptedRead last_;
    std::vector<std::vector<std::uint8_t>> writes_;
};

}  // namespace quorvix::fuzz
