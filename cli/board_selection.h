// Which board a command works on: the one --device names, or the only one attached.
// A command that writes refuses to guess among several and holds the board's lock while
// it runs; one that only reads takes the first, as the operations always did.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "usb/board_choice.h"
#include "usb/board_lock.h"

namespace quorvix::cli {

class Session;

bool WritesBoard(std::string_view command);
// The commands that --all runs on every board at once.
bool UpdatesEveryBoard(std::string_view command);

struct Selection {
    int status = 0;  // the exit status when the command must not run, else kExitOk
    std::unique_ptr<BoardLock> lock;
};

// Points the session's context at the chosen board and takes its lock.
Selection SelectBoard(Session& session, std::string_view command);

// Holds the board's lock for a writer; kExitOk, or kExitFailed after saying why.
int LockBoard(const std::string& boardId, std::unique_ptr<BoardLock>& lock);

std::string IdentitiesOf(const AttachedBoard& board);
std::string SerialOf(const AttachedBoard& board);

// "  ID  identity, identity  serial SERIAL" per board.
void PrintBoards(std::FILE* out, const std::vector<AttachedBoard>& boards);

}  // namespace quorvix::cli
