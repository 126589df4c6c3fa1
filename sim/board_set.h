// Several simulated boards on one bus, each plugged into a port of its own ("sim-1",
// "sim-2", ...) that it keeps across its arrivals, as a board on a hub port does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "sim/board_model.h"
#include "sim/sim_hid_backend.h"
#include "usb/hid.h"

namespace quorvix::sim {

inline constexpr std::size_t kMaxBoards = 16;

// "ldrom", "ldrom*4" or "ldrom,ldrom,app": one board per name, each name one of
// kBoardNames. Nullopt with a reason when a name or the count is wrong.
std::optional<std::vector<BoardConfig>> ParseBoardList(std::string_view text, std::string& error);

// "NAME[@K]" switches a fault on for every board, "N:NAME[@K]" for board N (from 1).
bool AddBoardFault(std::vector<BoardConfig>& boards, std::string_view entry, std::string& error);

class BoardSet {
public:
    BoardSet(std::vector<BoardConfig> configs, Clock& clock, std::uint32_t frameUs);

    std::size_t size() const { return slots_.size(); }
    BoardModel& board(std::size_t i) { return *slots_[i].board; }
    const std::string& port(std::size_t i) const { return slots_[i].port; }
    std::optional<std::size_t> find(std::string_view port) const;
    // The bus with this board alone on it.
    HidBackend& backend(std::size_t i) { return *slots_[i].backend; }
    // The bus with every board.
    HidBackend& bus() { return bus_; }

private:
    struct Slot {
        std::string port;
        std::unique_ptr<BoardModel> board;
        std::unique_ptr<SimHidBackend> backend;
    };

    class Bus final : public HidBackend {
    public:
        explicit Bus(BoardSet& set) : set_(set) {}
        std::vector<HidDeviceInfo> enumerate() override;
        HidOpenResult open(const HidDeviceInfo& info) override;

    private:
        BoardSet& set_;
    };

    std::vector<Slot> slots_;
    Bus bus_{*this};
};

}  // namespace quorvix::sim
