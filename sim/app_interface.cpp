#include "sim/app_interface.h"

#include <algorithm>
#include <numeric>

#include "sim/board_model.h"

namespace quorvix::sim {

namespace {

constexpr std::size_t kInputReportSize = 64;
constexpr std::uint8_t kInputReportId = 0x01;
constexpr std::uint8_t kCommandReportId = 0x05;
constexpr std::size_t kFrameSize = 32;
constexpr std::size_t kStatusByte = 4;
constexpr std::size_t kDataLinePayload = 18;

enum : std::uint8_t { kProductCode = 0x01, kDataLine = 0x02, kStart = 0x03, kQuit = 0x04 };
enum : std::uint8_t { kSideA = 0x41, kSideB = 0x42, kQuitX1 = 0x30 };

// The frame's own sum, counted here rather than by the host's code, so that a fault in
// the host's frames shows as a command the board ignores.
bool WellFormed(std::span<const std::uint8_t> frame) {
    if (frame.size() < kFrameSize || frame[0] != kCommandReportId) return false;
    const std::size_t n = frame[2];
    if (5 + n > kFrameSize) return false;
    const unsigned sum = std::accumulate(frame.begin(), frame.begin() + 3 + n, 0u);
    return frame[3 + n] == (sum & 0xFF) && frame[4 + n] == ((sum >> 8) & 0xFF);
}

}  // namespace

void AppInterfaceModel::reset(Identity identity) {
    if (identity != Identity::application) return;
    pending_.clear();
    startImage();
}

void AppInterfaceModel::startImage() {
    status_ = kReady;
    std::fill(linesTaken_.begin(), linesTaken_.end(), false);
    linesMissing_ = linesTaken_.size();
    lastAddress_.reset();
}

void AppInterfaceModel::onOutput(Identity identity, std::span<const std::uint8_t> report) {
    received_.push_back({identity, {report.begin(), report.end()}});
    if (!WellFormed(report)) return;
    const std::uint8_t command = report[1];
    if (command == kQuit) return onQuit(identity, report[3]);
    if (identity != Identity::application) return;
    if (command == kDataLine && report[2] == kDataLinePayload) onDataLine(report);
    if (command == kStart) onStart(report[3]);
}

void AppInterfaceModel::onDataLine(std::span<const std::uint8_t> frame) {
    if (status_ == kBurnt) startImage();  // a new transfer after a burn
    const auto address = static_cast<std::uint16_t>(frame[3] | (frame[4] << 8));
    if (address != lastAddress_) ++records_;
    lastAddress_ = address;

    const auto data = frame.subspan(5, kBLineBytes);
    auto& flash = board_.bflash;
    if (flash.size() < address + kBLineBytes) flash.resize(address + kBLineBytes, 0xFF);
    std::copy(data.begin(), data.end(), flash.begin() + address);
    const std::size_t line = address / kBLineBytes;
    if (address % kBLineBytes == 0 && line < linesTaken_.size() && !linesTaken_[line]) {
        linesTaken_[line] = true;
        --linesMissing_;
    }

    const FaultSet& faults = board_.config().faults;
    pending_.clear();  // the board answers the latest line only
    for (std::uint64_t i = 0; i < faults.arg("lost-status").value_or(0); ++i) {
        pending_.push_back(statusReport());
    }
    std::vector<std::uint8_t> echo(kInputReportSize, 0);
    std::copy(frame.begin(), frame.begin() + kFrameSize, echo.begin());
    echo[0] = kInputReportId;
    if (faults.arg("bad-echo") == records_ && !badEchoGiven_) {
        echo[5] ^= 0xFF;  // the first data byte, once: the host's rewrite gets it right
        badEchoGiven_ = true;
    }
    pending_.push_back(std::move(echo));

    if (linesMissing_ == 0 && status_ == kReady && !faults.has("no-c4")) status_ = kImageTaken;
}

void AppInterfaceModel::onStart(std::uint8_t selector) {
    if (selector == kSideA) {
        const BoardConfig& config = board_.config();
        board_.leaveBus(Identity::application);
        board_.leaveBus(Identity::x1);
        const auto delay = config.faults.arg("ldrom-delay").value_or(config.ldromDelayMs);
        board_.arriveAfter(Identity::ldrom, static_cast<std::uint32_t>(delay));
    } else if (selector == kSideB && status_ == kImageTaken) {
        status_ = board_.config().faults.has("no-d0") ? kReady : kBurnt;
    }
}

void AppInterfaceModel::onQuit(Identity identity, std::uint8_t selector) {
    if (identity == Identity::x1 && selector == kQuitX1) {
        board_.leaveBus(Identity::x1);
        board_.leaveBus(Identity::application);
        board_.arriveAfter(Identity::application, board_.config().appDelayMs);
    } else if (identity == Identity::application && selector == kSideB) {
        startImage();
    }
}

std::vector<std::uint8_t> AppInterfaceModel::statusReport() const {
    std::vector<std::uint8_t> report(kInputReportSize, 0);
    report[0] = kInputReportId;
    report[kStatusByte] = status_;
    const bool awaited = status_ == kImageTaken || status_ == kBurnt;
    if (awaited && board_.config().faults.has("refuse")) {
        report[1] = 0x01;
        report[2] = 0x03;
    }
    return report;
}

std::optional<std::vector<std::uint8_t>> AppInterfaceModel::nextInput(Identity identity) {
    if (identity != Identity::application) return std::nullopt;
    if (pending_.empty()) return statusReport();
    std::vector<std::uint8_t> report = std::move(pending_.front());
    pending_.pop_front();
    return report;
}

}  // namespace quorvix::sim
