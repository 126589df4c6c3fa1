// The check that an image from outside the program (a download, a file the user picks)
// passes before it is decoded for a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "core/context.h"
#include "firmware/hex_image.h"

namespace quorvix {

// What a well-formed image text holds.
struct HexImageSummary {
    std::size_t lines = 0;
    std::size_t dataRecords = 0;
    std::size_t dataBytes = 0;
    std::size_t lastRecordBytes = 0;
    bool extendedLinearAddress = false;  // the text begins with ":020000040000FA"
    std::optional<std::uint32_t> startLinearAddress;
};

// The most an A image can hold: the first packet's length field reaches this far.
inline constexpr std::uint32_t kMaxImageBytes = 131'071;

// Every line well formed with a right checksum, and the shape that the decoders take:
// an extended linear (or segment) address record for address 0 first, data records
// contiguous from address 0 (all of at least 16 bytes but the last), further extended
// address records only where the data go on into the next 64 KB segment, an optional
// start linear address record, then the end-of-file record. LF or CR LF line ends,
// either case.
bool VerifyHexImage(std::string_view text, HexProblem& problem);

// The same walk, lenient only about the first record (an image may begin with its
// data), giving what the text holds.
bool DescribeHexImage(std::string_view text, HexImageSummary& summary, HexProblem& problem);

// "The image "NAME" can't be used: line N: REASON." for an alert or a message.
std::string DescribeProblem(std::string_view name, const HexProblem& problem);

// Runs VerifyHexImage; on failure logs and shows an "ERROR (image)" alert naming `name`
// and the first bad line, and gives 0. Gives 1 for an image fit for a device.
int CheckImageBeforeUse(Context& ctx, std::string_view name, std::string_view text);

// The B chip's size: its image may hold no more.
inline constexpr std::size_t kBImageBytes = 0x2000;

// CheckImageBeforeUse for a B image, which the transfer sends in records of 16 bytes: a
// record of another size would be skipped, and the chip holds kBImageBytes.
int CheckBImageBeforeUse(Context& ctx, std::string_view name, std::string_view text);

// The same for a file opened for reading ("tmp.hex", a file the user picked): reads it
// from its position to its end and seeks back there, so that the caller decodes the
// very file it checked. A file that can't be read fails the check with its alert.
int CheckImageFileBeforeUse(Context& ctx, std::string_view name, std::FILE* file);

}  // namespace quorvix
