// The command line's host: alerts on standard error as "TITLE: text", a progress bar
// with bytes and rate when standard error is a terminal. It keeps what it has shown as the
// evidence for a failure's hint.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "cli/hints.h"
#include "core/platform.h"

namespace quorvix::cli {

bool StderrIsTerminal();

class TerminalHost final : public Host {
public:
    explicit TerminalHost(Clock& clock);
    ~TerminalHost() override;
    TerminalHost(const TerminalHost&) = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

    void drainMessageQueue() override {}
    int messageBox(std::string_view title, std::string_view text, AlertIcon icon) override;
    void showProgressBar() override {}
    void setProgressBar(int /*position*/) override {}
    void paint() override {}
    void transferProgress(const TransferProgress& progress) override;
    void warning(std::string_view line) override;

    // What the run has shown, for the hint after a failure.
    const RunEvidence& evidence() const { return evidence_; }

private:
    void noteDownload(const TransferProgress& progress);
    void endProgressLine();

    Clock& clock_;
    bool terminal_;
    bool progressShown_ = false;
    std::uint64_t startUs_ = 0;
    std::uint64_t lastDrawUs_ = 0;
    std::set<std::string, std::less<>> warned_;
    RunEvidence evidence_;
};

}  // namespace quorvix::cli
