/*
 * Picks the board a command works on and guards writing commands with a lock per board.
 * SelectBoard checks the options first: --all is accepted only for the updating commands and
 * leaves board choice to the caller. A read-only command without --device needs no board.
 * Otherwise the board comes from --device or from the only attached board, and several boards
 * without --device are refused. The chosen id is stored in the session's context, and for writers
 * on real hardware the lock returned in the Selection is what holds the board.
 */
#include "cli/board_selection.h"

#include <algorithm>
#include <array>
#include <string>

#include "cli/command.h"
#include "cli/session.h"
#include "usb/product_table.h"

namespace quorvix::cli {

namespace {

// Every command that sends the board anything: two of them at once on one board would
// break each other's packet numbers or modes.
constexpr std::array<std::string_view, 13> kWriters{
    "update-a", "update-b", "update", "sync",     "run-aprom",   "isp-version", "start-a",
    "start-b",  "quit-a",   "quit-b", "x1-cmd30", "x1-quit4220", "x1-quit41"};

}  // namespace

// Joins the identity names of the board's interfaces with ", ", for example "VIDPID_LDROM,
// VIDPID_P3P4" for a board that shows two interfaces.
std::string IdentitiesOf(const AttachedBoard& board) {
    std::string names;
    for (const HidDeviceInfo& info : board.interfaces) {
        if (!names.empty()) names += ", ";
        names += *BoardIdentityName({info.vendorId, info.productId});
    }
    return names;
}

// The first interface with a non-empty serial supplies it; the result is empty when no interface
// has one.
std::string SerialOf(const AttachedBoard& board) {
    for (const HidDeviceInfo& info : board.interfaces) {
        if (!info.serial.empty()) return info.serial;
    }
    return "";
}

namespace {

// Several boards and no --device: the boards are listed and the command exits with the usage
// status rather than choosing one.
int RefuseToGuess(const std::vector<AttachedBoard>& boards) {
    std::fprintf(stderr,
                 "quorvix-update: %zu boards are attached; choose one with --device ID (or "
                 "update every one with --all):\n",
                 boards.size());
    PrintBoards(stderr, boards);
    return kExitUsage;
}

}  // namespace

// A linear search of the 13 command names in kWriters.
bool WritesBoard(std::string_view command) {
    return std::find(kWriters.begin(), kWriters.end(), command) != kWriters.end();
}

bool UpdatesEveryBoard(std::string_view command) {
    return command == "update-a" || command == "update-b" || command == "update";
}

void PrintBoards(std::FILE* out, const std::vector<AttachedBoard>& boards) {
    for (const AttachedBoard& board : boards) {
        const std::string serial = SerialOf(board);
        std::fprintf(out, "  %-14s %s%s%s\n", board.id.c_str(), IdentitiesOf(board).c_str(),
                     serial.empty() ? "" : "  serial ", serial.c_str());
    }
}

// Only the held status gives kExitOk and fills lock; busy and every other status print the detail
// and leave lock untouched.
int LockBoard(const std::string& boardId, std::unique_ptr<BoardLock>& lock) {
    BoardLock::Result taken = BoardLock::Take(boardId);
    if (taken.status == BoardLockStatus::held) {
        lock = std::move(taken.lock);
        return kExitOk;
    }
    if (taken.status == BoardLockStatus::busy) {
        std::fprintf(stderr,
                     "quorvix-update: board %s is in use by another quorvix-update (lock %s)\n",
                     boardId.c_str(), taken.detail.c_str());
    } else {
        std::fprintf(stderr, "quorvix-update: can't lock board %s: %s\n", boardId.c_str(),
                     taken.detail.c_str());
    }
    return kExitFailed;
}

Selection SelectBoard(Session& session, std::string_view command) {
    Selection selection;
    const bool writes = WritesBoard(command);
    // With --all no board is chosen here; RunOnEveryBoard enumerates the boards and locks each one
    // in its worker.
    if (session.options().all) {
        if (!UpdatesEveryBoard(command)) {
            selection.status = UsageError(command, "--all goes with update-a, update-b and update");
        }
        return selection;
    }
    // A reading command without --device needs no chosen board, so nothing is enumerated.
    if (!writes && session.options().device.empty()) return selection;
    Context& ctx = session.ctx();
    const auto boards = AttachedBoards(ctx.hid.enumerate());
    if (!session.options().device.empty()) {
        // --device is used even when several boards are attached.
        ctx.boardId = ResolveBoardId(boards, session.options().device);
    } else if (boards.size() > 1) {
        selection.status = RefuseToGuess(boards);
        return selection;
    } else if (boards.size() == 1) {
        ctx.boardId = boards.front().id;
    }
    // Simulated boards live in this process alone: no other process can reach them.
    if (writes && !ctx.boardId.empty() && session.boards() == nullptr) {
        // A failed lock becomes selection.status, which tells the caller that the command must not
        // run.
        selection.status = LockBoard(ctx.boardId, selection.lock);
    }
    return selection;
}

}  // namespace quorvix::cli
