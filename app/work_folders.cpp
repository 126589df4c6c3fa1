/*
 * Finds the folder that the screens' picture names resolve against, and the user's own folder that
 * the window can move into. An empty picture base stands for the working directory, and
 * PicturePath then returns the names unchanged. UserStateFolder reads the environment through a
 * lookup that the caller supplies. EnterWorkFolder takes its result, where an empty path means
 * that no home was found. Filesystem errors are reported through std::error_code and are never
 * thrown.
 */
#include "app/work_folders.h"

#include <system_error>

namespace quorvix {

namespace fs = std::filesystem;

namespace {

bool HoldsPictures(const fs::path& base) {
    std::error_code ec;
    // A missing or unreadable folder counts as holding no pictures.
    return fs::is_directory(base / kPictureFolderName, ec);
}

fs::path InstalledBase(const fs::path& programPath, InstallLayout layout) {
    fs::path programDir = programPath.parent_path();
    // Under unix, /usr/bin/quorvix-update-gui gives /usr/share/quorvix-update. Under windows, the
    // program's own folder is returned.
    if (layout == InstallLayout::windows) return programDir;
    return programDir.parent_path() / "share" / kDataFolderName;
}

// A set variable holding an absolute path; relative values are to be ignored.
const char* AbsoluteVariable(const EnvironmentLookup& getenv, const char* name) {
    const char* value = getenv(name);
    // "/home/u" has a root directory and is kept, while "home/u" has none and is ignored.
    if (value == nullptr || !fs::path(value).has_root_directory()) return nullptr;
    return value;
}

}  // namespace

fs::path PictureBaseFolder(const fs::path& workingDir, const fs::path& programPath,
                           InstallLayout layout) {
    if (HoldsPictures(workingDir)) return {};
    fs::path installed = InstalledBase(programPath, layout);
    // A bare program name has no parent, so the installed base would be a relative "share/..."
    // path under the working directory; such a path is skipped.
    if (programPath.has_parent_path() && HoldsPictures(installed)) return installed;
    return {};
}

std::string PicturePath(const fs::path& base, const std::string& name) {
    if (base.empty()) return name;
    return (base / fs::path(name)).string();
}

fs::path UserStateFolder(const EnvironmentLookup& getenv, InstallLayout layout) {
    if (layout == InstallLayout::windows) {
        const char* local = getenv("LOCALAPPDATA");
        // On Windows, LOCALAPPDATA only needs to be set and non-empty; it is not checked to be
        // absolute.
        return local != nullptr && *local != '\0' ? fs::path(local) / kDataFolderName : fs::path();
    }
    if (const char* state = AbsoluteVariable(getenv, "XDG_STATE_HOME"))
        return fs::path(state) / kDataFolderName;
    if (const char* home = AbsoluteVariable(getenv, "HOME"))
        return fs::path(home) / ".local" / "state" / kDataFolderName;
    return {};
}

bool EnterWorkFolder(const fs::path& folder, std::string& error) {
    std::error_code ec;
    if (folder.empty()) {
        error = "the user's folder is unknown (no XDG_STATE_HOME, HOME or LOCALAPPDATA set)";
        return false;
    }
    // create_directories returns true only when it made the folder. The private owner-only mode is
    // therefore applied to a new folder, and an existing folder keeps its permissions.
    if (fs::create_directories(folder, ec)) {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    // The directory changes only when creating the folder and setting its permissions both
    // succeeded.
    if (!ec) fs::current_path(folder, ec);
    if (ec) {
        error = folder.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace quorvix
