// The window's picture folder and its own working folder.
#include "app/work_folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "tests/online/work_dir.h"
#include "tests/support/rig.h"

namespace quorvix::testing {
namespace {

namespace fs = std::filesystem;

// A working directory and an installation, each with or without its "meta" folder.
struct Layout {
    // Each Layout gets a fresh root, and its destructor removes the whole tree.
    fs::path root = FreshDir();
    fs::path work = root / "work";
    fs::path prefix = root / "usr";
    fs::path program = prefix / "bin" / "quorvix-update-gui";
    fs::path installed = prefix / "share" / "quorvix-update";

    Layout(bool workMeta, bool installedMeta) {
        fs::create_directories(work);
        fs::create_directories(program.parent_path());
        if (workMeta) fs::create_directories(work / "meta");
        if (installedMeta) fs::create_directories(installed / "meta");
    }
    ~Layout() { fs::remove_all(root); }
};

TEST(PictureBaseFolder, TheWorkingDirectoryFirstThenTheInstalledFolder) {
    struct Case {
        bool workMeta;
        bool installedMeta;
        bool expectInstalled;
    };
    // A meta folder in the working directory wins and gives the empty base, meaning relative
    // names. The installed share folder is used only when the working directory has none. With
    // neither, the base is empty too.
    for (const Case c : {Case{true, true, false}, Case{true, false, false}, Case{false, true, true},
                         Case{false, false, false}}) {
        const Layout l(c.workMeta, c.installedMeta);
        const fs::path base = PictureBaseFolder(l.work, l.program, InstallLayout::unix);
        EXPECT_EQ(base, c.expectInstalled ? l.installed : fs::path())
            << "work meta " << c.workMeta << ", installed meta " << c.installedMeta;
    }
}

TEST(PictureBaseFolder, OnWindowsThePicturesLieBesideTheProgram) {
    const Layout l(false, false);
    const fs::path folder = l.root / "QuorvixPadUnit";
    fs::create_directories(folder / "meta");
    // On Windows the base is the folder holding the program, when that folder has meta.
    EXPECT_EQ(PictureBaseFolder(l.work, folder / "quorvix-update-gui.exe", InstallLayout::windows),
              folder);
    // The Linux layout's share folder is not looked for there.
    fs::create_directories(l.installed / "meta");
    EXPECT_EQ(PictureBaseFolder(l.work, l.program, InstallLayout::windows), fs::path());
}

TEST(PictureBaseFolder, APlainFileNamedMetaIsNoPictureFolder) {
    const Layout l(false, true);
    fs::remove(l.installed / "meta");
    // Replaces the installed meta folder with a regular file of that name, which does not count as
    // a picture folder.
    std::ofstream(l.installed / "meta") << "not a folder";
    EXPECT_EQ(PictureBaseFolder(l.work, l.program, InstallLayout::unix), fs::path());
}

TEST(PicturePath, ResolvesTheScreensNamesAgainstTheBase) {
    // With an empty base, the name comes back unchanged, so it resolves against the working
    // directory.
    EXPECT_EQ(PicturePath({}, "meta/TP5/3.png"), "meta/TP5/3.png");
    // Compared by elements: Windows joins with its own separator.
    EXPECT_EQ(fs::path(PicturePath("/usr/share/quorvix-update", "meta/TP5/3.png")),
              fs::path("/usr/share/quorvix-update/meta/TP5/3.png"));
}

TEST(UserStateFolder, FollowsTheXdgRules) {
    struct Case {
        std::map<std::string, std::string> env;
        InstallLayout layout;
        fs::path expected;
    };
    // XDG_STATE_HOME is used only when it is absolute and non-empty. Otherwise HOME/.local/state
    // is used, but only for an absolute HOME. Windows uses LOCALAPPDATA alone; an empty path means
    // no usable folder.
    const Case cases[] = {
        {{{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, InstallLayout::unix, "/s/quorvix-update"},
        {{{"HOME", "/h"}}, InstallLayout::unix, "/h/.local/state/quorvix-update"},
        // A relative XDG path is ignored.
        {{{"XDG_STATE_HOME", "rel"}, {"HOME", "/h"}},
         InstallLayout::unix,
         "/h/.local/state/quorvix-update"},
        {{{"XDG_STATE_HOME", ""}, {"HOME", "/h"}},
         InstallLayout::unix,
         "/h/.local/state/quorvix-update"},
        {{}, InstallLayout::unix, ""},
        {{{"HOME", "relative"}}, InstallLayout::unix, ""},
        {{{"LOCALAPPDATA", "C:/Users/u/AppData/Local"}, {"HOME", "/h"}},
         InstallLayout::windows,
         "C:/Users/u/AppData/Local/quorvix-update"},
        {{{"HOME", "/h"}}, InstallLayout::windows, ""},
    };
    for (const Case& c : cases) {
        // Returns nullptr for a variable that is not set, as getenv does.
        const auto lookup = [&](const char* name) -> const char* {
            const auto found = c.env.find(name);
            return found == c.env.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(UserStateFolder(lookup, c.layout), c.expected) << c.expected;
    }
}

TEST(EnterWorkFolder, CreatesAPrivateFolderAndWorksInIt) {
    const fs::path root = FreshDir();
    // Returns to the previous directory when the test ends, whatever happens.
    const InDir back(root);
    const fs::path folder = root / "state" / "quorvix-update";
    std::string error;
    ASSERT_TRUE(EnterWorkFolder(folder, error)) << error;
    EXPECT_EQ(fs::current_path(), fs::canonical(folder));
#if !defined(_WIN32)
    // On non-Windows systems the created folder is owner-only (0700).
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
    // Entering it again keeps it as it is.
    ASSERT_TRUE(EnterWorkFolder(folder, error)) << error;
    // Leaves the folder before removing it, since it is still the current directory.
    fs::current_path(root);
    fs::remove_all(root / "state");
}

TEST(EnterWorkFolder, FailsWithAReasonAndStaysWhereItWas) {
    const fs::path root = FreshDir();
    const InDir back(root);
    std::ofstream(root / "file") << "x";
    std::string error;
    // A path below a regular file cannot be created, and the reason names that file.
    EXPECT_FALSE(EnterWorkFolder(root / "file" / "quorvix-update", error));
    EXPECT_NE(error.find("file"), std::string::npos) << error;
    // The empty path, which UserStateFolder gives without a usable home, fails with a reason that
    // mentions HOME.
    EXPECT_FALSE(EnterWorkFolder({}, error));
    EXPECT_NE(error.find("HOME"), std::string::npos) << error;
    // Both failures leave the working directory where it was.
    EXPECT_EQ(fs::current_path(), fs::canonical(root));
}

}  // namespace
}  // namespace quorvix::testing
