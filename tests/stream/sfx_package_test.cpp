// SfxPackage: the package layout, reading it back, extraction, and packages that lie.
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "stream/sfx_package.h"
#include "tests/support/file_bytes.h"
#include "tests/support/full_disk.h"
#include "tests/support/other_user.h"
#include "tests/support/owned_files.h"
#include "tests/support/test_env.h"

namespace stream {
namespace {

using zt::test::readText;
using zt::test::writeText;

namespace fs = std::filesystem;

// Writes the low byte first whatever the byte order of the host, as the table's numbers are
// stored: 258 gives the bytes 2, 1, 0, 0.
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
    // The marker closes the package, and its length is passed explicitly so that no terminator is
    // needed or counted. The table is taken unchecked, which lets a test describe data that is not
    // there.
    return program + data + table + std::string(kSfxMarker, kSfxMarkerSize);
}

// The package one entry makes, as the layout lays it out.
std::string onePackage(const std::string& program, const std::string& name, const std::string& data)
{
    // The data starts right behind the program, so the program's size is also the entry's offset.
    // The name's length follows the name and the entry count follows the entries, so a reader
    // works backwards from the marker: count, name length, name, size, offset.
    return program + data + le32(static_cast<std::uint32_t>(program.size())) + le32(static_cast<std::uint32_t>(data.size()))
        + name + le32(static_cast<std::uint32_t>(name.size())) + le32(1) + std::string(kSfxMarker, kSfxMarkerSize);
}

// A view and not a copy: the string must outlive the span. A temporary passed within a call
// expression lives until that call has returned.
std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

// Gives each test its own environment, with folders made below its root.
class SfxPackageTest : public ::testing::Test {
protected:
    // Creates missing parents and accepts a folder that is already there, so "hostile/target"
    // works both before and after "hostile".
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
    // AddFile answers 1 when the entry is taken and 0 when it is refused; it is not a kSfx code.
    ASSERT_EQ(writer.AddFile((src / "rec.dat").string()), 1);
    const std::string program = "#!program image\x7f";
    const fs::path package = dir("out") / "rec.exe";
    int calls = 0;
    const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t*>(program.data()), program.size());
    // The callback must run once for the single entry and get the user pointer back unchanged; the
    // address of the counter serves as a recognisable pointer.
    ASSERT_EQ(writer.BuildFromImage(image, package.string(), [&](const SfxPackageEntry& e, void* user) {
        EXPECT_EQ(e.GetName(), "rec.dat");
        EXPECT_EQ(user, &calls);
        ++calls;
    }, &calls), kSfxSuccess);
    EXPECT_EQ(calls, 1);
    const std::uint32_t p = static_cast<std::uint32_t>(program.size());
    // The program is 16 bytes long, so the data lies at 16 and the table at 21, and the file ends
    // at 54. The stored name is the last part of the path, without the source folder.
    EXPECT_EQ(readText(package), program + "hello" + le32(p) + le32(5) + "rec.dat" + le32(7) + le32(1) + "!ZILO_SFX!");
    EXPECT_NE(fs::status(package).permissions() & fs::perms::owner_exec, fs::perms::none);
    // Nothing but the package is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(package.parent_path()), fs::directory_iterator()), 1);

    SfxPackage reader;
    ASSERT_EQ(reader.ReadTable(package.string()), kSfxSuccess);
    EXPECT_EQ(reader.count(), 1);
    // From the offset field to the end of the marker: 4 + 4 + 7 for the name + 4 + 4 + 10 = 33.
    // The 5 data bytes are not part of it.
    EXPECT_EQ(reader.trailerSize(), 33u);
    EXPECT_EQ(reader.entry(0).offset(), p);
    EXPECT_EQ(reader.entry(0).size(), 5u);

