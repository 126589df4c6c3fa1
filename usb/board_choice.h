// The boards that are attached, each named by an id that survives its re-enumeration,
// and the choice of one of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "usb/hid.h"

namespace quorvix {

// A board's id: its port where the system tells it, else the interface's path.
std::string BoardIdOf(const HidDeviceInfo& info);

// The id as a part of a file name: characters other than letters, digits, '.' and '-'
// are written "_XX", so that no two ids share a name.
std::string FileNameOfId(std::string_view boardId);

// Whether the interface belongs to the board that the context's operations work on.
bool OnChosenBoard(const Context& ctx, const HidDeviceInfo& info);

struct AttachedBoard {
    std::string id;
    std::vector<HidDeviceInfo> interfaces;  // those that are identities of the board
};

// The board interfaces among the listed ones, grouped by board, in the order in which
// each board first appears.
std::vector<AttachedBoard> AttachedBoards(const std::vector<HidDeviceInfo>& listed);

// The id of the board that the user's text names: a board's id, or the serial number
// of one of its interfaces. Text that names none is taken as an id, for a board that is
// yet to arrive.
std::string ResolveBoardId(const std::vector<AttachedBoard>& boards, std::string_view text);

}  // namespace quorvix
