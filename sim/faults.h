// Faults that the simulated board can be told to show, written NAME or NAME@K.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvix::sim {

struct Fault {
    std::string name;
    std::optional<std::uint64_t> arg;
};

class FaultSet {
public:
    // Adds "NAME" or "NAME@K"; false with a reason when the name is unknown or K is
    // missing, present where it must not be, or not a number.
    bool add(std::string_view entry, std::string& error);
    bool has(std::string_view name) const;
    // K of the named fault, if it is switched on.
    std::optional<std::uint64_t> arg(std::string_view name) const;
    // One line per known fault, for --help.
    static std::string describe();

private:
    std::vector<Fault> faults_;
};

}  // namespace quorvix::sim
