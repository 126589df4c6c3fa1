// A small JSON reader for the lines of a recording: objects, arrays, strings, whole numbers,
// true, false and null.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvix::sim {

struct JsonValue {
    enum class Type { null, boolean, number, string, array, object };
    Type type = Type::null;
    bool boolean = false;
    std::int64_t number = 0;
    std::string text;
    std::vector<JsonValue> items;
    struct Member;
    std::vector<Member> members;

    // The member named key of an object, or null.
    const JsonValue* find(std::string_view key) const;
};

struct JsonValue::Member {
    std::string key;
    JsonValue value;
};

// The value the whole text holds; nothing, with the reason in error, when it is not one
// JSON value or uses what this reader leaves out (fractions, exponents).
std::optional<JsonValue> ParseJson(std::string_view text, std::string& error);

}  // namespace quorvix::sim
