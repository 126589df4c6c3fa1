// Runs an update on the chosen board, or with --all on every attached board at once:
// each board in a worker thread of its own with its own context and log, the outcome
// of each told as board events and summed up at the end.
#pragma once

#include <functional>
#include <string_view>

#include "core/context.h"

namespace quorvix::cli {

class Session;

using BoardOperation = std::function<int(Context&)>;

enum class BoardsWanted { any, bootLoader, application };

struct BoardUpdate {
    std::string_view command;
    BoardsWanted wanted = BoardsWanted::any;
    // The operation confirms the image's final checksum with the boot loader.
    bool confirmsChecksum = false;
    BoardOperation operation;  // 1 for success, as the operations give it
};

// The exit status: kExitOk only if every board succeeded.
int RunOnBoards(Session& session, const BoardUpdate& update);

}  // namespace quorvix::cli
