// The Windows HID backend against the devices that the system (or Wine) presents, where
// the board is never attached (the tests filter by its ids and expect none of them), and
// its device on a pipe in the place of the board.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "diag/diag.h"
#include "tests/support/rig.h"
#include "usb/open_device.h"
#include "usb/product_table.h"
#include "usb/system_hid.h"
#include "usb/windows_hid_device.h"

namespace quorvix {
namespace {

// Every vendor and product id the board can present. The board is never attached, so no listed
// interface may carry any of them.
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
    // A second listing must give the same paths in the same order.
    const auto second = backend->enumerate();
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(second[i].path, first[i].path);
}

TEST(WindowsHid, SearchesForTheBoardFindNothingAndLogNothing) {
    const auto backend = MakeSystemHidBackend();
    testing::Rig rig;
    // The context runs over the real backend with a log opened, so any line a failed search writes
    // would show past the log's opening <pre> line.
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
    // The path names an interface that doesn't exist, so the open must end as failed, not as a
    // permission error.
    const HidOpenResult opened =
        backend->open({"\\\\?\\hid#vid_0416&pid_a316#0&0&0#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                       0x0416, 0xA316});
    EXPECT_EQ(opened.device, nullptr);
    EXPECT_EQ(opened.error, HidOpenError::failed);
}

// The device's read, write, time-out and padding paths on a message pipe in the place of
// a HID interface: the pipe's far end is the board. Pipes keep each report whole, as the
// HID class driver does.
class PipeBoard {
public:
    // The process id and a counter make each pipe name unique, across tests in one process and
    // across processes running at once.
    explicit PipeBoard(ReportLengths lengths) {
        static int count = 0;
        const std::wstring name = L"\\\\.\\pipe\\quorvix-hid-test-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(count++);
        // The host end is overlapped and in message mode with a single instance; it becomes the
        // device's handle, so the device reads and writes through the pipe.
        HANDLE host = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                       PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                                       4096, 4096, 0, nullptr);
        // The board end is a plain synchronous client handle, connected to the single instance
        // created above.
        board_ = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             0, nullptr);
        // The device is made only if the host end exists; ready() checks both ends.
        if (host != INVALID_HANDLE_VALUE) device = MakeWindowsHidDevice(host, lengths);
    }
    ~PipeBoard() { closeBoard(); }
    PipeBoard(const PipeBoard&) = delete;
    PipeBoard& operator=(const PipeBoard&) = delete;

    bool ready() const { return device != nullptr && board_ != INVALID_HANDLE_VALUE; }
    // One input report from the board.
    bool send(const std::vector<std::uint8_t>& report) {
        DWORD written = 0;
        // A short write counts as a failure, so a send either puts the whole report in the pipe or
        // fails.
        return WriteFile(board_, report.data(), static_cast<DWORD>(report.size()), &written,
                         nullptr) &&
               written == report.size();
    }
    // The next output report that reached the board.
    std::vector<std::uint8_t> received() {
        // 4096 bytes matches the pipe buffer, so any output report fits in one read. A failed read
        // returns an empty vector, which no expected report equals.
        std::vector<std::uint8_t> report(4096);
        DWORD got = 0;
        if (!ReadFile(board_, report.data(), static_cast<DWORD>(report.size()), &got, nullptr)) {
            return {};
        }
        report.resize(got);
        return report;
    }
    // The handle is marked closed, so the destructor doesn't close it a second time.
    void closeBoard() {
        if (board_ != INVALID_HANDLE_VALUE) CloseHandle(board_);
        board_ = INVALID_HANDLE_VALUE;
    }

    std::unique_ptr<HidDevice> device;

private:
    HANDLE board_ = INVALID_HANDLE_VALUE;
};

constexpr ReportLengths kBoardLengths{65, 65};

TEST(WindowsHidDevice, PadsAShorterReportToTheOutputReportLength) {
    PipeBoard pipe(kBoardLengths);
    ASSERT_TRUE(pipe.ready());
    std::vector<std::uint8_t> command(32, 0);
    command[0] = 0x05;
    command[1] = 0x04;
    command[31] = 0x7F;
    // The 32-byte write must reach the board as 65 bytes: the command followed by 33 zeros.
    ASSERT_TRUE(pipe.device->write(command));
    std::vector<std::uint8_t> expected(65, 0);
    std::copy(command.begin(), command.end(), expected.begin());
    EXPECT_EQ(pipe.received(), expected);
}

TEST(WindowsHidDevice, ReadsAWholeReportIdFirst) {
    PipeBoard pipe(kBoardLengths);
    ASSERT_TRUE(pipe.ready());
    std::vector<std::uint8_t> reply(65);
    for (std::size_t i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<std::uint8_t>(i * 3);
    ASSERT_TRUE(pipe.send(reply));
    std::array<std::uint8_t, 65> buffer{};
    // All 65 bytes come back in the order sent, the first byte included.
    const HidReadResult got = pipe.device->read(buffer, 1000);
    EXPECT_EQ(got.status, HidStatus::ok);
    EXPECT_EQ(got.bytes, 65u);
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), buffer.begin()));
}

// The read is given up at its time-out and the handle stays usable: the next report
// arrives whole.
TEST(WindowsHidDevice, AReadWithoutInputTimesOutAndTheNextOneStillWorks) {
    PipeBoard pipe(kBoardLengths);
    ASSERT_TRUE(pipe.ready());
    std::array<std::uint8_t, 65> buffer{};
    const ULONGLONG start = GetTickCount64();
    const HidReadResult idle = pipe.device->read(buffer, 100);
    EXPECT_EQ(idle.status, HidStatus::timeout);
    EXPECT_EQ(idle.bytes, 0u);
    // The 10 ms slack allows for the tick count's coarse resolution.
    EXPECT_GE(GetTickCount64() - start, 90u);
    EXPECT_EQ(pipe.device->read(buffer, 0).status, HidStatus::timeout);

    std::vector<std::uint8_t> reply(65, 0xA5);
    // After two timed-out reads the handle still takes a report whole: all 65 bytes, with the last
    // one 0xA5.
    ASSERT_TRUE(pipe.send(reply));
    const HidReadResult got = pipe.device->read(buffer, 1000);
    EXPECT_EQ(got.status, HidStatus::ok);
    EXPECT_EQ(got.bytes, 65u);
    EXPECT_EQ(buffer[64], 0xA5);
}

TEST(WindowsHidDevice, ADeviceThatHasGoneFailsWithTheSystemsCode) {
    PipeBoard pipe(kBoardLengths);
    ASSERT_TRUE(pipe.ready());
    // With the board end closed, read and write both fail, and lastError holds a nonzero system
    // code after each.
    pipe.closeBoard();
    std::array<std::uint8_t, 65> buffer{};
    EXPECT_EQ(pipe.device->read(buffer, 1000).status, HidStatus::failed);
    EXPECT_NE(pipe.device->lastError(), 0u);
    EXPECT_FALSE(pipe.device->write(std::vector<std::uint8_t>(65, 0)));
    EXPECT_NE(pipe.device->lastError(), 0u);
}

}  // namespace
}  // namespace quorvix
