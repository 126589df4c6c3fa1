// The debug log file. Every completed line reaches the operating system at once, so a
// log survives the process being killed; a part line waits for its line end.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quorvix {

class LogFile {
public:
    LogFile() = default;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile() { close(); }

    // Creates or empties the file; false (with the reason in error()) when it can't.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    void append(std::string_view text);
    const std::string& error() const { return error_; }

private:
    std::FILE* file_ = nullptr;
    std::string error_;
};

}  // namespace quorvix
