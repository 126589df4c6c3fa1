#include "sim/app_interface.h"

#include "sim/board_model.h"

namespace quorvix::sim {

namespace {
constexpr std::size_t kInputReportSize = 64;
constexpr std::uint8_t kInputReportId = 0x01;
}  // namespace

void AppInterfaceModel::reset(Identity /*identity*/) { status_ = 0xC0; }

void AppInterfaceModel::onOutput(Identity /*identity*/, std::span<const std::uint8_t> /*report*/) {
    static_cast<void>(board_);
}

std::optional<std::vector<std::uint8_t>> AppInterfaceModel::nextInput(Identity identity) {
    if (identity != Identity::application) return std::nullopt;
    std::vector<std::uint8_t> report(kInputReportSize, 0);
    report[0] = kInputReportId;
    report[4] = status_;
    return report;
}

}  // namespace quorvix::sim
