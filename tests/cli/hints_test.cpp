// The hint line after a failure: which common cause a run's alerts and warnings show,
// and what the terminal host keeps of a run for it.
#include "cli/hints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/terminal_host.h"
#include "tests/support/virtual_clock.h"

namespace quorvix::cli {
namespace {

// Builds the facts for a run of the given command with the given attached identities. Server and
// folder are fixed texts that the update-server and folder cases below expect to find word for
// word in their hints.
HintFacts Facts(std::string command, std::vector<std::string> attached = {}) {
    HintFacts facts;
    facts.command = std::move(command);
    facts.attached = std::move(attached);
    facts.server = "\"127.0.0.1:1\" (from QUORVIX_UPDATE_SERVER)";
    facts.folder = "\"/nowhere/\" (from QUORVIX_UPDATE_FOLDER)";
    return facts;
}

// Evidence that holds only the given alerts. download, failedDownload and permissionDenied keep
// their defaults unless a case sets them afterwards.
RunEvidence Alerts(std::vector<SeenAlert> alerts) {
    RunEvidence evidence;
    evidence.alerts = std::move(alerts);
    return evidence;
}

// Each part in says is searched for on its own within the hint, so a case checks only the pieces
// it names and not the whole wording.
struct Case {
    const char* name;
    RunEvidence evidence;
    HintFacts facts;
    std::vector<std::string> says;  // empty: no hint
};

// Runs every case through HintFor. A case with parts must get a hint holding each part, and a case
// with an empty says must get no hint at all.
TEST(HintFor, NamesTheCommonCauseAndWhatToDo) {
    const SeenAlert k17{"ERROR (K17)", "aCodeDevice = NULL"};
    const SeenAlert unreachable{"Error",
                                "Failed to connect to 127.0.0.1 port 1: Connection refused"};
    const SeenAlert noImage{"ERROR", "Fail to load \"tmp.hex\""};
    RunEvidence denied = Alerts({k17});
    denied.permissionDenied = true;
    HintFacts ruleInstalled = Facts("update-a");
    // With the rule already under the system rules folder, the permission hint names that file and
    // asks to plug the board in again instead of telling how to install a rule.
    ruleInstalled.udevRule = "/usr/lib/udev/rules.d/60-quorvix-padunit.rules";
#if defined(_WIN32)
    // Windows refuses a board that another program holds; it has no rules.
    const std::vector<std::string> refusedWithoutRule{"another program holds the board"};
    // On Windows the rule makes no difference, so both permission cases expect the same text.
    const std::vector<std::string> refusedWithRule = refusedWithoutRule;
#else
    // Without an installed rule, the hint must name the install command, the target folder and the
    // rule's file name.
    const std::vector<std::string> refusedWithoutRule{
        "no udev rule", "quorvix-update", "/etc/udev/rules.d/", "60-quorvix-padunit.rules"};
    const std::vector<std::string> refusedWithRule{"/usr/lib/udev/rules.d/60-quorvix-padunit.rules",
                                                   "plug it in again"};
#endif
    // Stalled carries both the byte progress (1200 of 30000) and the client's own failure. The
    // hint therefore joins the counts with the client's reason and mentions 15 s.
    RunEvidence stalled = Alerts({noImage});
    stalled.download = UnfinishedDownload{"tmp.hex", 1200, 30000};
    stalled.failedDownload = DownloadFailure{"tmp.hex", "Operation too slow", true};
    // The same progress without a client failure still counts as a stall, but the hint ends with a
    // colon after the counts instead of a client reason.
    RunEvidence progressOnly = Alerts({noImage});
    progressOnly.download = UnfinishedDownload{"tmp.hex", 1200, 30000};
    RunEvidence indexStalled = Alerts({{"Error", "fail to open index file"}});
    indexStalled.failedDownload = DownloadFailure{"upg.txt", "Operation too slow", true};
    // In these cases a false third field goes with a refused file (the server's 550 reply), and a
    // true one goes with a stall.
    RunEvidence noIndex = Alerts({{"Error", "fail to open index file"}});
    noIndex.failedDownload = DownloadFailure{"upg.txt", "RETR response: 550", false};
    RunEvidence imageRefused = Alerts({noImage});
    imageRefused.failedDownload = DownloadFailure{"tmp.hex", "RETR response: 550", false};

    // In the unreachable-server case the connection alert comes before the missing-image alert,
    // and the hint must name the server, not the image. The last two cases, like the quiet failure
    // whose identity is attached, expect no hint.
    const Case cases[] = {
        {"boot loader missing, the application attached",
         Alerts({k17}),
         Facts("update-a", {"VIDPID_P3P4 (045e:02d1)"}),
         {"boot loader (0416:a316)", "`quorvix-update list` shows VIDPID_P3P4 (045e:02d1)",
          "hold PS and SHARE/SELECT"}},
        {"nothing attached for the whole update",
         Alerts({{"ERROR (in findUsb)", "VIDPID Uknow"}}),
         Facts("update"),
         {"boot loader", "none of the board's identities"}},
        {"application missing",
         Alerts({{"ERROR (qb)", "VIDPID (0c12,1cf?) NOT FOUND"}}),
         Facts("quit-b", {"VIDPID_LDROM (0416:a316)"}),
         {"application interface (045e:02d1)", "without holding any button"}},
        {"X1 interface missing",
         Alerts({{"ERROR (x1 q41)", "X1_UPGB_VIDPID not found"}}),
         Facts("x1-quit41"),
         {"X1 command interface (0c12:1cf7)", "start-b"}},
        {"a quiet command's failure with its identity absent",
         Alerts({}),
         Facts("x1-quit41"),
         {"X1 command interface"}},
        {"a quiet command's failure with its identity attached",
         Alerts({}),
         Facts("x1-quit41", {"X1_UPGB_VIDPID (0c12:1cf7)"}),
         {}},
        {"no identity at all",
         Alerts({{"ERROR (in findUsb)", "VIDPID Uknow"}}),
         Facts("ask-mode"),
         {"no identity of the board answered"}},
        {"permission without a rule", denied, Facts("update-a"), refusedWithoutRule},
        {"permission with the rule installed", denied, ruleInstalled, refusedWithRule},
        {"server unreachable, before the missing image it causes",
         Alerts({unreachable, noImage}),
         Facts("update"),
         {"update server \"127.0.0.1:1\" (from QUORVIX_UPDATE_SERVER)", "server = HOST[:PORT]"}},
        {"index missing",
         noIndex,
         Facts("fetch"),
         {"\"/nowhere/\" (from QUORVIX_UPDATE_FOLDER) (RETR response: 550)",
          "QUORVIX_UPDATE_FOLDER"}},
        {"index stalled, which is no missing index",
         indexStalled,
         Facts("fetch"),
         {"upg.txt stalled (Operation too slow)"}},
        {"stalled download",
         stalled,
         Facts("update"),
         {"tmp.hex stalled after 1200 of 30000 bytes (Operation too slow)", "15 s"}},
        {"a download's bytes stopped, without the client's word",
         progressOnly,
         Facts("update"),
         {"tmp.hex stalled after 1200 of 30000 bytes:"}},
        {"image refused",
         imageRefused,
         Facts("update"),
         {"image that the update index names was not downloaded (RETR response: 550)"}},
        {"image not downloaded",
         Alerts({noImage}),
         Facts("update"),
         {"image that the update index names was not downloaded"}},
        {"fetch without an image", Alerts({}), Facts("fetch"), {"was not downloaded"}},
        {"a transfer's own failure",
         Alerts({{"ERROR (UPDATEA)", "ckSum 0x1234 != 0xaf25"}}),
         Facts("update-a"),
         {}},
        {"not found where no board is needed",
         Alerts({{"ERROR", "not found"}}),
         Facts("decode"),
         {}},
    };
    // Every case builds its own evidence and facts, so no case sees another's alerts.
    for (const Case& c : cases) {
        const auto hint = HintFor(c.evidence, c.facts);
        if (c.says.empty()) {
            // gtest evaluates the streamed message only when the expectation fails, so *hint is
            // read only when a hint is actually present.
            EXPECT_FALSE(hint) << c.name << ": " << *hint;
            continue;
        }
        // This stops the test at the first case that should have a hint but lacks one, because the
        // loop below dereferences hint.
        ASSERT_TRUE(hint) << c.name;
        for (const std::string& text : c.says)
            EXPECT_NE(hint->find(text), std::string::npos) << c.name << ": " << *hint;
    }
}

// Feeds the terminal host an alert, a permission warning and download progress, then checks what
// its evidence keeps for HintFor.
TEST(TerminalHost, KeepsWhatTheHintNeeds) {
    testing::VirtualClock clock;
    TerminalHost host(clock);
    host.messageBox("ERROR (K17)", "aCodeDevice = NULL", AlertIcon::error);
    host.warning("Permission denied opening /dev/hidraw3 (0416:a316): install the rule");
    // Progress named "A code" leaves download empty, as the message below states, while the
    // tmp.hex progress at 1200 of 30000 bytes is kept.
    host.transferProgress({"A code", 100, 30000});
    EXPECT_FALSE(host.evidence().download) << "the board's transfer is no download";
    host.transferProgress({"tmp.hex", 1200, 30000});
    ASSERT_TRUE(host.evidence().download);
    EXPECT_EQ(host.evidence().download->done, 1200u);
    // Reaching the total, 30000 of 30000, clears the unfinished download again.
    host.transferProgress({"tmp.hex", 30000, 30000});
    EXPECT_FALSE(host.evidence().download) << "a finished download is no stall";

    // The warning sets permissionDenied but adds nothing to alerts; only the messageBox call added
    // an alert.
    ASSERT_EQ(host.evidence().alerts.size(), 1u);
    EXPECT_EQ(host.evidence().alerts[0].title, "ERROR (K17)");
    EXPECT_TRUE(host.evidence().permissionDenied);
}

// Only a warning about a denied permission sets the flag, so a log notice must leave it false.
TEST(TerminalHost, OtherWarningsAreNoPermissionProblem) {
    testing::VirtualClock clock;
    TerminalHost host(clock);
    host.warning("NOTICE (log): the log can't be created");
    EXPECT_FALSE(host.evidence().permissionDenied);
}

}  // namespace
}  // namespace quorvix::cli
