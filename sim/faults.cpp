/*
 * Holds the fixed table of known faults, with whether each needs an @K argument and its help line.
 * FaultSet::add checks "NAME" or "NAME@K" against that table and appends the fault. has and arg
 * look faults up by name, and describe builds the help text from the table.
 */
#include "sim/faults.h"

#include <algorithm>
#include <charconv>

namespace quorvix::sim {

namespace {

struct KnownFault {
    std::string_view name;
    bool takesArg;
    std::string_view help;
};

// takesArg decides whether add demands or refuses the "@K" part.
constexpr KnownFault kKnownFaults[] = {
    {"no-reply", true, "no-reply@K      the boot loader answers no packet from packet K on"},
    {"bad-checksum", true, "bad-checksum@K  a wrong checksum in the reply to packet K"},
    {"stale", true, "stale@N         N stale replies before each right one"},
    {"unplug", true, "unplug@K        the boot loader leaves the bus at packet K"},
    {"bad-final", false, "bad-final       a wrong final checksum"},
    {"lost-status", true, "lost-status@N   N reports that are not the echo after every data line"},
    {"bad-echo", true, "bad-echo@K      a wrong echo for B record K"},
    {"refuse", false, "refuse          the refusal 01 01 03 instead of the awaited status"},
    {"no-c4", false, "no-c4           the board never reports 0xC4"},
    {"no-d0", false, "no-d0           the board never reports 0xD0"},
    {"ldrom-delay", true, "ldrom-delay@MS  the boot loader appears MS ms after start A"},
    {"quiet-burn", true, "quiet-burn@MS   the board sends nothing for MS ms after burn B"},
    {"stuck-ldrom", false, "stuck-ldrom     the boot loader ignores CMD_RUN_APROM"},
};

// An exact, case-sensitive match of the whole name, or nullptr.
const KnownFault* Find(std::string_view name) {
    const auto* found = std::find_if(std::begin(kKnownFaults), std::end(kKnownFaults),
                                     [&](const KnownFault& f) { return f.name == name; });
    return found == std::end(kKnownFaults) ? nullptr : found;
}

}  // namespace

bool FaultSet::add(std::string_view entry, std::string& error) {
    const auto at = entry.find('@');
    // Without '@' the whole entry is the name.
    const std::string_view name = entry.substr(0, at);
    const KnownFault* known = Find(name);
    if (known == nullptr) {
        error = "unknown fault \"" + std::string(name) + "\"";
        return false;
    }
    Fault fault{std::string(name), std::nullopt};
    if (at != std::string_view::npos) {
        const std::string_view digits = entry.substr(at + 1);
        std::uint64_t value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // Rejects "NAME@", signs, trailing characters and values past 64 bits.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
            error = "fault \"" + std::string(entry) + "\": K must be a whole number";
            return false;
        }
        fault.arg = value;
    }
    // "bad-final@2" is refused for carrying K, and a bare "stale" for lacking it.
    if (known->takesArg != fault.arg.has_value()) {
        error = "fault \"" + std::string(entry) +
                "\": " + (known->takesArg ? "needs @K" : "takes no @K");
        return false;
    }
    // Duplicates are kept, and arg returns the first one that was added.
    faults_.push_back(std::move(fault));
    return true;
}

bool FaultSet::has(std::string_view name) const {
    return std::any_of(faults_.begin(), faults_.end(),
                       [&](const Fault& f) { return f.name == name; });
}

std::optional<std::uint64_t> FaultSet::arg(std::string_view name) const {
    for (const Fault& f : faults_) {
        // A fault without an argument gives nullopt here even when present, so has is the test for
        // those.
        if (f.name == name) return f.arg;
    }
    return std::nullopt;
}

std::string FaultSet::describe() {
    std::string text;
    for (const KnownFault& f : kKnownFaults)
        (text += "  ") += std::string(f.help) + "\n";
    return text;
}

}  // namespace quorvix::sim
