/*
 * Names attached boards and picks one of them. BoardIdOf gives each interface its board id, and
 * AttachedBoards groups the known board interfaces under those ids. ResolveBoardId turns user text
 * into an id, and OnChosenBoard filters interfaces by the context's id. FileNameOfId turns an id
 * into text usable in a file name.
 */
#include "usb/board_choice.h"

#include <algorithm>
#include <cstdio>

#include "usb/open_device.h"
#include "usb/product_table.h"

namespace quorvix {

std::string BoardIdOf(const HidDeviceInfo& info) {
    // The port is preferred because it stays the same when the board re-enumerates, while the path
    // does not.
    return info.port.empty() ? info.path : info.port;
}

std::string FileNameOfId(std::string_view boardId) {
    std::string name;
    for (const char c : boardId) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (plain) {
            name += c;
            continue;
        }
        char escaped[4];
        // For example, '/' becomes "_2F". '_' is escaped too, as "_5F", so an escaped name can't
        // collide with a plain one. The buffer holds three characters plus the terminator.
        std::snprintf(escaped, sizeof escaped, "_%02X", static_cast<unsigned char>(c));
        name += escaped;
    }
    return name;
}

bool OnChosenBoard(const Context& ctx, const HidDeviceInfo& info) {
    // An empty id means no board was chosen, so every interface counts.
    return ctx.boardId.empty() || BoardIdOf(info) == ctx.boardId;
}

std::vector<AttachedBoard> AttachedBoards(const std::vector<HidDeviceInfo>& listed) {
    std::vector<AttachedBoard> boards;
    for (const HidDeviceInfo& info : UniqueInterfaces(listed)) {
        // Interfaces that BoardIdentityName gives no name for are skipped.
        if (!BoardIdentityName({info.vendorId, info.productId})) continue;
        const std::string id = BoardIdOf(info);
        auto board = std::find_if(boards.begin(), boards.end(),
                                  [&](const AttachedBoard& b) { return b.id == id; });
        // New boards are appended, keeping the order in which each first appears.
        if (board == boards.end()) board = boards.insert(boards.end(), {id, {}});
        board->interfaces.push_back(info);
    }
    return boards;
}

std::string ResolveBoardId(const std::vector<AttachedBoard>& boards, std::string_view text) {
    for (const AttachedBoard& board : boards) {
        // Exact id matches are checked before serials, so a serial that equals another board's id
        // can't take precedence.
        if (board.id == text) return board.id;
    }
    for (const AttachedBoard& board : boards) {
        for (const HidDeviceInfo& info : board.interfaces) {
            if (!info.serial.empty() && info.serial == text) return board.id;
        }
    }
    return std::string(text);
}

}  // namespace quorvix
