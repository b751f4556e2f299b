// SfxPackage: the package layout, reading it back, extraction, and packages that lie.
#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "stream/sfx_package.h"
#include "tests/stream/file_text.h"
#include "tests/support/full_disk.h"
#include "tests/support/test_env.h"

namespace stream {
namespace {

namespace fs = std::filesystem;

std::string le32(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// A package made by hand: program bytes, data, and the table exactly as given.
std::string handPackage(const std::string& program, const std::string& data, const std::string& table)
{
    return program + data + table + std::string(kSfxMarker, kSfxMarkerSize);
}

class SfxPackageTest : public ::testing::Test {
protected:
    fs::path dir(const char* name)
    {
        const fs::path d = env.root() / name;
        fs::create_directories(d);
        return d;
    }
    zt::test::TestEnv env;
};

TEST_F(SfxPackageTest, OneEntryPackageLayoutAndExtraction)
{
    const fs::path src = dir("src");
    writeText(src / "rec.dat", "hello");
    SfxPackage writer;
    ASSERT_EQ(writer.AddFile((src / "rec.dat").string()), 1);
    const std::string program = "#!program image\x7f";
    const fs::path package = dir("out") / "rec.exe";
    int calls = 0;
    const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t*>(program.data()), program.size());
    ASSERT_EQ(writer.BuildFromImage(image, package.string(), [&](const SfxPackageEntry& e, void* user) {
        EXPECT_EQ(e.GetName(), "rec.dat");
        EXPECT_EQ(user, &calls);
        ++calls;
    }, &calls), kSfxSuccess);
    EXPECT_EQ(calls, 1);
    const std::uint32_t p = static_cast<std::uint32_t>(program.size());
    EXPECT_EQ(readText(package), program + "hello" + le32(p) + le32(5) + "rec.dat" + le32(7) + le32(1) + "!ZILO_SFX!");
    EXPECT_NE(fs::status(package).permissions() & fs::perms::owner_exec, fs::perms::none);
    // Nothing but the package is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(package.parent_path()), fs::directory_iterator()), 1);

    SfxPackage reader;
    ASSERT_EQ(reader.ReadTable(package.string()), kSfxSuccess);
    EXPECT_EQ(reader.count(), 1);
    EXPECT_EQ(reader.trailerSize(), 33u);
    EXPECT_EQ(reader.entry(0).offset(), p);
    EXPECT_EQ(reader.entry(0).size(), 5u);

    const fs::path target = dir("target");
    reader.setProgramPath(package.string());
    ASSERT_EQ(reader.ExtractEntryAs(0, target.string(), "tmp"), kSfxSuccess);
    EXPECT_EQ(reader.GetEntryName(0), "rec.dattmp");
    EXPECT_EQ(readText(target / "rec.dattmp"), "hello");
    ASSERT_EQ(reader.ExtractEntryTo(0, target.string()), kSfxSuccess);
    EXPECT_EQ(readText(target / "rec.dat"), "hello");
}

TEST_F(SfxPackageTest, ResultCodesOfTheEdges)
{
    const fs::path d = dir("edges");
    SfxPackage p;
    writeText(d / "plain", "just a program");
    EXPECT_EQ(p.ReadTable((d / "plain").string()), kSfxNoMarker);
    EXPECT_EQ(p.ReadTable((d / "absent").string()), kSfxOpenFailed);
    writeText(d / "empty", handPackage("prog", "", le32(0)));
    EXPECT_EQ(p.ReadTable((d / "empty").string()), kSfxNoEntries);

    // An empty table is refused before anything is created.
    const std::uint8_t program[] = { 1, 2, 3 };
    EXPECT_EQ(p.BuildFromImage(program, (d / "none.exe").string(), {}, nullptr), kSfxNoEntries);
    EXPECT_FALSE(fs::exists(d / "none.exe"));

    writeText(d / "f", "x");
    for (int i = 0; i < SfxPackage::kMaxEntries; ++i)
        ASSERT_EQ(p.AddFile((d / "f").string()), 1);
    EXPECT_EQ(p.AddFile((d / "f").string()), 0);
    EXPECT_EQ(p.count(), SfxPackage::kMaxEntries);
    p.Reset();
    EXPECT_EQ(p.AddFile((d / "missing").string()), 0);
    EXPECT_EQ(p.AddFile(d.string()), 0); // a folder is no entry
    EXPECT_EQ(p.count(), 0);
    EXPECT_EQ(p.BuildFromImage({}, (d / "x.exe").string(), {}, nullptr), kSfxNoEntries);
    ASSERT_EQ(p.AddFile((d / "f").string()), 1);
    EXPECT_EQ(p.BuildFromImage({}, (d / "x.exe").string(), {}, nullptr), kSfxNoResource);
}

TEST_F(SfxPackageTest, PackageOverItsOwnStreamIsRefusedAndFailuresLeaveNoOutput)
{
    const fs::path d = dir("self");
    writeText(d / "ZTCap", "stream bytes");
    SfxPackage p;
    ASSERT_EQ(p.AddFile((d / "ZTCap").string()), 1);
    const std::uint8_t program[] = { 'E', 'L', 'F' };
    EXPECT_EQ(p.BuildFromImage(program, (d / "ZTCap").string(), {}, nullptr), kSfxWriteFailed);
    EXPECT_EQ(p.BuildFromImage(program, (d / "." / "ZTCap").string(), {}, nullptr), kSfxWriteFailed);
    EXPECT_EQ(readText(d / "ZTCap"), "stream bytes");

    // The entry vanished after it was added: 1006, and neither the output nor a temporary stays.
    writeText(d / "gone", "abc");
    ASSERT_EQ(p.AddFile((d / "gone").string()), 1);
    fs::remove(d / "gone");
    EXPECT_EQ(p.BuildFromImage(program, (d / "out.exe").string(), {}, nullptr), kSfxInputFailed);
    EXPECT_FALSE(fs::exists(d / "out.exe"));
    EXPECT_EQ(std::distance(fs::directory_iterator(d), fs::directory_iterator()), 1);

    // An existing output is replaced whole.
    p.Reset();
    ASSERT_EQ(p.AddFile((d / "ZTCap").string()), 1);
    writeText(d / "ZTCap.exe", std::string(5000, 'o'));
    ASSERT_EQ(p.BuildFromImage(program, (d / "ZTCap.exe").string(), {}, nullptr), kSfxSuccess);
    EXPECT_EQ(fs::file_size(d / "ZTCap.exe"), 3 + 12 + 4 + 4 + 5 + 4 + 4 + 10u);
}

TEST_F(SfxPackageTest, HostilePackagesAreRefusedAndWriteNothingOutsideTheTarget)
{
    const fs::path d = dir("hostile");
    const fs::path target = dir("hostile/target");
    const std::string program = "PROGRAM!";
    const std::string data = "evil";
    const auto entry = [](std::uint32_t offset, std::uint32_t size, const std::string& name) {
        return le32(offset) + le32(size) + name + le32(static_cast<std::uint32_t>(name.size()));
    };
    struct Case {
        const char* what;
        std::string table;
    };
    const Case cases[] = {
        { "parent folder", entry(8, 4, "../escaped") + le32(1) },
        { "dot dot", entry(8, 4, "..") + le32(1) },
        { "absolute", entry(8, 4, "/tmp/escaped") + le32(1) },
        { "backslash", entry(8, 4, "..\\escaped") + le32(1) },
        { "data past the table", entry(8, 400, "big") + le32(1) },
        { "offset past the end", entry(0xFFFFFFF0u, 4, "far") + le32(1) },
        { "count beyond the table", entry(8, 4, "a") + le32(257) },
        { "count beyond the file", entry(8, 4, "a") + le32(3) },
        { "name length beyond the file", le32(8) + le32(4) + "a" + le32(0x7FFFFFFF) + le32(1) },
        { "name of 1000 bytes", entry(8, 4, std::string(1000, 'n')) + le32(1) },
        { "empty name", entry(8, 4, "") + le32(1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path package = d / "pkg.exe";
        writeText(package, handPackage(program, data, c.table));
        SfxPackage p;
        EXPECT_NE(p.ReadTable(package.string()), kSfxSuccess);
        p.setProgramPath(package.string());
        EXPECT_NE(p.ExtractEntryAs(0, target.string(), "tmp"), kSfxSuccess);
        EXPECT_NE(p.ExtractAll(target.string(), {}, nullptr), kSfxSuccess);
        EXPECT_TRUE(fs::is_empty(target));
        EXPECT_FALSE(fs::exists(d / "escaped"));
        EXPECT_FALSE(fs::exists(d / "escapedtmp"));
    }
    // A link planted under the entry's name is replaced, not written through.
    writeText(d / "victim", "keep");
    fs::create_symlink(d / "victim", target / "goodtmp");
    writeText(d / "pkg.exe", handPackage(program, data, entry(8, 4, "good") + le32(1)));
    SfxPackage p;
    p.setProgramPath((d / "pkg.exe").string());
    ASSERT_EQ(p.ExtractEntryAs(0, target.string(), "tmp"), kSfxSuccess);
    EXPECT_EQ(readText(d / "victim"), "keep");
    EXPECT_EQ(readText(target / "goodtmp"), "evil");
    EXPECT_FALSE(fs::is_symlink(target / "goodtmp"));
}

// A package or an extracted entry that does not fit on the disk is not made: the file that was at
// its name stays as it was, the entries' sources are untouched, nothing is left beside them, and the
// failure carries the system's reason.
TEST_F(SfxPackageTest, WhatDoesNotFitOnTheDiskLeavesTheOldFilesAndTellsWhy)
{
    const fs::path d = dir("full");
    const std::string stream(3000, 's');
    writeText(d / "ZTCap", stream);
    writeText(d / "ZTCap.exe", "an earlier package");
    SfxPackage writer;
    ASSERT_EQ(writer.AddFile((d / "ZTCap").string()), 1);
    const std::string program(2000, 'p');
    const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t*>(program.data()), program.size());
    const auto before = zt::test::folderEntries(d);
    struct Case {
        const char* what;
        rlim_t room;
    };
    // Cut in the program image, in the stream and in the table.
    for (const Case& c : { Case{ "program", 1000 }, Case{ "stream", 3000 }, Case{ "table", 5010 } }) {
        SCOPED_TRACE(c.what);
        int result = 0;
        {
            zt::test::FileSizeLimit full(c.room);
            result = writer.BuildFromImage(image, (d / "ZTCap.exe").string(), {}, nullptr);
        }
        EXPECT_EQ(result, kSfxWriteFailed);
        EXPECT_EQ(writer.error(), EFBIG);
        EXPECT_EQ(readText(d / "ZTCap.exe"), "an earlier package");
        EXPECT_EQ(readText(d / "ZTCap"), stream);
        EXPECT_EQ(zt::test::folderEntries(d), before);
    }
    ASSERT_EQ(writer.BuildFromImage(image, (d / "ZTCap.exe").string(), {}, nullptr), kSfxSuccess);
    EXPECT_EQ(writer.error(), 0);

    // The player extracting the stream into a full folder: the last extraction stays whole.
    const fs::path target = dir("full/target");
    writeText(target / "ZTCaptmp", "an earlier extraction");
    SfxPackage reader;
    reader.setProgramPath((d / "ZTCap.exe").string());
    int result = 0;
    {
        zt::test::FileSizeLimit full(1000);
        result = reader.ExtractEntryAs(0, target.string(), "tmp");
    }
    EXPECT_EQ(result, kSfxWriteFailed);
    EXPECT_EQ(reader.error(), EFBIG);
    EXPECT_EQ(readText(target / "ZTCaptmp"), "an earlier extraction");
    EXPECT_EQ(zt::test::folderEntries(target), std::set<std::string>{ "ZTCaptmp" });
    ASSERT_EQ(reader.ExtractEntryAs(0, target.string(), "tmp"), kSfxSuccess);
    EXPECT_EQ(reader.error(), 0);
    EXPECT_EQ(readText(target / "ZTCaptmp"), stream);

    // A refused output is no fault of the system's: no reason is given.
    EXPECT_EQ(writer.BuildFromImage(image, (d / "ZTCap").string(), {}, nullptr), kSfxWriteFailed);
    EXPECT_EQ(writer.error(), 0);
}

} // namespace
} // namespace stream
