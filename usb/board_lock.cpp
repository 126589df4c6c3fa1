/*
 * Builds a board's lock file name; port 1-3.1 gives "board-1-3.1.lock".
 */
#include "usb/board_lock.h"

#include "usb/board_choice.h"

namespace quorvix {

std::string LockFileName(std::string_view boardId) {
    return "board-" + FileNameOfId(boardId) + ".lock";
}

}  // namespace quorvix
