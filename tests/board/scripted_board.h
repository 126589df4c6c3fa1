// A board interface whose reports each test decides, for the sequences that the
// simulated board does not make (an echo that is always wrong, 0xD0 on exactly the
// 301st report, a failing write or read).
#pragma once

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "core/context.h"
#include "diag/diag.h"
#include "tests/support/recording_host.h"
#include "tests/support/virtual_clock.h"
#include "usb/hid.h"
#include "usb/product_table.h"

namespace quorvix::testing {

using Report = std::vector<std::uint8_t>;

inline Report StatusReportOf(std::uint8_t status) {
    Report report(64, 0);
    report[0] = 0x01;
    report[4] = status;
    return report;
}

class ScriptedBoard final : public HidBackend {
public:
    struct Read {
        HidStatus status = HidStatus::timeout;
        Report report;
    };

    VidPid ids = VIDPID_P3P4;
    bool present = true;
    bool writesFail = false;
    std::uint32_t errorCode = 0x1F;
    std::vector<Report> writes;
    std::deque<Report> queued;
    int reads = 0;
    // Runs after each write; may queue the reports that answer it.
    std::function<void(ScriptedBoard&, const Report&)> onWrite;
    // What a read gives while nothing is queued.
    std::function<Read(ScriptedBoard&)> idle = [](ScriptedBoard&) { return Read{}; };

    std::vector<HidDeviceInfo> enumerate() override {
        if (!present) return {};
        return {{"scripted", ids.vendorId, ids.productId}};
    }
    HidOpenResult open(const HidDeviceInfo& /*info*/) override {
        return {std::make_unique<Device>(*this), HidOpenError::none};
    }

private:
    class Device final : public HidDevice {
    public:
        explicit Device(ScriptedBoard& board) : board_(board) {}
        bool write(std::span<const std::uint8_t> report) override {
            if (board_.writesFail) return false;
            board_.writes.emplace_back(report.begin(), report.end());
            if (board_.onWrite) board_.onWrite(board_, board_.writes.back());
            return true;
        }
        HidReadResult read(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs) override {
            // The script's reports answer commands: none is queued for a read that does
            // not wait.
            if (timeoutMs == 0) return {HidStatus::timeout, 0};
            ++board_.reads;
            Read next{HidStatus::ok, {}};
            if (board_.queued.empty()) {
                next = board_.idle(board_);
            } else {
                next.report = std::move(board_.queued.front());
                board_.queued.pop_front();
            }
            if (next.status != HidStatus::ok) return {next.status, 0};
            const std::size_t n = std::min(buffer.size(), next.report.size());
            std::copy_n(next.report.begin(), n, buffer.begin());
            return {HidStatus::ok, n};
        }
        std::uint32_t lastError() const override { return board_.errorCode; }

    private:
        ScriptedBoard& board_;
    };
};

// A context on the scripted board, with its log in a file of its own.
struct ScriptedRig {
    ScriptedRig() {
        static int counter = 0;
        logPath = std::filesystem::temp_directory_path() /
                  ("quorvix-scripted-" + std::to_string(std::random_device{}()) + "-" +
                   std::to_string(counter++) + ".htm");
        OpenLog(ctx, logPath.string());
    }
    ~ScriptedRig() {
        ctx.logFile.close();
        std::error_code ignored;
        std::filesystem::remove(logPath, ignored);
    }
    // Closes the log, so that its last text is in the file too.
    std::string logText() {
        ctx.logFile.close();
        // Text mode, as the log is written: "\n" stands for the platform's line end.
        std::ifstream file(logPath);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    VirtualClock clock;
    RecordingHost host;
    ScriptedBoard board;
    Context ctx{host, clock, board};
    std::filesystem::path logPath;
};

}  // namespace quorvix::testing
