// The program-wide state that the operations share, passed explicitly to each of them,
// together with the platform services they call.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/platform.h"
#include "diag/log_file.h"
#include "usb/device_slot.h"
#include "usb/hid.h"

namespace quorvix {

class FtpClient;

using LogBuffer = std::array<char, 256>;

struct Context {
    Context(Host& host, Clock& clock, HidBackend& hid) : host(host), clock(clock), hid(hid) {}

    Host& host;
    Clock& clock;
    HidBackend& hid;
    FtpClient* ftp = nullptr;

    // Diagnostics.
    LogFile logFile;
    LogBuffer logBuffer{};
    bool debugToStderr = false;
    int quietAlerts = 1;

    // Shell and wizard.
    int betaMode = 0;
    int mpMode = 0;
    std::int32_t STATUS_OF_PNG = -2;
    std::int32_t lastPaintedState = 0;
    int painting = 0;
    int pollBusy = 0;
    int p3p4Seen = 0;
    int onlineVersionShown = 0;
    int compatChecked = 0;

    // USB link. The operations look only at the board of this id (see BoardIdOf); empty:
    // at the first board that answers.
    std::string boardId;
    DeviceSlot aCodeDevice;
    DeviceSlot boardDevice;
    std::array<std::uint8_t, 65> OutputReport{};
    std::array<std::uint8_t, 256> InputReport{};
    std::array<std::uint8_t, 64> StatusReport{};
    int ldromFound = 0;

    // Boot loader.
    std::int32_t packNo = 1;
    std::uint16_t expectedFinalCkSum = 0;

    // Firmware images and the update index.
    std::int32_t dataTotalLen = 0;
    int downloadDone = 0;
    int versionLookup = 0;
    std::array<char, 12> latestVersion{};

    // Board commands.
    int quitAFollowUp = 1;
    int cmd30Sent = 0;
};

}  // namespace quorvix
