/*
 * Turns the board-list and fault options into BoardConfig values, then builds one BoardModel and
 * one SimHidBackend per config. Each slot gets the port "sim-N" from its position. AddBoardFault
 * works on the list ParseBoardList returns, so it runs after it. The nested Bus puts every slot on
 * one bus: enumerate joins each backend's listing in slot order, and open sends a device to the
 * backend whose slot port matches the device's port.
 */
#include "sim/board_set.h"

#include <charconv>

namespace quorvix::sim {

namespace {

// Accepts only text made entirely of decimal digits that fits a size_t. Empty text, a sign,
// trailing characters or overflow give nullopt, e.g. "4" gives 4 and "4x" gives nullopt.
std::optional<std::size_t> Number(std::string_view text) {
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// One entry of the list: "NAME" or "NAME*COUNT".
bool AddBoards(std::vector<BoardConfig>& boards, std::string_view entry, std::string& error) {
    const auto star = entry.find('*');
    const std::string_view name = entry.substr(0, star);
    // With no star the count is 1. "NAME*" leaves an empty count text, which Number rejects, and
    // "NAME*0" parses to 0, which is refused below.
    const auto count = star == std::string_view::npos ? 1 : Number(entry.substr(star + 1));
    const auto config = BoardConfigFor(name);
    if (!config) {
        error = "unknown simulated board: " + std::string(name);
        return false;
    }
    // The bound is a subtraction so that no sum can overflow. It cannot underflow, because every
    // earlier insert passed this check and so boards.size() stays at most kMaxBoards. Example:
    // with 10 boards already listed, "NAME*7" fails because 7 > 16 - 10 = 6.
    if (!count || *count == 0 || *count > kMaxBoards - boards.size()) {
        error = "the simulated boards number 1 to " + std::to_string(kMaxBoards);
        return false;
    }
    boards.insert(boards.end(), *count, *config);
    return true;
}

}  // namespace

std::optional<std::vector<BoardConfig>> ParseBoardList(std::string_view text, std::string& error) {
    std::vector<BoardConfig> boards;
    for (;;) {
        const auto comma = text.find(',');
        // Each comma-separated entry, the last one included, goes to AddBoards in order. The first
        // failure returns nullopt with error set.
        if (!AddBoards(boards, text.substr(0, comma), error)) return std::nullopt;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // Serials are given only once the whole list is known, numbered from 1 by position, and they
    // replace any serial the configs carried. "NAME*2,OTHER" gives QPU-SIM-1 to QPU-SIM-3.
    for (std::size_t i = 0; i < boards.size(); ++i) {
        boards[i].serial = "QPU-SIM-" + std::to_string(i + 1);
    }
    return boards;
}

bool AddBoardFault(std::vector<BoardConfig>& boards, std::string_view entry, std::string& error) {
    const auto colon = entry.find(':');
    if (colon == std::string_view::npos) {
        // With no board number the fault goes to every board. The first board that rejects it
        // stops the loop, and the boards before it keep the fault.
        for (BoardConfig& board : boards) {
            if (!board.faults.add(entry, error)) return false;
        }
        return true;
    }
    const auto number = Number(entry.substr(0, colon));
    // N counts from 1, so "0:NAME" and any N past the last board are refused.
    if (!number || *number == 0 || *number > boards.size()) {
        error = "no simulated board " + std::string(entry.substr(0, colon)) + " in \"" +
                std::string(entry) + "\"";
        return false;
    }
    return boards[*number - 1].faults.add(entry.substr(colon + 1), error);
}

// Models and backends sit behind unique_ptr, so the model address handed to each backend stays
// valid as slots_ grows and moves. The port is named before push_back, so slots_.size() + 1 is
// this slot's own number.
BoardSet::BoardSet(std::vector<BoardConfig> configs, Clock& clock, std::uint32_t frameUs) {
    slots_.reserve(configs.size());
    for (BoardConfig& config : configs) {
        Slot slot;
        slot.port = "sim-" + std::to_string(slots_.size() + 1);
        slot.board = std::make_unique<BoardModel>(std::move(config), clock);
        slot.backend = std::make_unique<SimHidBackend>(slot.board.get(), clock, frameUs, slot.port);
        slots_.push_back(std::move(slot));
    }
}

std::optional<std::size_t> BoardSet::find(std::string_view port) const {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].port == port) return i;
    }
    return std::nullopt;
}

// Asks each slot's backend in turn, so devices are listed in slot order.
std::vector<HidDeviceInfo> BoardSet::Bus::enumerate() {
    std::vector<HidDeviceInfo> listed;
    for (Slot& slot : set_.slots_) {
        auto board = slot.backend->enumerate();
        listed.insert(listed.end(), board.begin(), board.end());
    }
    return listed;
}

HidOpenResult BoardSet::Bus::open(const HidDeviceInfo& info) {
    const auto at = set_.find(info.port);
    // A device whose port matches no slot fails here without any backend being asked.
    if (!at) return {nullptr, HidOpenError::failed};
    return set_.slots_[*at].backend->open(info);
}

}  // namespace quorvix::sim
