// The board locks on POSIX systems: flock on a file in a folder that only the user owns.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "usb/board_lock.h"

namespace quorvix {

namespace {

// A folder in a shared place is ours only if we made it, it is no link, and nobody else
// can write into it.
bool OwnFolder(const std::filesystem::path& dir, std::string& detail) {
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        detail = "cannot create " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 022) != 0) {
        detail = dir.string() + " is not a folder of this user's alone";
        return false;
    }
    return true;
}

}  // namespace

std::filesystem::path LockFolder() {
    if (const char* dir = std::getenv("QUORVIX_RUNTIME_DIR"); dir != nullptr && *dir != 0) {
        return dir;
    }
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir != nullptr && *dir != 0) {
        return std::filesystem::path(dir) / "quorvix-update";
    }
    return std::filesystem::temp_directory_path() / ("quorvix-update-" + std::to_string(geteuid()));
}

BoardLock::Result BoardLock::Take(std::string_view boardId) {
    Result result;
    const std::filesystem::path dir = LockFolder();
    if (!OwnFolder(dir, result.detail)) return result;
    const std::filesystem::path file = dir / LockFileName(boardId);
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        result.detail = "cannot open " + file.string() + ": " + std::strerror(errno);
        return result;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        result.status = error == EWOULDBLOCK ? BoardLockStatus::busy : BoardLockStatus::failed;
        result.detail = error == EWOULDBLOCK
                            ? file.string()
                            : "cannot lock " + file.string() + ": " + std::strerror(error);
        return result;
    }
    result.lock.reset(new BoardLock(fd));
    result.status = BoardLockStatus::held;
    return result;
}

BoardLock::~BoardLock() {
    close(static_cast<int>(handle_));
}

}  // namespace quorvix