    const fs::path target = dir("target");
    // Extraction reads the package at this path; other tests here set it and extract without
    // calling ReadTable first.
    reader.setProgramPath(package.string());
    ASSERT_EQ(reader.ExtractEntryAs(0, target.string(), "tmp"), kSfxSuccess);
    // After the extraction the entry reports the name it was written under, suffix included.
    EXPECT_EQ(reader.GetEntryName(0), "rec.dattmp");
    EXPECT_EQ(readText(target / "rec.dattmp"), "hello");
    // The stored name must have survived the suffixed extraction: this one writes plain "rec.dat".
    ASSERT_EQ(reader.ExtractEntryTo(0, target.string()), kSfxSuccess);
    EXPECT_EQ(readText(target / "rec.dat"), "hello");
}

TEST_F(SfxPackageTest, ResultCodesOfTheEdges)
{
    const fs::path d = dir("edges");
    // One object goes through all the failures, so each call also shows that the one before left
    // nothing behind that changes the next result.
    SfxPackage p;
    writeText(d / "plain", "just a program");
    EXPECT_EQ(p.ReadTable((d / "plain").string()), kSfxNoMarker);
    EXPECT_EQ(p.ReadTable((d / "absent").string()), kSfxOpenFailed);
    // The marker is there and the count is 0: a well-formed package with nothing in it, told apart
    // from a file without a marker.
    writeText(d / "empty", handPackage("prog", "", le32(0)));
    EXPECT_EQ(p.ReadTable((d / "empty").string()), kSfxNoEntries);

    // An empty table is refused before anything is created.
    const std::uint8_t program[] = { 1, 2, 3 };
    EXPECT_EQ(p.BuildFromImage(program, (d / "none.exe").string(), {}, nullptr), kSfxNoEntries);
    EXPECT_FALSE(fs::exists(d / "none.exe"));

    writeText(d / "f", "x");
    // The same file is added again and again: duplicates are not merged, each takes a slot. The
    // call after the last slot is refused and leaves the count alone.
    for (int i = 0; i < SfxPackage::kMaxEntries; ++i)
        ASSERT_EQ(p.AddFile((d / "f").string()), 1);
    EXPECT_EQ(p.AddFile((d / "f").string()), 0);
    EXPECT_EQ(p.count(), SfxPackage::kMaxEntries);
    // Empties the full table; without this the next two refusals could come from the lack of room
    // instead of from the paths.
    p.Reset();
    EXPECT_EQ(p.AddFile((d / "missing").string()), 0);
    EXPECT_EQ(p.AddFile(d.string()), 0); // a folder is no entry
    EXPECT_EQ(p.count(), 0);
    // Entries and image are both missing here, and the missing entries decide the result. With one
    // entry added below, the same empty image gives kSfxNoResource.
    EXPECT_EQ(p.BuildFromImage({}, (d / "x.exe").string(), {}, nullptr), kSfxNoEntries);
    ASSERT_EQ(p.AddFile((d / "f").string()), 1);
    EXPECT_EQ(p.BuildFromImage({}, (d / "x.exe").string(), {}, nullptr), kSfxNoResource);

    // A program file that is not there: 1003 with the reason, and nothing made.
    const auto before = zt::test::folderEntries(d);
    // Comparing the whole folder rather than looking for x.exe alone also catches a temporary
    // under some other name.
    EXPECT_EQ(p.BuildFromFile((d / "no-player").string(), (d / "x.exe").string(), {}, nullptr), kSfxCopyFailed);
    EXPECT_EQ(p.error(), ENOENT);
    EXPECT_EQ(zt::test::folderEntries(d), before);
}

