// The files that a run leaves in the working directory: the downloaded index and image,
// and two names of earlier versions. Deleted when a run starts and when it ends, so that
// each run downloads fresh copies (a download never replaces a local file).
#pragma once

#include <array>

namespace quorvix {

// The update index (the beta index while betaMode is set) and the image it names, as
// downloaded into the working directory.
inline constexpr const char* kIndexFileName = "upg.txt";
inline constexpr const char* kBetaIndexFileName = "bad.txt";
inline constexpr const char* kDownloadedImageFile = "tmp.hex";

inline constexpr std::array<const char*, 5> kTemporaryFiles = {
    ".//tmp.hex", ".//upg.txt", ".//bad.txt", ".//tmpa.hex", ".//tmpb.hex"};

// Deletes those that are there; missing ones are no error.
void DeleteTemporaryFiles();

}  // namespace quorvix
