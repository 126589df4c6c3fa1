// The simulated board: which of its identities are on the bus and when, the reports
// each identity takes and sends, and what it has been given to store. The transports
// (the in-process HID backend, the uhid device) present this one model.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "sim/faults.h"
#include "usb/product_table.h"

namespace quorvix::sim {

enum class Identity { application, x1, ldrom };
inline constexpr std::array kIdentities{Identity::application, Identity::x1, Identity::ldrom};

std::string_view IdentityName(Identity identity);

struct Arrival {
    Identity identity;
    std::uint32_t afterMs;  // after the model is made
};

struct BoardConfig {
    std::uint16_t appProductId = VIDPID_P3P4.productId;
    bool x1Family = false;
    std::vector<Arrival> initial;
    FaultSet faults;
    // How long the board takes to come back under a new identity.
    std::uint32_t ldromDelayMs = 1000;  // after start A
    std::uint32_t appDelayMs = 1000;    // after the boot loader's CMD_RUN_APROM
};

// The boards that --sim=BOARD names: none, app, app-028e, app-02ff, ldrom, ldrom-later
// (the boot loader arrives kLdromLaterMs after start), x1, x1-ldrom.
std::optional<BoardConfig> BoardConfigFor(std::string_view name);
inline constexpr std::string_view kBoardNames =
    "none, app, app-028e, app-02ff, ldrom, ldrom-later, x1, x1-ldrom";
inline constexpr std::uint32_t kLdromLaterMs = 3000;

class BootLoaderModel;
class AppInterfaceModel;

class BoardModel {
public:
    BoardModel(BoardConfig config, Clock& clock);
    ~BoardModel();
    BoardModel(const BoardModel&) = delete;
    BoardModel& operator=(const BoardModel&) = delete;

    VidPid ids(Identity identity) const;
    // The boot loader's reports carry no id (id 0); the application's and X1's do.
    static bool numbered(Identity identity) { return identity != Identity::ldrom; }

    bool isPresent(Identity identity);
    // Counts the identity's arrivals: a handle from an earlier arrival is dead.
    std::uint64_t generation(Identity identity);

    // Host to device: report[0] is the report id. False when the identity is absent.
    bool write(Identity identity, std::span<const std::uint8_t> report);
    // Device to host: the next input report, id first; none while nothing is due.
    std::optional<std::vector<std::uint8_t>> read(Identity identity);

    // Bus events, made by the identities' own models.
    void leaveBus(Identity identity);
    void arriveAfter(Identity identity, std::uint32_t ms);

    Clock& clock() { return clock_; }
    const AppInterfaceModel& app() const { return *app_; }
    const BoardConfig& config() const { return config_; }

    // What the board has been given: the boot loader's bytes in order, the B image by
    // address.
    std::vector<std::uint8_t> aprom;
    std::vector<std::uint8_t> bflash;
    // Writes aprom.bin and bflash.bin (those that hold anything) into dir.
    bool writeDumps(const std::string& dir, std::string& error) const;

private:
    struct Presence {
        bool present = false;
        std::optional<std::uint64_t> arrivesAtUs;
        std::uint64_t generation = 0;
    };
    Presence& update(Identity identity);

    BoardConfig config_;
    Clock& clock_;
    std::array<Presence, kIdentities.size()> presence_{};
    std::unique_ptr<BootLoaderModel> bootLoader_;
    std::unique_ptr<AppInterfaceModel> app_;
};

}  // namespace quorvix::sim