TEST_F(SfxPackageTest, PackageOverItsOwnStreamIsRefusedAndFailuresLeaveNoOutput)
{
    const fs::path d = dir("self");
    writeText(d / "ZTCap", "stream bytes");
    SfxPackage p;
    ASSERT_EQ(p.AddFile((d / "ZTCap").string()), 1);
    const std::uint8_t program[] = { 'E', 'L', 'F' };
    EXPECT_EQ(p.BuildFromImage(program, (d / "ZTCap").string(), {}, nullptr), kSfxWriteFailed);
    // The same file spelled differently: comparing the path texts would let this through and
    // overwrite the source.
    EXPECT_EQ(p.BuildFromImage(program, (d / "." / "ZTCap").string(), {}, nullptr), kSfxWriteFailed);
    EXPECT_EQ(readText(d / "ZTCap"), "stream bytes");

    // The entry vanished after it was added: 1006, and neither the output nor a temporary stays.
    writeText(d / "gone", "abc");
    // The file has to exist for AddFile, so it is removed only afterwards. The table then holds
    // one source that can be read and one that cannot.
    ASSERT_EQ(p.AddFile((d / "gone").string()), 1);
    fs::remove(d / "gone");
    EXPECT_EQ(p.BuildFromImage(program, (d / "out.exe").string(), {}, nullptr), kSfxInputFailed);
    EXPECT_FALSE(fs::exists(d / "out.exe"));
    // The one file left is the stream ZTCap.
    EXPECT_EQ(std::distance(fs::directory_iterator(d), fs::directory_iterator()), 1);

    // An existing output is replaced whole.
    p.Reset();
    ASSERT_EQ(p.AddFile((d / "ZTCap").string()), 1);
    // Far longer than the new package, so an overwrite that failed to cut the old tail would show
    // in the size.
    writeText(d / "ZTCap.exe", std::string(5000, 'o'));
    ASSERT_EQ(p.BuildFromImage(program, (d / "ZTCap.exe").string(), {}, nullptr), kSfxSuccess);
    // Program 3, stream 12, offset and size 4 each, name 5, name length and count 4 each, marker
    // 10: 46 bytes.
    EXPECT_EQ(fs::file_size(d / "ZTCap.exe"), 3 + 12 + 4 + 4 + 5 + 4 + 4 + 10u);
}

