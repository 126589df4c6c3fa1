/*
 * Builds a JSON object as a string of comma-separated "key":value pairs and writes it as a single
 * line. Keys and string values pass through JsonString, while numbers, booleans and null go in as
 * plain text.
 */
#include "cli/json_line.h"

#include <cstdio>

namespace quorvix::cli {

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void JsonLine::key(std::string_view name) {
    // The comma goes before every key except the first.
    if (!body_.empty()) body_ += ',';
    body_ += JsonString(name) + ':';
}

JsonLine& JsonLine::add(std::string_view name, std::string_view value) {
    key(name);
    body_ += JsonString(value);
    return *this;
}

JsonLine& JsonLine::add(std::string_view name, std::uint64_t value) {
    key(name);
    body_ += std::to_string(value);
    return *this;
}

JsonLine& JsonLine::add(std::string_view name, double value) {
    key(name);
    char text[32];
    // Three decimals: 1.23456 becomes 1.235.
    std::snprintf(text, sizeof text, "%.3f", value);
    body_ += text;
    return *this;
}

JsonLine& JsonLine::add(std::string_view name, bool value) {
    key(name);
    body_ += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::addNull(std::string_view name) {
    key(name);
    body_ += "null";
    return *this;
}

void JsonLine::print() const {
    const std::string line = text() + "\n";
    // The line is built first and written with one fwrite, then flushed so a reading script gets
    // it at once.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace quorvix::cli
