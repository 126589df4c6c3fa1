/*
 * Turns a recording's text into RecordedCall values. ParseRecording splits it into lines, skips
 * blank ones, parses each with ParseJson, checks the first non-blank line as the header and hands
 * each later one to ReadCall. ReadCall picks the call kind from the "call" text and reads that
 * kind's fields through Fields, which writes only the first problem into the shared error string.
 * Any problem stops the whole parse and is returned with its line number; LoadRecording puts the
 * file path in front.
 */
#include "sim/recording.h"

#include <array>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

#include "sim/json_value.h"

namespace quorvix::sim {

namespace {

constexpr std::string_view kFormat = "quorvix-hid";
constexpr std::int64_t kVersion = 1;

// The order must match CallKind: ReadCall casts the index found here to CallKind, and CallName
// indexes this array by it.
constexpr std::array<std::string_view, 5> kCallNames = {"enumerate", "open", "write", "read",
                                                        "close"};

// Reads one record's fields; the first problem is kept in error.
class Fields {
public:
    Fields(const JsonValue& object, std::string& error) : object_(object), error_(error) {}

    // On failure a reference to a static empty string is returned, so callers can keep reading
    // fields while only the first problem is reported.
    const std::string& text(std::string_view key) {
        static const std::string none;
        const JsonValue* value = object_.find(key);
        if (value == nullptr || value->type != JsonValue::Type::string) {
            fail(key, "is missing or not a text");
            return none;
        }
        return value->text;
    }

    std::uint64_t number(std::string_view key) {
        const JsonValue* value = object_.find(key);
        // Negative numbers are refused, so the cast below never wraps.
        if (value == nullptr || value->type != JsonValue::Type::number || value->number < 0) {
            fail(key, "is missing or not a whole number");
            return 0;
        }
        return static_cast<std::uint64_t>(value->number);
    }

    std::uint32_t number32(std::string_view key) {
        const std::uint64_t value = number(key);
        // The value is still truncated to 32 bits, but the error is set, so the caller throws the
        // record away.
        if (value > UINT32_MAX) fail(key, "is too large");
        return static_cast<std::uint32_t>(value);
    }

    // Any non-empty hex text whose value fits 16 bits is taken, so "4f" reads 0x4f; a value above
    // 0xffff or a trailing non-hex character fails.
    std::uint16_t id(std::string_view key) {
        const std::string& hex = text(key);
        std::uint16_t value = 0;
        const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
        if (ec != std::errc() || end != hex.data() + hex.size() || hex.empty())
            fail(key, "is not a 4-digit hex id");
        return value;
    }

    std::vector<std::uint8_t> bytes(std::string_view key) {
        const std::string& hex = text(key);
        // Two digits make one byte. With an odd count the error is set and the last digit is
        // dropped, so "abc" yields the single byte 0xab.
        std::vector<std::uint8_t> out(hex.size() / 2);
        if (hex.size() % 2 != 0) fail(key, "has an odd number of hex digits");
        for (std::size_t i = 0; i < out.size(); ++i) {
            const auto [end, ec] =
                std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, out[i], 16);
            if (ec != std::errc() || end != hex.data() + 2 * i + 2) fail(key, "is not hex");
        }
        return out;
    }

    HidDeviceInfo device() {
        return {text("path"), id("vid"), id("pid"), optionalText("port"), optionalText("serial")};
    }

    std::string optionalText(std::string_view key) {
        const JsonValue* value = object_.find(key);
        // An absent key gives empty text; a present key of another type is still an error, through
        // text.
        if (value == nullptr) return {};
        return text(key);
    }