TEST_F(SfxPackageTest, HostilePackagesAreRefusedAndWriteNothingOutsideTheTarget)
{
    const fs::path d = dir("hostile");
    const fs::path target = dir("hostile/target");
    const std::string program = "PROGRAM!";
    const std::string data = "evil";
    // Lays out one table entry with a true name length. The case with a false length is therefore
    // put together by hand.
    const auto entry = [](std::uint32_t offset, std::uint32_t size, const std::string& name) {
        return le32(offset) + le32(size) + name + le32(static_cast<std::uint32_t>(name.size()));
    };
    struct Case {
        const char* what;
        std::string table;
    };
    // The program is 8 bytes and the data 4, so offset 8 with size 4 is the honest entry. Each row
    // departs from it in one respect: the name, the extent of the data, the name length or the
    // count.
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
        // Extraction is tried although ReadTable has refused: a caller that skips or ignores
        // ReadTable must be refused as well.
        p.setProgramPath(package.string());
        EXPECT_NE(p.ExtractEntryAs(0, target.string(), "tmp"), kSfxSuccess);
        EXPECT_NE(p.ExtractAll(target.string(), {}, nullptr), kSfxSuccess);
        EXPECT_TRUE(fs::is_empty(target));
        // The folder d is the parent of the target, so "../escaped" would land here. Both
        // spellings are checked because ExtractEntryAs adds "tmp" and ExtractAll is given no
        // suffix.
        EXPECT_FALSE(fs::exists(d / "escaped"));
        EXPECT_FALSE(fs::exists(d / "escapedtmp"));
    }
    // A link planted under the entry's name is replaced, not written through.
    writeText(d / "victim", "keep");
    // The link bears the name with the suffix, since that is the name the extraction below writes.
    fs::create_symlink(d / "victim", target / "goodtmp");
    writeText(d / "pkg.exe", handPackage(program, data, entry(8, 4, "good") + le32(1)));
    SfxPackage p;
    p.setProgramPath((d / "pkg.exe").string());
    ASSERT_EQ(p.ExtractEntryAs(0, target.string(), "tmp"), kSfxSuccess);
    // Both halves matter: the link's destination keeps its text, and the name in the target has
    // become a regular file with the data.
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
    // Taken once, before the first failure. Every failed build must bring the folder back to
    // exactly these names.
    const auto before = zt::test::folderEntries(d);
    struct Case {
        const char* what;
        rlim_t room;
    };
    // Cut in the program image, in the stream and in the table.
    for (const Case& c : { Case{ "program", 1000 }, Case{ "stream", 3000 }, Case{ "table", 5010 } }) {
        // The program is 2000 bytes and the stream 3000, so a limit of 1000 falls inside the
        // program, 3000 falls 1000 bytes into the stream, and 5010 falls 10 bytes into the table.
        // The whole package would need 5031.
        SCOPED_TRACE(c.what);
        int result = 0;
        {
            // The limit holds for this inner scope, so the checks and the later full build run
            // without it.
            zt::test::FileSizeLimit full(c.room);
            result = writer.BuildFromImage(image, (d / "ZTCap.exe").string(), {}, nullptr);
        }
        EXPECT_EQ(result, kSfxWriteFailed);
        // A write past the process's file size limit fails with EFBIG, where a disk that is really
        // full would report ENOSPC.
        EXPECT_EQ(writer.error(), EFBIG);
        EXPECT_EQ(readText(d / "ZTCap.exe"), "an earlier package");
        EXPECT_EQ(readText(d / "ZTCap"), stream);
        EXPECT_EQ(zt::test::folderEntries(d), before);
    }
    // The same writer succeeds once there is room: the failures kept its table, and success sets
    // the error back to 0.
    ASSERT_EQ(writer.BuildFromImage(image, (d / "ZTCap.exe").string(), {}, nullptr), kSfxSuccess);
    EXPECT_EQ(writer.error(), 0);

    // The player extracting the stream into a full folder: the last extraction stays whole.
    const fs::path target = dir("full/target");
    writeText(target / "ZTCaptmp", "an earlier extraction");
    SfxPackage reader;
    reader.setProgramPath((d / "ZTCap.exe").string());
    int result = 0;
    {
        // The stream needs 3000 bytes, so the extraction breaks off part of the way through.
        zt::test::FileSizeLimit full(1000);
        result = reader.ExtractEntryAs(0, target.string(), "tmp");
    }
    EXPECT_EQ(result, kSfxWriteFailed);
    EXPECT_EQ(reader.error(), EFBIG);
    EXPECT_EQ(readText(target / "ZTCaptmp"), "an earlier extraction");
    EXPECT_EQ(zt::test::folderEntries(target), std::set<std::string>{ "ZTCaptmp" });
    // Repeated with the same reader, without setting the path again, to show that a failed
    // extraction can simply be retried.
    ASSERT_EQ(reader.ExtractEntryAs(0, target.string(), "tmp"), kSfxSuccess);
    EXPECT_EQ(reader.error(), 0);
    EXPECT_EQ(readText(target / "ZTCaptmp"), stream);

    // A refused output is no fault of the system's: no reason is given.
    EXPECT_EQ(writer.BuildFromImage(image, (d / "ZTCap").string(), {}, nullptr), kSfxWriteFailed);
    // The result code is the same as for a failed write, so an error of 0 is what tells a caller
    // that the output itself was refused.
    EXPECT_EQ(writer.error(), 0);
}

