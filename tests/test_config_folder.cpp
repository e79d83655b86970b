/*
 * Checks the choice of the settings folder and its creation on disk. configFolder receives both
 * environment values as arguments, so its cases run without touching the real environment, while
 * makeConfigFolder works inside a TempDir and explains a refusal through a string.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/config_folder.h"
#include "support.h"

namespace fs = std::filesystem;

// An absolute XDG value wins, then an absolute HOME with .config added. A relative value counts as
// unset for either, and with neither usable the result is empty.
TEST(ConfigFolder, FollowsTheXdgRules) {
    const struct {
        const char* xdg;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/x/config", "/home/p", "/x/config/vexhollow"},
        {nullptr, "/home/p", "/home/p/.config/vexhollow"},
        {"", "/home/p", "/home/p/.config/vexhollow"},
        {"relative/config", "/home/p", "/home/p/.config/vexhollow"},  // ignored, as the rules say
        {"/x/config", nullptr, "/x/config/vexhollow"},
        {nullptr, nullptr, ""},
        {"relative", "also/relative", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(configFolder(c.xdg, c.home), c.folder)
            << "XDG_CONFIG_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
}

TEST(ConfigFolder, MakesMissingFoldersPrivateAndRefusesWhatIsNoFolder) {
    TempDir dir;
    std::string why;
    const std::string folder = dir.file("a/b/vexhollow");
    ASSERT_TRUE(makeConfigFolder(folder, &why)) << why;
    for (const std::string& made : {dir.file("a"), dir.file("a/b"), folder}) {
        struct stat st;
        ASSERT_EQ(stat(made.c_str(), &st), 0);
        // The mask drops the file type bits. Parents made along the way must be as private as the
        // last folder.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    EXPECT_TRUE(makeConfigFolder(folder, &why)) << "a second start finds it";

    // A link to a folder of one's own is followed.
    fs::create_directory(dir.file("elsewhere"));
    fs::create_directory_symlink(dir.file("elsewhere"), dir.file("linked"));
    EXPECT_TRUE(makeConfigFolder(dir.file("linked"), &why)) << why;

    std::ofstream(dir.file("plain")) << "a file";
    EXPECT_FALSE(makeConfigFolder(dir.file("plain"), &why));
    EXPECT_EQ(why, "not a folder");
    // Here the plain file sits in the middle of the path, not at its end.
    EXPECT_FALSE(makeConfigFolder(dir.file("plain/vexhollow"), &why));
    fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));
    EXPECT_FALSE(makeConfigFolder(dir.file("dangling"), &why)) << "never made through a dangling link";
    EXPECT_FALSE(fs::exists(dir.file("nowhere")));
}
