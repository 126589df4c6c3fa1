// One JSON object on one line, built field by field, for output that scripts read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvix::cli {

class JsonLine {
public:
    JsonLine& add(std::string_view key, std::string_view value);
    JsonLine& add(std::string_view key, const char* value) {
        return add(key, std::string_view(value));
    }
    JsonLine& add(std::string_view key, std::uint64_t value);
    JsonLine& add(std::string_view key, int value) {
        return add(key, static_cast<std::uint64_t>(value < 0 ? 0 : value));
    }
    JsonLine& add(std::string_view key, double value);
    JsonLine& add(std::string_view key, bool value);
    JsonLine& addNull(std::string_view key);
    // "{...}" without a line end.
    std::string text() const { return body_.empty() ? "{}" : "{" + body_ + "}"; }
    // Writes the line to standard output at once, whole, and flushes it.
    void print() const;

private:
    void key(std::string_view name);
    std::string body_;
};

// A JSON string literal. Bytes outside printable ASCII are written \u00XX, so the line
// stays valid whatever a board or a file holds.
std::string JsonString(std::string_view text);

}  // namespace quorvix::cli