// Any legal name builds and extracts; a new package is executable and a new extracted file is not, and a
// file already at the name keeps the permission bits its user gave it.
TEST_F(SfxPackageTest, AnyLegalNameBuildsAndExtractsAndAFileThereKeepsItsMode)
{
    // Fixes the modes of new files for the test: 0777 becomes 0755 for the package and 0666
    // becomes 0644 for an extracted file.
    const zt::test::ScopedUmask mask(022);
    const fs::path d = dir("names");
    // 255 bytes is the longest file name that common Linux file systems take. A temporary named by
    // adding to this name could not be created.
    const std::string streamName(255, 's');
    writeText(d / streamName, "frames");
    // 251 characters and ".exe" make 255 again, so the output name is at the limit too.
    const fs::path package = d / (std::string(251, 'n') + ".exe");
    const std::string program = "PLAYER";
    SfxPackage writer;
    ASSERT_EQ(writer.AddFile((d / streamName).string()), 1);
    EXPECT_EQ(writer.BuildFromImage(bytesOf(program), package.string(), {}, nullptr), kSfxSuccess);
    EXPECT_EQ(writer.error(), 0);
    EXPECT_EQ(zt::test::factsOf(package).mode, 0755u);
    ::chmod(package.c_str(), 0750);
    // The second build meets a file with mode 0750, which differs from the 0755 of a new package,
    // so resetting the mode would show.
    EXPECT_EQ(writer.BuildFromImage(bytesOf(program), package.string(), {}, nullptr), kSfxSuccess);
    EXPECT_EQ(readText(package), onePackage(program, streamName, "frames"));
    EXPECT_EQ(zt::test::factsOf(package).mode, 0750u);
    EXPECT_EQ(zt::test::folderEntries(d), (std::set<std::string>{ streamName, package.filename().string() }));

    const fs::path target = dir("names/target");
    SfxPackage reader;
    reader.setProgramPath(package.string());
    ASSERT_EQ(reader.ExtractEntryTo(0, target.string()), kSfxSuccess);
    EXPECT_EQ(zt::test::factsOf(target / streamName).mode, 0644u);
    ::chmod((target / streamName).c_str(), 0600);
    // Rewriting the file in place keeps its mode of 0600; it just gives the next extraction a
    // different text to replace.
    writeText(target / streamName, "an earlier extraction");
    ASSERT_EQ(reader.ExtractEntryTo(0, target.string()), kSfxSuccess);
    EXPECT_EQ(readText(target / streamName), "frames");
    EXPECT_EQ(zt::test::factsOf(target / streamName).mode, 0600u);
    EXPECT_EQ(zt::test::folderEntries(target), std::set<std::string>{ streamName });
}

// What a build or an extraction run by a user who is not root gives back.
struct Outcome {
    int result;
    // The value of error(), carried out together with the result because the SfxPackage object
    // lives inside the function run as the user.
    int error;
};

// A file already at the name a build or an extraction writes, where a rename would change what it is
// (owner, links, a folder that takes no new file) or where the user may not write it.
struct KeptFileCase {
    const char* name;
    mode_t folderMode;
    // False gives the folder to root.
    bool folderIsTheUsers;
    // False gives the file to a third user, who is neither root nor the one doing the writing.
    bool fileIsTheUsers;
    mode_t fileMode;
    bool secondLink;
    // Whether the user can write the file itself, stated by hand for each row and not computed
    // from modes and owners. It decides the expected outcome.
    bool writable;
};

// In the first row the user owns the folder and could rename over the file, yet its mode 0444 must
// be respected. In the next two, mode 0666 allows writing, but a rename would change the owner or
// is barred by the sticky bit. With a second link a rename would part the two names, and in the
// last folder no temporary can be created.
constexpr KeptFileCase kKeptFileCases[] = {
    { "a file the user write-protected", 0755, true, true, 0444, false, false },
    { "another user's file in a shared folder", 0777, false, false, 0666, false, true },
    { "another user's file in a sticky folder", 01777, false, false, 0666, false, true },
    { "a file with a second hard link", 0755, true, true, 0640, true, true },
    { "a folder the user may not write", 0755, false, true, 0644, false, true },
};

