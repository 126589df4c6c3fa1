// The recording of a session's HID traffic: a header line, then one JSON object per line
// for each call, flushed line by line so that a session that crashes or is killed keeps
// what it did up to then.
//
//   {"recording":"quorvix-hid","version":1,"program":...,"system":...,"backend":...,"start":...}
//   {"t":US,"us":US,"call":"enumerate","devices":[{"board":B,"path":P,"vid":"0416","pid":"a316","port":...,"serial":...}]}
//   {"t":US,"us":US,"call":"open","board":B,"path":P,"vid":...,"pid":...,"result":"ok","handle":N}
//   {"t":US,"us":US,"call":"write","board":B,"handle":N,"data":HEX,"result":"ok"}
//   {"t":US,"us":US,"call":"read","board":B,"handle":N,"timeout_ms":MS,"result":"ok","data":HEX}
//   {"t":US,"us":US,"call":"close","board":B,"handle":N}
//
// "t" is the call's start and "us" its duration, in microseconds from the session's start.
// Open results are "ok", "permission-denied" or "failed"; write and read results "ok",
// "timeout" (reads) or "failed", a failure with the system's "error" code. Reports are
// in hex, report id first.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "usb/hid_call.h"

namespace quorvix {

inline constexpr std::string_view kRecordingFormat = "quorvix-hid";
inline constexpr int kRecordingVersion = 1;

class TrafficRecorder final : public HidCallSink {
public:
    TrafficRecorder() = default;
    TrafficRecorder(const TrafficRecorder&) = delete;
    TrafficRecorder& operator=(const TrafficRecorder&) = delete;
    ~TrafficRecorder() override { close(); }

    // Creates or empties the file and writes the header; false with the reason in error().
    bool open(const std::string& path, std::string_view program, std::string_view backend);
    void record(const HidCall& call) override;
    // False, with the reason in error(), when a line could not be written.
    bool close();
    const std::string& error() const { return error_; }

private:
    void finishLine();

    std::FILE* file_ = nullptr;
    std::string line_;
    std::string error_;
};

}  // namespace quorvix
