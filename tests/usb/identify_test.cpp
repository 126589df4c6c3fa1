/*
 * Runs findUsbProduct against simulated boards with chosen identities on the bus. It checks the
 * answer, ldromFound, whether boardDevice is set, the host alerts and the log text. Each case
 * builds its own Rig, so no state carries over between cases. The last two tests run the search
 * twice on one rig to see what does carry over from one run to the next.
 */
#include <gtest/gtest.h>

#include "sim/board_model.h"
#include "tests/support/rig.h"
#include "usb/identify.h"
#include "usb/product_table.h"

namespace quorvix {
namespace {

using sim::Identity;
using testing::Rig;

// Every listed identity is on the bus from the start. appPid is the product id the application
// shows, 02D1 unless a test picks an alternate.
sim::BoardConfig Board(std::vector<Identity> present, std::uint16_t appPid = 0x02D1) {
    sim::BoardConfig config;
    config.appProductId = appPid;
    for (Identity identity : present)
        config.initial.push_back({identity, 0});
    return config;
}

TEST(FindUsbProduct, AnswersByWhatIsAttached) {
    struct Case {
        const char* name;
        sim::BoardConfig board;
        int quiet;
        int answer;
        int ldromFound;
        std::vector<std::string> alerts;
        std::string log;
    };
    // The answer is 52 when a board device is opened and -1 when none is. With quiet at 0 the
    // application also raises the ok alert, while the error alert comes either way. With both
    // identities present the application is taken and ldromFound stays 0; the X1 interface alone
    // is not enough.
    const Case cases[] = {
        {"application",
         Board({Identity::application}),
         1,
         52,
         0,
         {},
         " OpenDeviceUsb( 045e, 02d1) Success\n findUsbProduct(): P3P4 Family\n"},
        {"application, engineering mode",
         Board({Identity::application}),
         0,
         52,
         0,
         {"ok|Found Orvel P3P4 Adapter"},
         " OpenDeviceUsb( 045e, 02d1) Success\n findUsbProduct(): P3P4 Family\n"},
        {"alternate 028e",
         Board({Identity::application}, 0x028E),
         1,
         52,
         0,
         {},
         "<h2>WIN10? OpenDeviceUsb( 045E, 028E) Success</h2>\n findUsbProduct(): P3P4 Family\n"},
        {"boot loader only",
         Board({Identity::ldrom}),
         0,
         52,
         1,
         {},
         " OpenDeviceUsb( 0416, a316) Success\n"},
        {"both: the application goes first",
         Board({Identity::ldrom, Identity::application}),
         1,
         52,
         0,
         {},
         " OpenDeviceUsb( 045e, 02d1) Success\n findUsbProduct(): P3P4 Family\n"},
        {"X1 interface only",
         Board({Identity::x1}),
         1,
         -1,
         0,
         {"ERROR (in findUsb)|VIDPID Uknow"},
         ""},
        {"nothing", Board({}), 1, -1, 0, {"ERROR (in findUsb)|VIDPID Uknow"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.board);
        rig.ctx->quietAlerts = c.quiet;
        EXPECT_EQ(findUsbProduct(*rig.ctx), c.answer);
        EXPECT_EQ(rig.ctx->ldromFound, c.ldromFound);
        // boardDevice is set exactly when the answer is 52.
        EXPECT_EQ(static_cast<bool>(rig.ctx->boardDevice), c.answer == 52);
        std::vector<std::string> alerts;
        for (const auto& a : rig.host.alerts)
            alerts.push_back(a.title + "|" + a.text);
        EXPECT_EQ(alerts, c.alerts);
        EXPECT_EQ(rig.logText(), "<pre>\n" + c.log);
    }
}

TEST(FindUsbProduct, LdromFoundStaysSetWhenALaterRunFindsTheApplication) {
    Rig rig(Board({Identity::ldrom}));
    ASSERT_EQ(findUsbProduct(*rig.ctx), 52);
    ASSERT_EQ(rig.ctx->ldromFound, 1);
    // A later run that finds the application does not clear ldromFound.
    rig.board->arriveAfter(Identity::application, 0);
    EXPECT_EQ(findUsbProduct(*rig.ctx), 52);
    EXPECT_EQ(rig.ctx->ldromFound, 1);
}

TEST(FindUsbProduct, NothingFoundEmptiesBoardDevice) {
    Rig rig(Board({Identity::application}));
    ASSERT_EQ(findUsbProduct(*rig.ctx), 52);
    rig.board->leaveBus(Identity::application);
    EXPECT_EQ(findUsbProduct(*rig.ctx), -1);
    EXPECT_FALSE(rig.ctx->boardDevice);
}

}  // namespace
}  // namespace quorvix