// Builds and extractions as uid 65534 over files a rename would change: written where they are, keeping
// owner, mode, inode and links, or, where the user may not write them, not touched; on a full disk the
// old file is kept whole. Either way the stream the package is made of stays as it was.
class SfxPackageAsUser : public SfxPackageTest {
protected:
    const uid_t user = zt::test::kOtherUser;
    // Any id that is neither 0 nor the user's would do; it needs no account, since ownership is
    // just a number.
    const uid_t stranger = 1234;
    void SetUp() override
    {
        // Giving files to other owners and switching to another user id both need root, so without
        // it the tests are skipped and not failed.
        if (::geteuid() != 0)
            GTEST_SKIP() << "acting as two users needs root";
        // The other user must be able to pass through the root folder to reach the cases below it.
        fs::permissions(env.root(), fs::perms(0755));
    }
    fs::path caseFolder(const KeptFileCase& c, const std::string& name)
    {
        const fs::path made = env.root() / name;
        fs::create_directory(made);
        // Owner and mode are set after creation, because the umask would take bits away from modes
        // such as 0777.
        EXPECT_TRUE(zt::test::setOwnerAndMode(made, c.folderIsTheUsers ? user : 0, c.folderMode));
        return made;
    }
    void keptFile(const KeptFileCase& c, const fs::path& path, const std::string& text)
    {
        // The text goes in first, before the file gets its final owner and mode. The hard link
        // comes last and shares the inode, so it has the same owner and mode.
        writeText(path, text);
        EXPECT_TRUE(zt::test::setOwnerAndMode(path, c.fileIsTheUsers ? user : stranger, c.fileMode));
        if (c.secondLink)
            fs::create_hard_link(path, env.root() / (path.parent_path().filename().string() + "-link"));
    }
    // Builds the link's name from the case folder, as keptFile does: the link lies in the root
    // folder, outside the folder whose entries are compared, and does not clash with those of
    // other cases.
    std::string secondLinkText(const fs::path& path)
    {
        return readText(env.root() / (path.parent_path().filename().string() + "-link"));
    }
    static Outcome expected(const KeptFileCase& c, bool full, int failed)
    {
        // Decided before the disk is considered: a file that may not be opened for writing gives
        // EACCES on a full disk too.
        if (!c.writable)
            return { failed, EACCES };
        return full ? Outcome{ failed, EFBIG } : Outcome{ kSfxSuccess, 0 };
    }
};

TEST_F(SfxPackageAsUser, APackageIsWrittenWhereItIsOrNotAtAll)
{
    const std::string program(2000, 'p');
    writeText(env.root() / "player", program);
    ::chmod((env.root() / "player").c_str(), 0644);
    std::string stream;
    // A run of 23 different letters, so a block that is lost, repeated or shifted changes the
    // text, which a single repeated letter could hide.
    for (int i = 0; i < 3000; ++i)
        stream += static_cast<char>('a' + i % 23);
    // At 3000 bytes the old file fits under the 4096-byte limit used below, while the new package
    // of 5031 bytes does not.
    const std::string old(3000, 'o');
    for (const KeptFileCase& c : kKeptFileCases) {
        for (const bool fromFile : { false, true }) {
            for (const bool full : { false, true }) {
                SCOPED_TRACE(std::string(c.name) + (fromFile ? ", from the program file" : ", from the image")
                    + (full ? ", full disk" : ""));
                // The row's index, the source and the disk state name the folder, as in
                // "build-1f-full", so no round meets files left by another.
                const fs::path d = caseFolder(c, "build-" + std::to_string(&c - kKeptFileCases) + (fromFile ? "f" : "i")
                        + (full ? "-full" : ""));
                writeText(d / "ZTCap", stream);
                ::chmod((d / "ZTCap").c_str(), 0644);
                const fs::path package = d / "ZTCap.exe";
                keptFile(c, package, old);
                // Taken once the owner, mode and second link are all in place; earlier facts would
                // not match afterwards.
                const zt::test::FileFacts before = zt::test::factsOf(package);

                const std::optional<Outcome> outcome = zt::test::resultAsUser<Outcome>(user, [&] {
                    // Set inside the function, so it covers the work done as the user and not the
                    // set-up or the checks. The in_place form constructs the limit directly in the
                    // optional.
                    const std::optional<zt::test::FileSizeLimit> limit
                        = full ? std::optional<zt::test::FileSizeLimit>(std::in_place, 4096) : std::nullopt;
                    SfxPackage p;
                    // A failed AddFile comes back as -1, so the comparison below reports it
                    // instead of mistaking it for the outcome of a build.
                    if (p.AddFile((d / "ZTCap").string()) != 1)
                        return Outcome{ -1, 0 };
                    const int result = fromFile ? p.BuildFromFile((env.root() / "player").string(), package.string(), {}, nullptr)
                                                : p.BuildFromImage(bytesOf(program), package.string(), {}, nullptr);
                    return Outcome{ result, p.error() };
                });

                ASSERT_TRUE(outcome.has_value());
                const Outcome want = expected(c, full, kSfxWriteFailed);
                EXPECT_EQ(outcome->result, want.result);
                EXPECT_EQ(outcome->error, want.error);
                // There are two permitted contents, the complete new package or the complete old
                // file; a mixture or a shortened file matches neither.
                EXPECT_EQ(readText(package), want.result == kSfxSuccess ? onePackage(program, "ZTCap", stream) : old);
                // Compared after successful builds as well, where the content has grown from 3000
                // to 5031 bytes: the facts describe which file it is, not what it holds.
                EXPECT_EQ(zt::test::factsOf(package), before);
                if (c.secondLink) {
                    // Holds if both names still lead to one file; a package put in place by a
                    // rename would leave the old text under the second name.
                    EXPECT_EQ(secondLinkText(package), readText(package));
                }
                EXPECT_EQ(readText(d / "ZTCap"), stream);
                EXPECT_EQ(zt::test::folderEntries(d), (std::set<std::string>{ "ZTCap", "ZTCap.exe" }));
            }
        }
    }
}

