/*
 * Tests the search in OpenDeviceUsb through a scripted HID backend. ListedBackend lists its
 * entries in a fixed order, records each open and each enumeration, counts closed handles and can
 * make an open fail. SearchRig ties that backend to a Context with a log file, so a test can see
 * which path was opened, what went to the log and what the host was told. The last test checks
 * that DeviceSlot closes each held handle once, whether it is replaced or closed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "diag/diag.h"
#include "tests/support/rig.h"
#include "usb/device_slot.h"
#include "usb/open_device.h"

namespace quorvix {
namespace {

using testing::Rig;

// A list of interfaces whose opened devices say which path they are.
class ListedBackend final : public HidBackend {
public:
    struct Entry {
        std::string path;
        std::uint16_t vid;
        std::uint16_t pid;
        // When this is not none, the open fails with it, but the path is still recorded as opened.
        HidOpenError openError = HidOpenError::none;
    };

    class Device final : public HidDevice {
    public:
        Device(std::string path, int& closed) : path(std::move(path)), closed_(closed) {}
        // Counts into the backend's closed field, so the backend must outlive every device it
        // hands out.
        ~Device() override { ++closed_; }
        bool write(std::span<const std::uint8_t>) override { return true; }
        HidReadResult read(std::span<std::uint8_t>, std::uint32_t) override { return {}; }
        std::uint32_t lastError() const override { return 0; }
        std::string path;

    private:
        int& closed_;
    };

    // Lists the entries in their order and counts calls, so a test can check that one listing
    // serves a whole search.
    std::vector<HidDeviceInfo> enumerate() override {
        ++enumerations;
        std::vector<HidDeviceInfo> listed;
        for (const Entry& e : entries)
            listed.push_back({e.path, e.vid, e.pid});
        return listed;
    }
    // A path with no entry gives an empty result.
    HidOpenResult open(const HidDeviceInfo& info) override {
        opened.push_back(info.path);
        for (const Entry& e : entries) {
            if (e.path != info.path) continue;
            if (e.openError != HidOpenError::none) return {nullptr, e.openError};
            return {std::make_unique<Device>(e.path, closed), HidOpenError::none};
        }
        return {};
    }

    std::vector<Entry> entries;
    std::vector<std::string> opened;
    int enumerations = 0;
    int closed = 0;
};

struct SearchRig {
    // ctx is declared after rig and backend, so both exist when ctx is built from them.
    SearchRig() : ctx(rig.host, rig.clock, backend) {
        OpenLog(ctx, (rig.dir() / "s.htm").string());
    }
    std::string log() const {
        std::ifstream file(rig.dir() / "s.htm");
        return {std::istreambuf_iterator<char>(file), {}};
    }
    std::string found(VidPid ids) {
        auto device = OpenDeviceUsb(ctx, ids);
        // The cast holds because this backend only hands out its own Device.
        return device ? static_cast<ListedBackend::Device&>(*device).path : "none";
    }
    Rig rig;
    ListedBackend backend;
    Context ctx;
};

TEST(OpenDeviceUsb, TakesTheFirstMatchInTheSystemsOrderAndLogsTheRequest) {
    SearchRig s;
    s.backend.entries = {
        {"kbd", 0x046D, 0xC31C}, {"ldrom-1", 0x0416, 0xA316}, {"ldrom-2", 0x0416, 0xA316}};
    EXPECT_EQ(s.found(VIDPID_LDROM), "ldrom-1");
    // The request is logged in lower-case hex, after the log's opening <pre> line.
    EXPECT_EQ(s.log(), "<pre>\n OpenDeviceUsb( 0416, a316) Success\n");
    // Only the match is opened; one listing serves the whole search.
    EXPECT_EQ(s.backend.opened, std::vector<std::string>{"ldrom-1"});
    EXPECT_EQ(s.backend.enumerations, 1);
}

TEST(OpenDeviceUsb, AcceptsTheP3P4AlternatesOnlyForTheP3P4Request) {
    struct Case {
        std::uint16_t pid;
        VidPid request;
        const char* found;
        const char* log;
    };
    // 028E and 02FF stand in for the P3P4 pair only when P3P4 itself is asked for, and they are
    // logged in upper case under a WIN10? heading. 02FE is no alternate, and the two alternates do
    // not stand in for each other.
    const Case cases[] = {
        {0x02D1, VIDPID_P3P4, "dev", " OpenDeviceUsb( 045e, 02d1) Success\n"},
        {0x028E, VIDPID_P3P4, "dev", "<h2>WIN10? OpenDeviceUsb( 045E, 028E) Success</h2>\n"},
        {0x02FF, VIDPID_P3P4, "dev", "<h2>WIN10? OpenDeviceUsb( 045E, 02FF) Success</h2>\n"},
        {0x02FE, VIDPID_P3P4, "none", ""},
        {0x028E, VidPid{0x045E, 0x02FF}, "none", ""},
        {0x02FF, VidPid{0x045E, 0x028E}, "none", ""},
    };
    for (const Case& c : cases) {
        SearchRig s;
        s.backend.entries = {{"dev", 0x045E, c.pid}};
        SCOPED_TRACE(c.pid);
        EXPECT_EQ(s.found(c.request), c.found);
        EXPECT_EQ(s.log(), std::string("<pre>\n") + c.log);
    }
}

TEST(OpenDeviceUsb, AnAlternateListedFirstWinsOverTheExactPair) {
    SearchRig s;
    // The search keeps the listing order, so an alternate listed ahead of the exact pair is taken.
    s.backend.entries = {{"alt", 0x045E, 0x028E}, {"exact", 0x045E, 0x02D1}};
    EXPECT_EQ(s.found(VIDPID_P3P4), "alt");
}

TEST(OpenDeviceUsb, SkipsDevicesThatCannotBeOpenedAndSaysWhenPermissionIsMissing) {
    SearchRig s;
    // A plain open failure is skipped silently. A denied permission gives one warning naming the
    // path and kPermissionHint, and raises no alert.
    s.backend.entries = {{"held", 0x0416, 0xA316, HidOpenError::failed},
                         {"denied", 0x0416, 0xA316, HidOpenError::permissionDenied},
                         {"free", 0x0416, 0xA316}};
    EXPECT_EQ(s.found(VIDPID_LDROM), "free");
    ASSERT_EQ(s.rig.host.warnings.size(), 1u);
    EXPECT_NE(s.rig.host.warnings[0].find("denied"), std::string::npos);
    EXPECT_NE(s.rig.host.warnings[0].find(kPermissionHint), std::string::npos);
    EXPECT_TRUE(s.rig.host.alerts.empty());
}

TEST(OpenDeviceUsb, AbsentDeviceGivesNoneWithoutALogLine) {
    SearchRig s;
    s.backend.entries = {{"kbd", 0x046D, 0xC31C}, {"x1", 0x0C12, 0x1CF7}};
    EXPECT_EQ(s.found(VIDPID_LDROM), "none");
    EXPECT_EQ(s.log(), "<pre>\n");
    EXPECT_TRUE(s.backend.opened.empty());
}

TEST(OpenDeviceUsb, NeverFindsAnInterfaceAtIndex255OrLater) {
    // With 254 other interfaces the boot loader sits at index 254 and is found; with 255 it sits
    // at index 255 and the search stops short of it.
    for (const std::size_t at : {std::size_t{254}, std::size_t{255}}) {
        SearchRig s;
        for (std::size_t i = 0; i < at; ++i) {
            s.backend.entries.push_back({"other-" + std::to_string(i), 0x1234, 0x5678});
        }
        s.backend.entries.push_back({"ldrom", 0x0416, 0xA316});
        EXPECT_EQ(s.found(VIDPID_LDROM), at < kSearchIndexLimit ? "ldrom" : "none") << at;
    }
}

TEST(OpenDeviceUsb, CountsAnInterfaceListedOncePerCollectionOnce) {
    SearchRig s;
    // hidapi lists every top-level collection with the interface's path.
    for (int i = 0; i < 254; ++i)
        s.backend.entries.push_back({"multi", 0x1234, 0x5678});
    s.backend.entries.push_back({"ldrom", 0x0416, 0xA316});
    EXPECT_EQ(s.found(VIDPID_LDROM), "ldrom");
}

TEST(OpenDeviceUsb, KeepsTheWindowAliveWhileItSearches) {
    SearchRig s;
    s.backend.entries = {{"a", 1, 1}, {"b", 2, 2}, {"c", 3, 3}};
    s.found(VIDPID_LDROM);
    // The host is drained at least once for each of the three listed interfaces.
    EXPECT_GE(s.rig.host.drains, 3);
}

TEST(DeviceSlot, AStoreClosesTheOldHandleAndAClosedSlotClosesNothingTwice) {
    SearchRig s;
    s.backend.entries = {{"ldrom", 0x0416, 0xA316}};
    DeviceSlot slot;
    slot.store(OpenDeviceUsb(s.ctx, VIDPID_LDROM));
    ASSERT_TRUE(slot);
    // Storing a second handle closes the first, so the count is one.
    slot.store(OpenDeviceUsb(s.ctx, VIDPID_LDROM));
    EXPECT_EQ(s.backend.closed, 1);
    slot.close();
    EXPECT_FALSE(slot);
    EXPECT_EQ(s.backend.closed, 2);
    // An empty store after a close leaves nothing to close, so the count stays at two.
    slot.store(nullptr);
    slot.close();
    EXPECT_EQ(s.backend.closed, 2);
}

}  // namespace
}  // namespace quorvix
