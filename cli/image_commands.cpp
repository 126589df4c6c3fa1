// Commands that look at firmware images: the embedded ones, and HEX files decoded as an
// update would decode them.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/json_line.h"
#include "cli/session.h"
#include "diag/diag.h"
#include "firmware/catalogue.h"
#include "firmware/hex_image.h"
#include "firmware/hex_records.h"
#include "firmware/image_check.h"

namespace quorvix::cli {

namespace {

// Builds the JSON object for one embedded image. The id, text size and use are always present;
// then comes either the problem from DescribeHexImage or the image's line and data-byte counts,
// and only the A image also gets its final checksum.
JsonLine ImageLine(int id, std::string_view text, std::string_view use) {
    JsonLine line;
    line.add("event", "image").add("id", id).add("text_size", std::uint64_t{text.size()});
    line.add("use", use);
    HexImageSummary summary;
    HexProblem problem;
    if (!DescribeHexImage(text, summary, problem)) {
        // A failed description ends the object here, so "lines" and "data_bytes" are absent for
        // that image rather than zero.
        return line.add("problem", DescribeProblem(std::to_string(id), problem));
    }
    line.add("lines", std::uint64_t{summary.lines})
        .add("data_bytes", std::uint64_t{summary.dataBytes});
    if (id == kEmbeddedImageA)
        line.add("final_checksum", std::uint64_t{EmbeddedImageAFinalChecksum()});
    return line;
}

// Gives the command that writes each of the two update images; any other id shows "-".
const char* UseOf(int id) {
    return id == kEmbeddedImageA   ? "A code (UPDATE A)"
           : id == kEmbeddedImageB ? "B code (UPDATE B)"
                                   : "-";
}

// Lists every id from EmbeddedImageIds, either as one JSON line per image or as a fixed-width
// table. The dereference of FindEmbeddedImage relies on each listed id having an image.
int RunImages(Session& session, std::span<const std::string> args) {
    if (!args.empty()) return UsageError("images", "takes no arguments");
    if (session.options().json) {
        for (const int id : EmbeddedImageIds())
            ImageLine(id, *FindEmbeddedImage(id), UseOf(id)).print();
        return kExitOk;
    }
    std::printf("%-5s %10s %7s %11s  %s\n", "id", "text size", "lines", "data bytes", "use");
    for (const int id : EmbeddedImageIds()) {
        const std::string_view text = *FindEmbeddedImage(id);
        HexImageSummary summary;
        HexProblem problem;
        const char* use = UseOf(id);
        if (!DescribeHexImage(text, summary, problem)) {
            // An image that fails to decode keeps its row, with dashes for the counts and the
            // problem after its use, and the listing goes on with the next id.
            std::printf("%-5d %10zu %7s %11s  %s; %s\n", id, text.size(), "-", "-", use,
                        DescribeProblem(std::to_string(id), problem).c_str());
            continue;
        }
        std::printf("%-5d %10zu %7zu %11zu  %s\n", id, text.size(), summary.lines,
                    summary.dataBytes, use);
    }
    // Printed once under the table, whatever the rows held; in JSON the checksum travels in the A
    // image's own line instead.
    std::printf("Final checksum of the A image %d: 0x%04X\n", kEmbeddedImageA,
                EmbeddedImageAFinalChecksum());
    return kExitOk;
}

// The whole file, byte for byte, for the check; nullopt after saying why it can't.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    // Binary mode keeps CR LF and every other byte as stored, so the check sees the file exactly
    // as it is.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "quorvix-update decode: can't open %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    // Only bad() counts as a read failure. An empty file gives an empty string, and judging it is
    // left to CheckImageBeforeUse.
    if (file.bad()) {
        std::fprintf(stderr, "quorvix-update decode: can't read %s\n", path.c_str());
        return std::nullopt;
    }
    return std::move(text).str();
}

void PrintProblem(std::string_view path, const HexProblem& problem) {
    const std::string text = DescribeProblem(path, problem);
    std::fprintf(stderr, "quorvix-update decode: %s\n", text.c_str());
}

// A short write and a failed fclose give the same message and false; fclose is checked because
// buffered bytes may only fail to reach the file when it is closed.
bool WriteImage(const std::string& path, const std::vector<std::uint8_t>& image) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "quorvix-update decode: can't create %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "quorvix-update decode: can't write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Checks and decodes the file as the A-code transfer does "tmp.hex": opened in text mode
// and read line by line.
int DecodeImage(Context& ctx, const std::string& path, const std::string& output) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        std::fprintf(stderr, "quorvix-update decode: can't open %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return kExitFailed;
    }
    std::vector<std::uint8_t> image;
    HexProblem problem;
    // The decode runs only when the check returns 1, and it reads through the same open FILE.
    const int checked = CheckImageFileBeforeUse(ctx, path, file);
    const bool decoded = checked == 1 && LoadHexImage(ctx, file, image, problem);
    // The file is closed here, before any return, so every path below shares this single fclose.
    std::fclose(file);
    // A refused check prints nothing more here; only a failed decode prints the problem that
    // LoadHexImage filled in.
    if (checked == 0) return kExitFailed;
    if (!decoded) {
        PrintProblem(path, problem);
        return kExitFailed;
    }
    // The context's dataTotalLen after the decode is printed before the output file is written.
    std::printf("dataTotalLen: %ld\n", static_cast<long>(ctx.dataTotalLen));
    return WriteImage(output, image) ? kExitOk : kExitFailed;
}

