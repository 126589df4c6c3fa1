// One writer per board: an advisory lock per board id, in a file of the user's runtime
// folder, held by the process that writes the board until it lets go or ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quorvix {

enum class BoardLockStatus { held, busy, failed };

class BoardLock {
public:
    ~BoardLock();
    BoardLock(const BoardLock&) = delete;
    BoardLock& operator=(const BoardLock&) = delete;

    struct Result {
        std::unique_ptr<BoardLock> lock;  // set when held
        BoardLockStatus status = BoardLockStatus::failed;
        std::string detail;  // why it failed, or the lock file when busy
    };
    // Takes the board's lock without waiting: a board that another process holds is
    // busy at once.
    static Result Take(std::string_view boardId);

private:
    explicit BoardLock(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;
};

// The folder of the lock files: $XDG_RUNTIME_DIR/quorvix-update, else a folder of the
// user's own in the temporary folder. QUORVIX_RUNTIME_DIR names another (tests).
std::filesystem::path LockFolder();

// "board-ID.lock", the id written as FileNameOfId writes it.
std::string LockFileName(std::string_view boardId);

}  // namespace quorvix
