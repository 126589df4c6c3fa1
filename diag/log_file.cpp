#include "diag/log_file.h"

#include <cerrno>
#include <cstring>

namespace quorvix {

bool LogFile::open(const std::string& path) {
    close();
    // Text mode: line ends are the platform's own.
    file_ = std::fopen(path.c_str(), "w");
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
