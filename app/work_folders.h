// Where the window finds its pictures and where it keeps its files. The screens name
// their pictures "meta/..." relative to a base folder: the working directory when it
// holds "meta", else the folder that an installation puts them in.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace quorvix {

// The folder under <prefix>/share that holds "meta" on Linux.
inline constexpr const char* kDataFolderName = "quorvix-update";
inline constexpr const char* kPictureFolderName = "meta";

enum class InstallLayout {
    unix,     // <prefix>/bin/program, <prefix>/share/quorvix-update/meta
    windows,  // folder\program.exe, folder\meta
};
#if defined(_WIN32)
inline constexpr InstallLayout kThisInstallLayout = InstallLayout::windows;
#else
inline constexpr InstallLayout kThisInstallLayout = InstallLayout::unix;
#endif

// The base that "meta/..." picture names resolve against: empty for the working
// directory (when it holds "meta", or when no installed folder does either), else the
// installed folder found from the program's own path.
std::filesystem::path PictureBaseFolder(const std::filesystem::path& workingDir,
                                        const std::filesystem::path& programPath,
                                        InstallLayout layout = kThisInstallLayout);

// A picture name from the screens, resolved against the base.
std::string PicturePath(const std::filesystem::path& base, const std::string& name);

using EnvironmentLookup = std::function<const char*(const char*)>;

// The user's own folder for the window's log and downloads: $XDG_STATE_HOME/quorvix-update,
// else ~/.local/state/quorvix-update (%LOCALAPPDATA%\quorvix-update on Windows). Empty when
// the environment names no home. Relative XDG paths are ignored, as the XDG rules ask.
std::filesystem::path UserStateFolder(const EnvironmentLookup& getenv,
                                      InstallLayout layout = kThisInstallLayout);

// Creates the folder (private to the user when new) and makes it the working directory.
// On failure, error says why and the working directory is unchanged.
bool EnterWorkFolder(const std::filesystem::path& folder, std::string& error);

}  // namespace quorvix