// Checks the file and walks it as the B-code transfer walks its image.
int DecodeRecords(Context& ctx, const std::string& path) {
    // Unlike DecodeImage, the whole file is read in binary and checked as one string, as the
    // B-code transfer takes its image.
    const auto text = ReadWholeFile(path);
    if (!text) return kExitFailed;
    if (CheckImageBeforeUse(ctx, path, *text) == 0) return kExitFailed;
    HexRecordReader reader(*text);
    // Each record prints its address as four hex digits and then its bytes; for example, address
    // 0x0100 with bytes 02 33 prints "0100  02 33".
    while (const auto record = reader.ReadHexRecord(ctx)) {
        std::printf("%04x ", record->address);
        for (const std::uint8_t byte : record->data)
            std::printf(" %02x", byte);
        std::printf("\n");
    }
    // ReadHexRecord ends the loop both at the end and on an error; a non-empty problem reason
    // tells the two apart. Records printed before the error stay on standard output.
    if (!reader.problem().reason.empty()) {
        PrintProblem(path, reader.problem());
        return kExitFailed;
    }
    return kExitOk;
}

// The arguments are one path plus exactly one of "-o OUT" or "--records", in any order. A second
// path or any other word starting with a dash is a usage error.
int RunDecode(Session& session, std::span<const std::string> args) {
    bool records = false;
    std::string path;
    std::string output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--records") {
            records = true;
        } else if (args[i] == "-o" && i + 1 < args.size()) {
            output = args[++i];
        } else if (args[i].starts_with("-") || !path.empty()) {
            return UsageError("decode", "unexpected argument \"" + args[i] + "\"");
        } else {
            path = args[i];
        }
    }
    if (path.empty()) return UsageError("decode", "no image file given");
    // True when both or neither are given. For example, "--records -o x" makes records true and
    // output non-empty, which are equal, so it is refused.
    if (records == !output.empty())
        return UsageError("decode", "give either -o OUT.bin or --records");
    // The file comes from outside the program: checked as every such image is checked
    // before it goes to a device.
    return records ? DecodeRecords(session.ctx(), path) : DecodeImage(session.ctx(), path, output);
}

const CommandRegistration kImages{
    {"images", "", "list the firmware images embedded in the program", &RunImages}};
const CommandRegistration kDecode{
    {"decode", "FILE (-o OUT.bin | --records)",
     "check a HEX file, then decode it as UPDATE A does, or print the records UPDATE B sends",
     &RunDecode}};

}  // namespace

}  // namespace quorvix::cli
