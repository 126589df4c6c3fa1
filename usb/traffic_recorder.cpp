/*
 * Turns each HID call into one JSON object per line, built by hand. Helpers append quoted and
 * escaped strings, unsigned numbers and lowercase hex to a line buffer, with a comma before every
 * field but the first. record chooses the fields by call kind. finishLine closes the object, then
 * writes and flushes the line. The first write, flush or close error is kept, stops all later
 * writes, and is what close reports.
 */
#include "usb/traffic_recorder.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "usb/board_choice.h"

namespace quorvix {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

#if defined(_WIN32)
constexpr std::string_view kSystem = "windows";
#elif defined(__linux__)
constexpr std::string_view kSystem = "linux";
#else
constexpr std::string_view kSystem = "other";
#endif

// Writes the low 4*digits bits of value as exactly that many hex characters, most significant
// first: AddHex(line, 0x3a, 4) appends "003a".
void AddHex(std::string& line, std::uint32_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        line += kHexDigits[(value >> shift) & 0xF];
}

void AddString(std::string& line, std::string_view text) {
    line += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            line += '\\';
            line += c;
        } else if (byte < 0x20) {
            line += "\\u";
            AddHex(line, byte, 4);
        } else {
            line += c;
        }
    }
    line += '"';
}

void AddField(std::string& line, std::string_view key) {
    // Every line starts as "{", so a size of 1 means no field has been written yet.
    if (line.size() > 1) line += ',';
    AddString(line, key);
    line += ':';
}

void AddField(std::string& line, std::string_view key, std::string_view text) {
    AddField(line, key);
    AddString(line, text);
}

void AddField(std::string& line, std::string_view key, std::uint64_t value) {
    AddField(line, key);
    line += std::to_string(value);
}

void AddHexField(std::string& line, std::string_view key, std::span<const std::uint8_t> bytes) {
    AddField(line, key);
    line += '"';
    for (const std::uint8_t byte : bytes)
        AddHex(line, byte, 2);
    line += '"';
}

void AddIds(std::string& line, const HidDeviceInfo& info) {
    AddField(line, "path", info.path);
    AddField(line, "vid");
    line += '"';
    AddHex(line, info.vendorId, 4);
    // Closes the vid value and opens the pid field inline, because the line already holds fields
    // and so needs the comma anyway.
    line += "\",\"pid\":\"";
    AddHex(line, info.productId, 4);
    line += '"';
    // The port names the board across its identities; a replay follows the board by it.
    if (!info.port.empty()) AddField(line, "port", info.port);
    if (!info.serial.empty()) AddField(line, "serial", info.serial);
}

std::string_view CallName(HidCallKind kind) {
    switch (kind) {
        case HidCallKind::enumerate:
            return "enumerate";
        case HidCallKind::open:
            return "open";
        case HidCallKind::write:
            return "write";
        case HidCallKind::read:
            return "read";
        case HidCallKind::close:
            return "close";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

std::string_view OpenResultName(HidOpenError error) {
    switch (error) {
        case HidOpenError::none:
            return "ok";
        case HidOpenError::permissionDenied:
            return "permission-denied";
        case HidOpenError::failed:
            return "failed";
    }
    return "?";
}

std::string_view StatusName(HidStatus status) {
    switch (status) {
        case HidStatus::ok:
            return "ok";
        case HidStatus::timeout:
            return "timeout";
        case HidStatus::failed:
            return "failed";
    }
    return "?";
}

void AddDevices(std::string& line, std::span<const HidDeviceInfo> devices) {
    AddField(line, "devices");
    line += '[';
    for (const HidDeviceInfo& info : devices) {
        // The first device follows the "[" directly, and each later one is preceded by a comma.
        if (line.back() != '[') line += ',';
        line += "{\"board\":";
        AddString(line, BoardIdOf(info));
        AddIds(line, info);
        line += '}';
    }
    line += ']';
}

void AddResult(std::string& line, const HidCall& call) {
    AddField(line, "result", StatusName(call.status));
    // Only failures carry the error code; successes and timeouts have none.
    if (call.status == HidStatus::failed) AddField(line, "error", call.error);
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    char text[32] = "";
    if (const std::tm* utc = std::gmtime(&now))
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
    return text;
}

}  // namespace

bool TrafficRecorder::open(const std::string& path, std::string_view program,
                           std::string_view backend) {
    // Closing first allows a used recorder to be opened again. Clearing error_ afterwards keeps a
    // past failure from carrying over.
    close();
    error_.clear();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error_ = path + ": " + std::strerror(errno);
        return false;
    }
    line_ = "{";
    AddField(line_, "recording", kRecordingFormat);
    AddField(line_, "version", kRecordingVersion);
    AddField(line_, "program", program);
    AddField(line_, "system", kSystem);
    AddField(line_, "backend", backend);
    AddField(line_, "start", UtcNow());
    finishLine();
    // When the header can't be written the file stays open, but finishLine then drops every later
    // line.
    return error_.empty();
}

void TrafficRecorder::record(const HidCall& call) {
    // Calls made before a successful open, or after close, are ignored.
    if (file_ == nullptr) return;
    line_ = "{";
    AddField(line_, "t", call.atUs);
    AddField(line_, "us", call.durationUs);
    AddField(line_, "call", CallName(call.kind));
    // Enumerate lines carry a board per device in the devices list instead.
    if (call.kind != HidCallKind::enumerate) AddField(line_, "board", call.board);
    switch (call.kind) {
        case HidCallKind::enumerate:
            AddDevices(line_, call.devices);
            break;
        case HidCallKind::open:
            if (call.device != nullptr) AddIds(line_, *call.device);
            AddField(line_, "result", OpenResultName(call.openError));
            // A handle of 0 is not written.
            if (call.handle != 0) AddField(line_, "handle", call.handle);
            break;
        case HidCallKind::write:
            AddField(line_, "handle", call.handle);
            AddHexField(line_, "data", call.data);
            AddResult(line_, call);
            break;
        case HidCallKind::read:
            AddField(line_, "handle", call.handle);
            AddField(line_, "timeout_ms", call.timeoutMs);
            AddResult(line_, call);
            // Read data is written only on success, while write data is written whatever the
            // result.
            if (call.status == HidStatus::ok) AddHexField(line_, "data", call.data);
            break;
        case HidCallKind::close:
            AddField(line_, "handle", call.handle);
            break;
    }
    finishLine();
}

void TrafficRecorder::finishLine() {
    line_ += "}\n";
    // After the first failure nothing more is written, so error_ keeps the first reason.
    if (!error_.empty()) return;
    if (std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size() ||
        std::fflush(file_) != 0) {
        error_ = std::string("writing the recording failed: ") + std::strerror(errno);
    }
}

bool TrafficRecorder::close() {
    if (file_ == nullptr) return error_.empty();
    // A write error already stored takes precedence over a close error.
    if (std::fclose(file_) != 0 && error_.empty())
        error_ = std::string("closing the recording failed: ") + std::strerror(errno);
    // Cleared even when fclose fails, so a second close only returns the stored result.
    file_ = nullptr;
    return error_.empty();
}

}  // namespace quorvix
