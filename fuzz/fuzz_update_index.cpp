// The update index as a hostile server may send it: the product line found in it, the
// fields taken from that line, and the whole fetch with the index served by a fake
// client. No server path may carry a control character, and the version text stays
// within its buffer.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "firmware/ftp_client.h"
#include "firmware/index_line.h"
#include "firmware/online_update.h"
#include "fuzz/fuzz_context.h"
#include "tests/support/recording_host.h"
#include "tests/support/virtual_clock.h"

namespace quorvix::fuzz {
namespace {

bool HasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// Serves the index text for the index and records every other request.
class IndexServer final : public FtpClient {
public:
    explicit IndexServer(std::string_view index) : index_(index) {}
    bool connect(const FtpEndpoint& /*server*/, std::string& /*failureText*/) override {
        return true;
    }
    bool download(const std::string& remotePath, const std::string& localPath) override {
        FUZZ_CHECK(!HasControl(remotePath));
        requests.push_back(remotePath);
        if (requests.size() > 1) return true;
        std::ofstream(localPath, std::ios::binary) << index_;
        return true;
    }
    void disconnect() override {}

    std::vector<std::string> requests;

private:
    std::string_view index_;
};

void CheckLine(std::string_view text) {
    std::istringstream in{std::string(text)};
    const auto line = FindProductLine(in);
    if (!line) return;
    FUZZ_CHECK(line->find(kProductKey) != std::string::npos);
    FUZZ_CHECK(line->size() <= kIndexPieceChars);
    const std::size_t newline = line->find('\n');
    FUZZ_CHECK(newline == std::string::npos || newline + 1 == line->size());

    const IndexEntry entry = ParseProductLine(*line);
    if (entry.version) {
        FUZZ_CHECK(!entry.version->empty() && entry.version->find(',') == std::string::npos);
        FUZZ_CHECK(entry.version->front() == 'v' || entry.version->front() == 'V');
    }
    if (!entry.imagePath) return;
    FUZZ_CHECK(entry.imagePath->find(',') == std::string::npos);
    const auto path = ImageServerPath(*entry.imagePath);
    if (path) {
        FUZZ_CHECK(!HasControl(*path));
        FUZZ_CHECK(entry.imagePath->starts_with(*path));
    }
}

void CheckFetch(std::string_view text) {
    testing::VirtualClock clock;
    testing::RecordingHost host;
    NullHid hid;
    IndexServer server(text);
    Context ctx{host, clock, hid};
    ctx.ftp = &server;
    ctx.versionLookup = 1;
    std::remove(kIndexFileName);

    FUZZ_CHECK(FetchLatestFirmware(ctx) == 1);
    FUZZ_CHECK(ctx.downloadDone == 1 || server.requests.size() == 1);
    FUZZ_CHECK(server.requests.size() <= 2);
    FUZZ_CHECK(ctx.latestVersion.back() == '\0');
    for (const auto& alert : host.alerts)
        FUZZ_CHECK(alert.icon == AlertIcon::error);
}

}  // namespace
}  // namespace quorvix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    quorvix::fuzz::CheckLine(text);
    const quorvix::fuzz::PrivateDirectory directory;
    quorvix::fuzz::CheckFetch(text);
    return 0;
}
