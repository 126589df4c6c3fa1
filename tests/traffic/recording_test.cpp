// Reading a recording: what is not one is refused with its line.
#include "sim/recording.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvix::sim {
namespace {

using ::testing::HasSubstr;

// The first line of every recording in these tests: the format's name and version, with a line
// end.
constexpr std::string_view kHeader = R"({"recording":"quorvix-hid","version":1})"
                                     "\n";

TEST(Recording, ReadsEachCallsFields) {
    std::string error;
    const auto calls = ParseRecording(
        std::string(kHeader) +
            "\n"
            R"({"t":1,"us":2,"call":"read","board":"b","handle":3,"timeout_ms":9,"result":"ok","data":"05ff00"})"
            "\r\n"
            R"({"t":1,"us":2,"call":"write","board":"b","handle":3,"data":"","result":"failed","error":1167})",
        error);
    ASSERT_TRUE(calls.has_value()) << error;
    ASSERT_EQ(calls->size(), 2u);
    const RecordedCall& read = (*calls)[0];
    EXPECT_EQ(read.line, 3u);
    EXPECT_EQ(read.kind, CallKind::read);
    // The record's "us" field becomes durationUs.
    EXPECT_EQ(read.durationUs, 2u);
    EXPECT_EQ(read.handle, 3u);
    // The hex text "05ff00" gives three bytes. An empty "data", as on the write, gives none.
    EXPECT_EQ(read.data, (std::vector<std::uint8_t>{0x05, 0xFF, 0x00}));
    const RecordedCall& write = (*calls)[1];
    EXPECT_EQ(write.line, 4u);
    // The failed write keeps its error number, taken from "error".
    EXPECT_EQ(write.status, HidStatus::failed);
    EXPECT_EQ(write.error, 1167u);
}

// Each case checks only that parsing gives no calls and that the error contains the given text.
// The full message may say more, such as the line.
TEST(Recording, RefusesWhatIsNotARecording) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::string header(kHeader);
    const Case cases[] = {
        {"", "empty"},
        {R"({"recording":"other","version":1})", "not a recording of HID traffic"},
        {R"({"recording":"quorvix-hid","version":2})", "another version"},
        {header + "{\"call\":", "line 2: unexpected end at column 9"},
        {header + "[1]", "line 2: not a JSON object"},
        {header + R"({"t":0,"us":0,"call":"reset"})", "line 2: unknown call \"reset\""},
        {header + R"({"t":0,"us":0,"call":"close","board":"b"})", "line 2: \"handle\" is missing"},
        {header + R"({"t":0,"call":"enumerate","devices":[]})", "line 2: \"us\" is missing"},
        {header +
             R"({"t":0,"us":0,"call":"write","board":"b","handle":1,"data":"0a1","result":"ok"})",
         "\"data\" has an odd number of hex digits"},
        {header +
             R"({"t":0,"us":0,"call":"write","board":"b","handle":1,"data":"zz","result":"ok"})",
         "\"data\" is not hex"},
        {header +
             R"({"t":0,"us":0,"call":"write","board":"b","handle":1,"data":"00","result":"timeout"})",
         "\"result\" is not a result of this call"},
        {header + R"({"t":0,"us":0,"call":"read","board":"b","handle":1,"result":"failed"})",
         "\"error\" is missing"},
        {header +
             R"({"t":0,"us":0,"call":"open","board":"b","path":"b","vid":"04x6","pid":"a316","result":"ok","handle":1})",
         "\"vid\" is not a 4-digit hex id"},
        {header + R"({"t":0,"us":1.5,"call":"enumerate","devices":[]})", "only whole numbers"},
        {header + std::string(40, '[') + std::string(40, ']'), "nested too deeply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        // The parse must give nothing at all, not the calls up to the bad line.
        EXPECT_FALSE(ParseRecording(c.text, error).has_value());
        EXPECT_THAT(error, HasSubstr(c.error));
    }
}

}  // namespace
}  // namespace quorvix::sim
