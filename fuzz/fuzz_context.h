// A context with no window, clock or USB behind it, for the fuzz targets.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/context.h"

namespace quorvix::fuzz {

class NullHost final : public Host {
public:
    void drainMessageQueue() override {}
    int messageBox(std::string_view, std::string_view, AlertIcon) override { return 1; }
    void showProgressBar() override {}
    void setProgressBar(int) override {}
    void paint() override {}
    void transferProgress(const TransferProgress&) override {}
    void warning(std::string_view) override {}
};

class NullClock final : public Clock {
public:
    std::uint64_t nowUs() override { return 0; }
    void sleepUs(std::uint64_t) override {}
};

class NullHid final : public HidBackend {
public:
    std::vector<HidDeviceInfo> enumerate() override { return {}; }
    HidOpenResult open(const HidDeviceInfo&) override { return {}; }
};

struct FuzzContext {
    NullHost host;
    NullClock clock;
    NullHid hid;
    Context ctx{host, clock, hid};
};

// Where the targets keep their files: in memory where the system offers that, since a
// target writes files for every input and a disk makes that the slowest part of a run.
inline std::string ScratchFolder() {
    struct stat info {};
    return stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) ? "/dev/shm" : "/tmp";
}

// Gives path back; the file or folder there is removed when the fuzzer ends normally.
inline std::string RemovedAtExit(const std::string& path) {
    static std::vector<std::string> paths;
    if (paths.empty()) {
        std::atexit([] {
            std::error_code ignored;
            for (const auto& p : paths)
                std::filesystem::remove_all(p, ignored);
        });
    }
    paths.push_back(path);
    return path;
}

// While it lives, the working directory is a folder of the target's own, which is also
// the user's configuration folder, so that the files a check writes and the settings it
// looks for are its own. The fuzzer's own paths are relative to where it started, so the
// folder is left again after each check.
class PrivateDirectory {
public:
    PrivateDirectory() : home_(open(".", O_RDONLY | O_DIRECTORY)) {
        if (home_ < 0 || chdir(Path().c_str()) != 0) std::abort();
    }
    ~PrivateDirectory() {
        if (fchdir(home_) != 0) std::abort();
        close(home_);
    }
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

private:
    static const std::string& Path() {
        static const std::string path = [] {
            std::string dir = ScratchFolder() + "/quorvix-fuzz-XXXXXX";
            if (mkdtemp(dir.data()) == nullptr) std::abort();
            setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
            setenv("HOME", dir.c_str(), 1);
            unsetenv("QUORVIX_UPDATE_SERVER");
            unsetenv("QUORVIX_UPDATE_FOLDER");
            return RemovedAtExit(dir);
        }();
        return path;
    }

    int home_;
};

// Stops the run as a crash, so that the fuzzer keeps the input.
#define FUZZ_CHECK(condition)           \
    do {                                \
        if (!(condition)) std::abort(); \
    } while (false)

}  // namespace quorvix::fuzz
