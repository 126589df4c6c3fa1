// The line that follows a failure on standard error: "hint: ..." with what usually helps
// for the common causes (no board or the wrong identity of it, permissions, the update
// server, a stalled download). The operations' own alerts stay as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "firmware/ftp_client.h"

namespace quorvix::cli {

struct SeenAlert {
    std::string title;
    std::string text;
};

// A download that reported bytes and never reached its size.
struct UnfinishedDownload {
    std::string file;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};

// What a run showed the user; the terminal host collects it.
struct RunEvidence {
    std::vector<SeenAlert> alerts;
    bool permissionDenied = false;
    std::optional<UnfinishedDownload> download;
    // The update client's own word on the last download that failed.
    std::optional<DownloadFailure> failedDownload;
};

// Which of the board's identities a command needs first.
enum class NeededIdentity { none, bootLoader, application, x1, anyIdentity };
NeededIdentity IdentityNeededBy(std::string_view command);

// The machine's state that the hints name.
struct HintFacts {
    std::string command;
    // The board's identities now attached, as `list` names them; empty for none.
    std::vector<std::string> attached;
    // The update settings in force and where each comes from.
    std::string server;
    std::string folder;
    // The installed udev rule, if any.
    std::optional<std::string> udevRule;
};

// The hint for a failed run, or none when no common cause shows.
std::optional<std::string> HintFor(const RunEvidence& evidence, const HintFacts& facts);

// The facts as the session finds them.
HintFacts GatherHintFacts(Context& ctx, std::string_view command);

// After a failed command: the hint line on standard error, if a common cause shows.
void PrintHint(RunEvidence evidence, Context& ctx, std::string_view command);

}  // namespace quorvix::cli
