// quorvix-make-image: writes a demo firmware image of a catalogue row, or of any length
// and final checksum, for the build's embedded images, tests and demo update servers.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "tools/image_maker.h"

namespace {

using quorvix::tools::ImageRequest;

// --help prints this to standard output; Usage prints it to standard error after the problem.
constexpr const char* kUsage =
    "usage: quorvix-make-image (--id ID | --bytes N [--start ADDRESS] [--no-extended-address])\n"
    "                          [--checksum SUM] [--seed SEED] [-o FILE]\n"
    "       quorvix-make-image --list\n"
    "Writes an Intel HEX image (upper-case digits, CR LF line ends) to FILE or standard\n"
    "output. --id makes the catalogue's image of that id; --bytes an image of N data\n"
    "bytes (1 to 65536). --checksum SUM adjusts a few data bytes so that the 16-bit sum\n"
    "of all data bytes, the boot loader's final checksum, is SUM. Numbers may be\n"
    "decimal or 0x-prefixed hexadecimal.\n";

// Exit status 2 marks a usage error; Parse and main pass it on unchanged.
int Usage(const char* problem) {
    std::fprintf(stderr, "quorvix-make-image: %s\n%s", problem, kUsage);
    return 2;
}

// Base 0 takes decimal, 0x hex and leading-0 octal. errno is cleared first so a stale ERANGE
// doesn't count. A leading '-' is refused because strtoull would accept "-1" as the largest value.
// Trailing characters and an empty string are refused too.
bool ParseNumber(const char* text, std::uint64_t max, std::uint64_t& value) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || parsed > max) return false;
    value = parsed;
    return true;
}

// Prints the rows in table order, with the start address in hex and "data of" as the id whose
// bytes are shared.
int List() {
    std::printf("%-5s %-10s %-17s %s\n", "id", "data bytes", "start address", "data of");
    for (const auto& row : quorvix::tools::CatalogueRows()) {
        std::string start = "none";
        if (row.startLinearAddress)
            start = "0x" + [&] {
                char text[16];
                // 16 characters hold any 32-bit value in hex plus its terminator.
                std::snprintf(text, sizeof text, "%X", *row.startLinearAddress);
                return std::string(text);
            }();
        if (!row.extendedLinearAddress) start += " (no ext. address)";
        std::printf("%-5d %-10zu %-17s %d\n", row.id, row.dataBytes, start.c_str(), row.dataOf);
    }
    return 0;
}

// The optionals record whether an option was given; values stay 64-bit until main narrows them,
// after the ranges checked in Parse.
struct Arguments {
    std::optional<std::uint64_t> id;
    std::optional<std::uint64_t> bytes;
    std::optional<std::uint64_t> start;
    std::optional<std::uint64_t> checksum;
    std::uint64_t seed = quorvix::tools::kDefaultSeed;
    bool noExtendedAddress = false;
    std::string output;
};

// Gives 0 when parsed, else the exit status of a usage error.
int Parse(int argc, char** argv, Arguments& args) {
    // Every option except --no-extended-address takes the next argument as its value; ++i consumes
    // it. A repeated option overrides the earlier one.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--no-extended-address") {
            args.noExtendedAddress = true;
            continue;
        }
        if (i + 1 >= argc) return Usage(("missing value after " + std::string(arg)).c_str());
        const char* value = argv[++i];
        std::uint64_t number = 0;
        const auto take = [&](std::optional<std::uint64_t>& into, std::uint64_t max) {
            if (!ParseNumber(value, max, number)) return false;
            into = number;
            return true;
        };
        bool ok = true;
        if (arg == "--id")
            ok = take(args.id, 0xFFFF);
        else if (arg == "--bytes")
            ok = take(args.bytes, quorvix::tools::kMaxImageBytes);
        else if (arg == "--start")
            ok = take(args.start, 0xFFFFFFFF);
        else if (arg == "--checksum")
            ok = take(args.checksum, 0xFFFF);
        else if (arg == "--seed")
            ok = ParseNumber(value, UINT64_MAX, args.seed);
        else if (arg == "-o")
            args.output = value;
        else
            return Usage(("unknown option " + std::string(arg)).c_str());
        if (!ok) return Usage(("bad value for " + std::string(arg) + ": " + value).c_str());
    }
    // Exactly one of --id and --bytes must be given.
    if (args.id.has_value() == args.bytes.has_value()) return Usage("give --id or --bytes");
    // A catalogue row fixes its own start address and extended address record; --checksum and
    // --seed go with either form.
    if (args.id && (args.start || args.noExtendedAddress)) {
        return Usage("--start and --no-extended-address go with --bytes");
    }
    return 0;
}

bool Write(const std::string& text, const std::string& path) {
    // An empty path means standard output; "wb" keeps the CR LF bytes from being translated.
    std::FILE* file = path.empty() ? stdout : std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "quorvix-make-image: can't create %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Standard output is only flushed, a file is closed, and a failed close counts as a failed
    // write.
    const bool closed = path.empty() ? std::fflush(file) == 0 : std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "quorvix-make-image: can't write %s\n",
                     path.empty() ? "standard output" : path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // --list and --help are recognised only as the sole argument; with other arguments Parse
    // treats them as unknown options.
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) return List();
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("%s", kUsage);
        return 0;
    }
    Arguments args;
    if (const int status = Parse(argc, argv, args); status != 0) return status;

    ImageRequest request;
    if (args.id) {
        // --id was capped at 0xFFFF, so the cast to int keeps its value.
        const auto* row = quorvix::tools::FindCatalogueRow(static_cast<int>(*args.id));
        if (row == nullptr) return Usage("no catalogue image has that id (see --list)");
        request = quorvix::tools::RequestFor(*row, args.seed);
    } else {
        request.dataBytes = *args.bytes;
        request.extendedLinearAddress = !args.noExtendedAddress;
        if (args.start) request.startLinearAddress = static_cast<std::uint32_t>(*args.start);
        request.seed = args.seed;
    }
    // --checksum overrides any final checksum in the catalogue row.
    if (args.checksum) request.finalChecksum = static_cast<std::uint16_t>(*args.checksum);

    std::string text;
    std::string error;
    if (!quorvix::tools::MakeHexImage(request, text, error)) {
        std::fprintf(stderr, "quorvix-make-image: %s\n", error.c_str());
        return 1;
    }
    return Write(text, args.output) ? 0 : 1;
}
