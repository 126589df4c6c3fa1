// The update files are relative to the working directory: tests run in a folder of
// their own and go back afterwards.
#pragma once

#include <filesystem>

namespace quorvix::testing {

class InDir {
public:
    explicit InDir(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InDir() { std::filesystem::current_path(previous_); }
    InDir(const InDir&) = delete;
    InDir& operator=(const InDir&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace quorvix::testing
