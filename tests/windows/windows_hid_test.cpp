// The Windows HID backend against the devices that the system (or Wine) presents. The
// board is never attached here: the tests filter by its ids and expect none of them.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "diag/diag.h"
#include "tests/support/rig.h"
#include "usb/open_device.h"
#include "usb/product_table.h"
#include "usb/system_hid.h"

namespace quorvix {
namespace {

constexpr VidPid kBoardIdentities[] = {
    VIDPID_P3P4, VIDPID_LDROM, X1_UPGB_VIDPID, {0x045E, 0x02FF}, {0x045E, 0x028E}};

TEST(WindowsHid, ListsThePresentInterfacesWithPathsAndNoneOfTheBoard) {
    const auto backend = MakeSystemHidBackend();
    const auto first = backend->enumerate();
    for (const HidDeviceInfo& info : first) {
        EXPECT_FALSE(info.path.empty());
        for (const VidPid board : kBoardIdentities) {
            EXPECT_FALSE(info.vendorId == board.vendorId && info.productId == board.productId)
                << info.path;
        }
    }
    const auto second = backend->enumerate();
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(second[i].path, first[i].path);
}

TEST(WindowsHid, SearchesForTheBoardFindNothingAndLogNothing) {
    const auto backend = MakeSystemHidBackend();
    testing::Rig rig;
    Context ctx(rig.host, rig.clock, *backend);
    const auto logPath = rig.dir() / "windows.htm";
    OpenLog(ctx, logPath.string());
    for (const VidPid board : {VIDPID_P3P4, VIDPID_LDROM, X1_UPGB_VIDPID}) {
        EXPECT_EQ(OpenDeviceUsb(ctx, board), nullptr);
    }
    ctx.logFile.close();
    std::ifstream log(logPath);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), "<pre>\n");
    EXPECT_TRUE(rig.host.warnings.empty());
}

TEST(WindowsHid, AnInterfaceThatIsGoneFailsToOpenWithoutAPermissionNotice) {
    const auto backend = MakeSystemHidBackend();
    const HidOpenResult opened =
        backend->open({"\\\\?\\hid#vid_0416&pid_a316#0&0&0#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                       0x0416, 0xA316});
    EXPECT_EQ(opened.device, nullptr);
    EXPECT_EQ(opened.error, HidOpenError::failed);
}

// Wine's own devices (and, on Windows, any device that lets itself be opened) take a
// report or refuse it with the system's code, and a read without input gives up at its
// time-out instead of waiting for a report that never comes.
TEST(WindowsHid, ReportsToThePresentedDevicesComeBackWithAnAnswer) {
    const auto backend = MakeSystemHidBackend();
    for (const HidDeviceInfo& info : backend->enumerate()) {
        HidOpenResult opened = backend->open(info);
        if (!opened.device) continue;
        HidDevice& device = *opened.device;
        const std::array<std::uint8_t, 65> report{};
        const bool wrote = device.write(report);
        EXPECT_TRUE(wrote || device.lastError() != 0) << info.path;
        std::array<std::uint8_t, 256> input{};
        const HidReadResult read = device.read(input, 50);
        EXPECT_NE(read.status, HidStatus::failed) << info.path << " " << device.lastError();
        EXPECT_EQ(read.status == HidStatus::timeout, read.bytes == 0) << info.path;
    }
}

}  // namespace
}  // namespace quorvix
