// CShellFileOp: the four operations on path lists, their targets and their failures.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/core/string_table.h"
#include "stream/shell_file_op.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_env.h"

namespace stream {
namespace {

using zt::test::readText;
using zt::test::writeText;

namespace fs = std::filesystem;

// Runs CShellFileOp on real files below the folder of env_ and judges it by what is on disk
// afterwards. An operation is either set up step by step, with AddPath(false, ...) for sources and
// AddPath(true, ...) for targets before the call that returns 0 on success, or run at once by the
// long constructor. That constructor hands back no result, so its tests look at the files instead.
// GoogleTest builds a new fixture for each test, so env_ is not shared between them.
class ShellFileOpTest : public ::testing::Test {
protected:
    fs::path at(const std::string& name) const { return env_.root() / name; }

    zt::test::TestEnv env_;
};

TEST_F(ShellFileOpTest, RunningConstructorCopiesOverAnExistingFile)
{
    writeText(at("a.bin"), "program");
    // Longer than the source on purpose: 23 characters against 7. A copy that wrote over the old
    // bytes without cutting the file would leave "program longer contents".
    writeText(at("b.bin"), "old and longer contents");
    const CShellFileOp op(0, CShellFileOp::kCopy, at("a.bin"), at("b.bin"), 0x14, "Copying");
    EXPECT_EQ(readText(at("b.bin")), "program");
    EXPECT_EQ(readText(at("a.bin")), "program");
    EXPECT_EQ(op.GetFlags(), 0x14u);
    EXPECT_EQ(op.ProgressTitle(), "Copying");
    EXPECT_FALSE(op.IsAborted());
}

TEST_F(ShellFileOpTest, SeveralSourcesGoIntoOneFolderUnderTheirNames)
{
    // The folder has to exist before Move, since two sources with one target need a folder to go
    // into.
    fs::create_directory(at("dest"));
    writeText(at("one.txt"), "1");
    writeText(at("two.txt"), "2");
    CShellFileOp op;
    op.AddPath(false, at("one.txt"));
    op.AddPath(false, at("two.txt"));
    op.AddPath(true, at("dest"));
    ASSERT_EQ(op.Move(), 0);
    EXPECT_EQ(readText(at("dest/one.txt")), "1");
    EXPECT_EQ(readText(at("dest/two.txt")), "2");
    EXPECT_FALSE(fs::exists(at("one.txt")));
    EXPECT_FALSE(fs::exists(at("two.txt")));

    // Into something that is not a folder nothing is moved.
    writeText(at("three.txt"), "3");
    // Two sources are needed here: a single one paired with plain.txt would be a plain rename to
    // that name.
    writeText(at("four.txt"), "4");
    CShellFileOp notFolder;
    notFolder.AddPath(false, at("three.txt"));
    notFolder.AddPath(false, at("four.txt"));
    notFolder.AddPath(true, at("plain.txt"));
    EXPECT_NE(notFolder.Move(), 0);
    EXPECT_TRUE(fs::exists(at("three.txt")));
    EXPECT_FALSE(fs::exists(at("plain.txt")));
}

TEST_F(ShellFileOpTest, PairedTargetsRenameAndFolderTreesCopyAndDelete)
{
    fs::create_directories(at("tree/sub"));
    writeText(at("tree/sub/f.txt"), "leaf");
    // "copy" does not exist yet, so it becomes the tree itself: the leaf lands in copy/sub, not in
    // copy/tree/sub.
    CShellFileOp copy(0, CShellFileOp::kCopy, at("tree"), at("copy"), 0, "");
    EXPECT_EQ(readText(at("copy/sub/f.txt")), "leaf");

    CShellFileOp rename;
    rename.AddPath(false, at("copy/sub/f.txt"));
    rename.AddPath(true, at("copy/sub/g.txt"));
    ASSERT_EQ(rename.Rename(), 0);
    EXPECT_EQ(readText(at("copy/sub/g.txt")), "leaf");

    CShellFileOp del;
    del.AddPath(false, at("copy"));
    ASSERT_EQ(del.Delete(), 0);
    EXPECT_FALSE(fs::exists(at("copy")));
    EXPECT_TRUE(fs::exists(at("tree/sub/f.txt"))) << "the source tree is untouched";
}

TEST_F(ShellFileOpTest, FailuresAreReportedAndKeepTheLists)
{
    struct Case {
        const char* what;
        int operation;
        const char* source;  // relative to the test folder; empty: none
        const char* target;
    };
    const Case cases[] = {
        { "no source", CShellFileOp::kCopy, "", "x" },
        { "missing source", CShellFileOp::kCopy, "missing.txt", "x" },
        { "no target", CShellFileOp::kMove, "here.txt", "" },
        { "delete of a missing file", CShellFileOp::kDelete, "missing.txt", "" },
        { "target folder that does not exist", CShellFileOp::kCopy, "here.txt", "no/such/folder/x" },
    };
    for (const Case& c : cases) {
        // Written anew in each round, so every case starts with the same file whatever the one
        // before did to it.
        writeText(at("here.txt"), "here");
        CShellFileOp op;
        // An empty name must be skipped here: at("") would give the test folder itself as a path.
        if (*c.source)
            op.AddPath(false, at(c.source));
        if (*c.target)
            op.AddPath(true, at(c.target));
        // Starting from 0, the success value, makes a case whose operation the switch lacks fail
        // the check below.
        int result = 0;
        switch (c.operation) {
        case CShellFileOp::kCopy: result = op.Copy(); break;
        case CShellFileOp::kMove: result = op.Move(); break;
        case CShellFileOp::kDelete: result = op.Delete(); break;
        }
        EXPECT_NE(result, 0) << c.what;
        EXPECT_EQ(readText(at("here.txt")), "here") << c.what;
    }
    // The source still exists from the last round, so a missing file cannot be why x is absent.
    const CShellFileOp unknown(0, 9, at("here.txt"), at("x"), 0, "");
    EXPECT_FALSE(fs::exists(at("x"))) << "an unknown operation does nothing";
}

TEST_F(ShellFileOpTest, TitleFromAStringTableAndClearedByAnEmptyText)
{
    const platform::StringTableRegistration strings("shellop-test", { { 7, "Packing the stream" } });
    CShellFileOp op;
    op.SetProgressTitle("shellop-test", 7);
    EXPECT_EQ(op.ProgressTitle(), "Packing the stream");
    op.SetProgressTitle("");
    EXPECT_TRUE(op.ProgressTitle().empty());
    // The title is already empty, so this checks that a failed lookup puts no text in.
    op.SetProgressTitle("shellop-test", 8);
    EXPECT_TRUE(op.ProgressTitle().empty()) << "an id the table lacks";
}

}  // namespace
}  // namespace stream
