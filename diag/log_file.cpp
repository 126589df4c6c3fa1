#include "diag/log_file.h"

#include <cerrno>
#include <cstring>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quorvix {

namespace {

// Text mode: line ends are the platform's own.
#if defined(_WIN32)
std::FILE* CreateForWriting(const std::string& path) {
    return std::fopen(path.c_str(), "w");
}
#else
// A symbolic link put in the log's place would have the program overwrite whatever it
// points to: the log is only ever a file of its own.
std::FILE* CreateForWriting(const std::string& path) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}
#endif

}  // namespace

bool LogFile::open(const std::string& path) {
    close();
    file_ = CreateForWriting(path);
    if (file_ == nullptr) {
        error_ = std::strerror(errno);
        return false;
    }
    error_.clear();
    return true;
}

void LogFile::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

void LogFile::append(std::string_view text) {
    if (file_ == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), file_);
    if (text.find('\n') != std::string_view::npos) std::fflush(file_);
}

}  // namespace quorvix
