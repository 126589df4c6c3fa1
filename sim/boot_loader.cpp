#include "sim/boot_loader.h"

#include "sim/board_model.h"

namespace quorvix::sim {

void BootLoaderModel::reset() { replies_.clear(); }

void BootLoaderModel::onOutput(std::span<const std::uint8_t> /*report*/) {
    static_cast<void>(board_);
}

std::optional<std::vector<std::uint8_t>> BootLoaderModel::nextInput() {
    if (replies_.empty()) return std::nullopt;
    std::vector<std::uint8_t> reply = std::move(replies_.front());
    replies_.pop_front();
    return reply;
}

}  // namespace quorvix::sim
