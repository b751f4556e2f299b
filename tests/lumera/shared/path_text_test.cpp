// File-name and text functions: the last path component decides, never a folder's dot.
#include <gtest/gtest.h>

#include "lumera/shared/path_text.h"

namespace lumera {
namespace {

// Checks the path and text helpers against literal expected values. One table sends each path
// through the four functions that take a path apart, so a row pins down how their answers fit
// together; the other tests cover the helpers that build new names and the conversions.
struct NameCase {
    const char* path;
    const char* title;
    const char* name;
    const char* folder;
    const char* stripped;
};

TEST(PathText, NamesComeFromTheLastComponent)
{
    // A leading dot belongs to the name, so .profile has no extension, and only the last dot
    // splits y.tar.gz. A file at the root gives the same empty folder as a bare name.
    const NameCase cases[] = {
        { "/cap.old/img.bmp", "img", "img.bmp", "/cap.old", "/cap.old/img" },
        { "file.txt", "file", "file.txt", "", "file" },
        { "/file.txt", "file", "file.txt", "", "/file" },
        { "a/.profile", ".profile", ".profile", "a", "a/.profile" },
        { "~/.local/share/shot", "shot", "shot", "~/.local/share", "~/.local/share/shot" },
        { "x/y.tar.gz", "y.tar", "y.tar.gz", "x", "x/y.tar" },
        { "", "", "", "", "" },
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileTitleFromPath(c.path), c.title);
        EXPECT_EQ(GetFileNameFromPath(c.path), c.name);
        EXPECT_EQ(GetFolderFromPath(c.path), c.folder);
        EXPECT_EQ(StripExtension(c.path), c.stripped);
    }
}

TEST(PathText, ExtensionsAndTitlesAreReplacedInTheName)
{
    EXPECT_EQ(ChangeExtension("/cap.old/img.bmp", ".jpg"), "/cap.old/img.jpg");
    // With no extension to replace, the new one is appended.
    EXPECT_EQ(ChangeExtension(".profile", ".txt"), ".profile.txt");
    EXPECT_EQ(ChangeExtensionToExe("/data/ZTCap"), "/data/ZTCap.exe");
    EXPECT_EQ(InsertBeforeExtension("shot.bmp", "_001"), "shot_001.bmp");
    EXPECT_EQ(InsertBeforeExtension("shot", "_001"), "shot_001");
    EXPECT_EQ(InsertBeforeExtension("cap.d/shot", "_001"), "cap.d/shot_001");
    EXPECT_EQ(ReplaceFileTitle("/Cap/old.bmp", "new"), "/Cap/new.bmp");
    // No folder: the title alone, never a file at the root.
    EXPECT_EQ(ReplaceFileTitle("old.bmp", "new"), "new.bmp");
}

TEST(PathText, TextHelpers)
{
    EXPECT_EQ(CutPrefixLength("/base/file", "/base"), "/file");
    // A text shorter than the prefix comes back whole.
    EXPECT_EQ(CutPrefixLength("ab", "abc"), "ab");
    EXPECT_EQ(HexTextToInt("ff"), 255);
    EXPECT_EQ(HexTextToInt("zz"), 0);
    EXPECT_EQ(IntToHexText(0x1A2), "1a2");
    EXPECT_EQ(HasAllBits(0x0F, 0x05), 1);
    // 0x0A & 0x05 is 0: neither bit of the mask is set.
    EXPECT_EQ(HasAllBits(0x0A, 0x05), 0);
}

} // namespace
} // namespace lumera
