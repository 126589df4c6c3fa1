// An update server in memory: the index and the image that a run downloads, with a
// generated A image whose bytes sum to the final checksum that the index names.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "firmware/ftp_client.h"
#include "tools/image_maker.h"

namespace quorvix::testing {

// Holds whoever waits at it until it is opened: a server that has accepted the connection
// and not yet answered.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

class LocalUpdateServer final : public FtpClient {
public:
    // The index names a 30000-byte image whose final checksum is 0xAF25, at version V1.07.
    LocalUpdateServer() {
        tools::ImageRequest request;
        request.dataBytes = 30000;
        request.finalChecksum = 0xAF25;
        std::string image, error;
        tools::MakeHexImage(request, image, error);
        files["upg.txt"] = "QuorvixPad,V1.07,0xAF25,A107.hex,\r\n";
        files["A107.hex"] = image;
    }

    bool connect(const FtpEndpoint&, std::string& failureText) override {
        if (answer != nullptr) answer->wait();
        ++connects;
        if (reachable) return true;
        failureText = "The update server could not be reached.";
        return false;
    }
    bool download(const std::string& remotePath, const std::string& localPath) override {
        const auto file = files.find(std::filesystem::path(remotePath).filename().string());
        if (file == files.end() || std::filesystem::exists(localPath)) return false;
        std::ofstream(localPath, std::ios::binary) << file->second;
        return true;
    }
    void disconnect() override {}

    std::map<std::string, std::string> files;  // by file name
    bool reachable = true;
    int connects = 0;
    Gate* answer = nullptr;  // when set, the server answers once it is opened
};

}  // namespace quorvix::testing
