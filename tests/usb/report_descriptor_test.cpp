/*
 * Tests how the report layout of a HID interface is found. DescriptorHasReportIds walks a report
 * descriptor item by item. ReportLayoutFinder asks a list of descriptor sources in turn and, when
 * none gives a descriptor, guesses numbered reports. OpenDeviceUsb passes a notice from the opened
 * device on to the log and to the host's warnings.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "diag/diag.h"
#include "tests/support/recording_host.h"
#include "tests/support/rig.h"
#include "tests/support/virtual_clock.h"
#include "usb/open_device.h"
#include "usb/report_descriptor.h"

namespace quorvix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Usage page, usage, collection, a 64-byte input and output, end collection.
const Bytes kUnnumbered = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75,
                           0x08, 0x95, 0x40, 0x81, 0x02, 0x91, 0x02, 0xC0};
// The same with Report ID 5 in front of the reports.
const Bytes kNumbered = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x05,
                         0x75, 0x08, 0x95, 0x3F, 0x81, 0x02, 0x91, 0x02, 0xC0};

TEST(ReportDescriptor, AReportIdItemAnywhereMeansNumberedReports) {
    struct Case {
        const char* what;
        Bytes descriptor;
        bool numbered;
    };
    const Case cases[] = {
        {"no Report ID", kUnnumbered, false},
        {"Report ID 5", kNumbered, true},
        // 0x85 inside a long item's data and inside a 2-byte item's data is no item.
        {"0x85 as data only", {0xFE, 0x02, 0x10, 0x85, 0x05, 0x06, 0x85, 0xFF, 0xC0}, false},
        {"cut in a long item", {0x09, 0x01, 0xFE}, false},
        {"Report ID after a long item", {0xFE, 0x01, 0x10, 0x00, 0x85, 0x01}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescriptorHasReportIds(c.descriptor), c.numbered) << c.what;
}

// The bytes are captured by copy; calls, when given, counts how often the source is asked.
DescriptorSource Gives(Bytes bytes, int* calls = nullptr) {
    return [bytes, calls] {
        if (calls != nullptr) ++*calls;
        return DescriptorRead{bytes, {}};
    };
}

// Gives an empty descriptor with a reason, like a source that could not read one.
DescriptorSource Fails(std::string why) {
    return [why] { return DescriptorRead{{}, why}; };
}

TEST(ReportLayoutFinder, TakesTheFirstDescriptorThatASourceGives) {
    ReportLayoutFinder finder;
    int laterCalls = 0;
    const std::vector<DescriptorSource> first = {Gives(kUnnumbered), Gives(kNumbered, &laterCalls)};
    const ReportLayout layout = finder.find("/dev/hidraw1", first);
    EXPECT_FALSE(layout.numbered);
    EXPECT_EQ(layout.notice, "");
    // The first source answered, so the second was never asked.
    EXPECT_EQ(laterCalls, 0);

    // A failing or empty source hands over to the next.
    const std::vector<DescriptorSource> later = {Fails("no call"), Gives({}), Gives(kUnnumbered)};
    // A reason and empty bytes both count as no descriptor, so the third source decides.
    EXPECT_FALSE(finder.find("/dev/hidraw1", later).numbered);
}

TEST(ReportLayoutFinder, WithoutADescriptorItGuessesNumberedAndSaysSoOncePerInterface) {
    ReportLayoutFinder finder;
    const std::vector<DescriptorSource> none = {Fails("hidapi 0.13.1 has no call"),
                                                Fails("sysfs: No such file")};

    const ReportLayout first = finder.find("/dev/hidraw3", none);
    EXPECT_TRUE(first.numbered);
    EXPECT_NE(first.notice.find("/dev/hidraw3"), std::string::npos) << first.notice;
    // The notice joins each source's reason with "; " inside parentheses.
    EXPECT_NE(first.notice.find("(hidapi 0.13.1 has no call; sysfs: No such file)"),
              std::string::npos)
        << first.notice;
    EXPECT_NE(first.notice.find("taken as numbered"), std::string::npos) << first.notice;

    const ReportLayout again = finder.find("/dev/hidraw3", none);
    EXPECT_TRUE(again.numbered);
    // The finder remembers the paths it has already reported: the same path gets no second notice,
    // while another path gets its own.
    EXPECT_EQ(again.notice, "");
    EXPECT_NE(finder.find("/dev/hidraw4", none).notice, "");
}

// A backend whose one device says what it had to assume.
class NoticeBackend final : public HidBackend {
public:
    std::vector<HidDeviceInfo> enumerate() override {
        return {{"/dev/hidraw9", VIDPID_LDROM.vendorId, VIDPID_LDROM.productId}};
    }
    HidOpenResult open(const HidDeviceInfo& /*info*/) override {
        return {std::make_unique<Device>(), HidOpenError::none};
    }

private:
    class Device final : public HidDevice {
    public:
        bool write(std::span<const std::uint8_t> /*report*/) override { return true; }
        HidReadResult read(std::span<std::uint8_t> /*buffer*/, std::uint32_t /*ms*/) override {
            return {HidStatus::timeout, 0};
        }
        std::uint32_t lastError() const override { return 0; }
        // Returns a fixed text, so the test can find it both in the log and in the warnings.
        std::string_view notice() const override { return "layout guessed"; }
    };
};

TEST(ReportLayoutFinder, TheSearchLogsAndShowsWhatTheBackendAssumed) {
    const auto dir = testing::FreshDir();
    testing::VirtualClock clock;
    testing::RecordingHost host;
    NoticeBackend hid;
    {
        Context ctx(host, clock, hid);
        OpenLog(ctx, (dir / kLogFileName).string());
        EXPECT_NE(OpenDeviceUsb(ctx, VIDPID_LDROM), nullptr);
    }
    std::ostringstream log;
    log << std::ifstream(dir / kLogFileName).rdbuf();
    // The notice is logged right after the success line, under NOTICE (hid).
    EXPECT_NE(
        log.str().find(" OpenDeviceUsb( 0416, a316) Success\n NOTICE (hid): layout guessed\n"),
        std::string::npos)
        << log.str();
    EXPECT_EQ(host.warnings, std::vector<std::string>{"layout guessed"});
    std::error_code ignored;
    // Cleanup errors go into ignored instead of being thrown.
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace quorvix