TEST_F(SfxPackageAsUser, AnExtractedStreamIsWrittenWhereItIsOrNotAtAll)
{
    const fs::path source = dir("source");
    std::string stream;
    for (int i = 0; i < 3000; ++i)
        stream += static_cast<char>('a' + i % 23);
    writeText(source / "ZTCap", stream);
    SfxPackage writer;
    ASSERT_EQ(writer.AddFile((source / "ZTCap").string()), 1);
    const fs::path package = source / "ZTCap.exe";
    ASSERT_EQ(writer.BuildFromImage(bytesOf("PLAYER"), package.string(), {}, nullptr), kSfxSuccess);
    // The package is built once as root, then its folder and file are opened for reading by the
    // other user, whatever the umask made of them.
    fs::permissions(source, fs::perms(0755));
    ::chmod(package.c_str(), 0755);
    // Again the old text fits under the limit of 2048 bytes and the stream of 3000 does not, so a
    // full disk stops the new file while the old one could be written whole.
    const std::string old(1000, 'o');
    for (const KeptFileCase& c : kKeptFileCases) {
        for (const bool full : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (full ? ", full disk" : ""));
            const fs::path d = caseFolder(c, "extract-" + std::to_string(&c - kKeptFileCases) + (full ? "-full" : ""));
            const fs::path extracted = d / "ZTCaptmp";
            // The kept file has the name with the suffix, the one ExtractEntryAs writes to.
            keptFile(c, extracted, old);
            const zt::test::FileFacts before = zt::test::factsOf(extracted);

            const std::optional<Outcome> outcome = zt::test::resultAsUser<Outcome>(user, [&] {
                const std::optional<zt::test::FileSizeLimit> limit
                    = full ? std::optional<zt::test::FileSizeLimit>(std::in_place, 2048) : std::nullopt;
                SfxPackage p;
                // A fresh object in each round, given just the path, so no table or error carries
                // over between cases.
                p.setProgramPath(package.string());
                const int result = p.ExtractEntryAs(0, d.string(), "tmp");
                return Outcome{ result, p.error() };
            });

            ASSERT_TRUE(outcome.has_value());
            const Outcome want = expected(c, full, kSfxWriteFailed);
            EXPECT_EQ(outcome->result, want.result);
            EXPECT_EQ(outcome->error, want.error);
            EXPECT_EQ(readText(extracted), want.result == kSfxSuccess ? stream : old);
            EXPECT_EQ(zt::test::factsOf(extracted), before);
            if (c.secondLink) {
                EXPECT_EQ(secondLinkText(extracted), readText(extracted));
            }
            // The old name is the sole entry, so neither a temporary nor a saved copy of the old
            // text was left behind, after success or failure.
            EXPECT_EQ(zt::test::folderEntries(d), std::set<std::string>{ "ZTCaptmp" });
        }
    }
}

} // namespace
} // namespace stream