    const JsonValue& object() const { return object_; }
    bool ok() const { return error_.empty(); }
    void fail(std::string_view key, std::string_view problem) {
        if (error_.empty()) error_ = "\"" + std::string(key) + "\" " + std::string(problem);
    }

private:
    const JsonValue& object_;
    std::string& error_;
};

// timeoutAllowed is true only for reads, so a write recorded as timing out is refused. The error
// code is read only for a failure; other results leave it 0.
void ReadStatus(Fields& fields, RecordedCall& call, bool timeoutAllowed) {
    const std::string& result = fields.text("result");
    if (result == "ok") {
        call.status = HidStatus::ok;
    } else if (result == "timeout" && timeoutAllowed) {
        call.status = HidStatus::timeout;
    } else if (result == "failed") {
        call.status = HidStatus::failed;
        call.error = fields.number32("error");
    } else {
        fields.fail("result", "is not a result of this call");
    }
}

// The device is read whatever the result. A handle is read only for a successful open, so a
// refused or failed open leaves the handle at 0.
void ReadOpen(Fields& fields, RecordedCall& call) {
    call.device = fields.device();
    const std::string& result = fields.text("result");
    if (result == "ok") {
        call.openError = HidOpenError::none;
        call.handle = fields.number32("handle");
    } else if (result == "permission-denied") {
        call.openError = HidOpenError::permissionDenied;
    } else if (result == "failed") {
        call.openError = HidOpenError::failed;
    } else {
        fields.fail("result", "is not an open's result");
    }
}

void ReadEnumeration(Fields& fields, RecordedCall& call, std::string& error) {
    const JsonValue* devices = fields.object().find("devices");
    if (devices == nullptr || devices->type != JsonValue::Type::array)
        return fields.fail("devices", "is missing or not a list");
    for (const JsonValue& entry : devices->items) {
        if (entry.type != JsonValue::Type::object)
            return fields.fail("devices", "holds a non-object");
        // error is the string that the record's Fields writes to, so a bad device entry still
        // keeps only the first problem. That problem makes the whole record fail when ok is
        // checked after the loop.
        Fields device(entry, error);
        call.devices.push_back(device.device());
    }
}

std::optional<RecordedCall> ReadCall(const JsonValue& object, std::string& error) {
    Fields fields(object, error);
    RecordedCall call;
    const std::string& name = fields.text("call");
    // kind ends at kCallNames.size() when the name is none of the five.
    std::size_t kind = 0;
    while (kind < kCallNames.size() && kCallNames[kind] != name)
        ++kind;
    // A missing or non-text "call" is reported as such before the result of the name lookup is
    // used.
    if (!fields.ok()) return std::nullopt;
    if (kind == kCallNames.size()) {
        error = "unknown call \"" + name + "\"";
        return std::nullopt;
    }
    call.kind = static_cast<CallKind>(kind);
    // Every kind carries "us"; only enumerate has no board or handle.
    call.durationUs = fields.number("us");
    if (call.kind == CallKind::enumerate) {
        ReadEnumeration(fields, call, error);
        return fields.ok() ? std::optional(std::move(call)) : std::nullopt;
    }
    call.board = fields.text("board");
    if (call.kind == CallKind::open) {
        ReadOpen(fields, call);
    } else {
        call.handle = fields.number32("handle");
    }
    // Only write and read carry a status, and only a read may have timed out.
    if (call.kind == CallKind::write || call.kind == CallKind::read)
        ReadStatus(fields, call, call.kind == CallKind::read);
    // Data is required for every write, but for a read only when it succeeded, so a timed-out or
    // failed read has no bytes.
    if (call.kind == CallKind::write ||
        (call.kind == CallKind::read && call.status == HidStatus::ok))
        call.data = fields.bytes("data");
    return fields.ok() ? std::optional(std::move(call)) : std::nullopt;
}

bool CheckHeader(const JsonValue& header, std::string& error) {
    const JsonValue* format = header.find("recording");
    const JsonValue* version = header.find("version");
    // The header needs the format name and version 1 as a whole number; no other field of it is
    // checked.
    if (format == nullptr || format->text != kFormat) {
        error = "not a recording of HID traffic (no \"recording\":\"quorvix-hid\" header)";
        return false;
    }
    if (version == nullptr || version->type != JsonValue::Type::number ||
        version->number != kVersion) {
        error = "a recording of another version than 1";
        return false;
    }
    return true;
}

}  // namespace

std::string_view CallName(CallKind kind) {
    return kCallNames[static_cast<std::size_t>(kind)];
}

std::optional<std::vector<RecordedCall>> ParseRecording(std::string_view text, std::string& error) {
    std::vector<RecordedCall> calls;
    std::size_t lineNumber = 0;
    bool headerSeen = false;
    while (!text.empty()) {
        // find returns npos on a last line without a newline; min turns that into the text's end,
        // and the remove_prefix below then empties text so the loop ends.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // Blank lines are counted too, so the numbers match the file's own lines.
        ++lineNumber;
        // The CR of a CRLF ending is dropped before parsing.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        std::string problem;
        std::optional<JsonValue> value = ParseJson(line, problem);
        // A valid JSON value that is not an object becomes a problem; the branches below require
        // problem to be empty, so they only dereference value when parsing succeeded.
        if (value && value->type != JsonValue::Type::object) problem = "not a JSON object";
        std::optional<RecordedCall> call;
        // The first non-blank line must be the header; if CheckHeader refuses it, its problem ends
        // the parse below, and after it every line is a call.
        if (problem.empty() && !headerSeen) {
            headerSeen = CheckHeader(*value, problem);
        } else if (problem.empty() && (call = ReadCall(*value, problem))) {
            call->line = lineNumber;
            calls.push_back(std::move(*call));
        }
        if (!problem.empty()) {
            error = "line " + std::to_string(lineNumber) + ": " + problem;
            return std::nullopt;
        }
    }
    // A text with only blank lines never sets headerSeen and is refused.
    if (!headerSeen) {
        error = "empty: not a recording of HID traffic";
        return std::nullopt;
    }
    return calls;
}

std::optional<std::vector<RecordedCall>> LoadRecording(const std::string& path,
                                                       std::string& error) {
    // Binary mode keeps CR bytes, which ParseRecording strips itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": can't be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::optional<std::vector<RecordedCall>> calls = ParseRecording(text.str(), error);
    if (!calls) error = path + ": " + error;
    return calls;
}

}  // namespace quorvix::sim
