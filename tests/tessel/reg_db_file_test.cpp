// Register database files of every type: the signature test, loading, and refusing damaged files.
#include "tessel/regcontrol/reg_db_file.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/core/in_place_save.h"
#include "tessel/regcontrol/reg_db_loader.h"
#include "tessel/regcontrol/reg_db_tables.h"
#include "tests/support/cut_save.h"
#include "tests/support/in_place_faults.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/test_env.h"
#include "tests/tessel/reg_db_fixture.h"

namespace {
namespace fs = std::filesystem;
using namespace zt::test;

// Fetches a blob through the loader as text, so it can be compared with a literal. A failed read
// fails the calling test but does not stop it.
std::string blobText(const tessel::RegDBLoader& loader, const tessel::BlobRef& ref)
{
    std::vector<std::uint8_t> data;
    EXPECT_TRUE(loader.ReadDBBlob(ref, data));
    return {data.begin(), data.end()};
}

// The type is judged from the start of a file alone, and everything that is no database gives -1.
TEST(RegDBFile, SignatureTest)
{
    TestEnv env;
    const fs::path f = env.root() / "x.ztd";
    std::vector<std::uint8_t> archive = tessel::EncodeRegDB(smallRegDB(3, "A"));
    // Keeps just the two leading 32-bit numbers, the signature and the type. The text put behind
    // them shows that nothing further is examined.
    archive.resize(8);
    const std::string textRest = "not a header at all\n";
    archive.insert(archive.end(), textRest.begin(), textRest.end());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int type;
    };
    const auto text = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    // In a text database the type is the number after 11081993: "11081993 1" gives 1, and blanks
    // before either number do no harm.
    const Case cases[] = {
        {"archive signature with text after it", archive, 3},
        {"text database", text("11081993 1 10 Sensor\n43 300a 56 ff\n"), 1},
        {"text database with blanks first", text("  11081993   4\n"), 4},
        {"other text", text("hello world\n"), -1},
        {"other number", text("11081994 1\n"), -1},
        {"shorter than two ints", {0x09, 0x19, 0xA9}, -1},
        {"empty", {}, -1},
    };
    for (const auto& c : cases) {
        writeBytes(f, c.bytes);
        EXPECT_EQ(tessel::GetRegDBType(f), c.type) << c.what;
    }
    EXPECT_EQ(tessel::GetRegDBType(env.root() / "missing.ztd"), -1);
    // A folder gives -1 like a missing file.
    EXPECT_EQ(tessel::GetRegDBType(env.root()), -1);
}

// A database whose save a kill cut in place (it has a second name) is said at its next read, once, with
// the copy of its old content named, before anything else is made of it.
TEST(RegDBFile, ADatabaseWhoseSaveAKillCutIsSaidOnceWithTheCopyOfItsOldContent)
{
    TestEnv env;
    MessageBoxRecorder boxes;
    const fs::path f = env.root() / "db.ztd";
    const std::string old = "11081993 1 10 Sensor\n43 300a 56 ff\n@@ Mode\n42 5000 01\n42 5001 02\n";
    writeText(f, old);
    fs::create_hard_link(f, env.root() / "second-name.ztd");
    // Listed before the save, so that the copy the save leaves behind can be found as the new
    // entry.
    const auto before = folderEntries(env.root());
    ASSERT_TRUE(cutInPlaceSave(f, "11081993 1 10 Renamed\n"));
    const fs::path copy = keptCopyIn(env.root(), before);
    ASSERT_FALSE(copy.empty()) << "no copy, or more than one, of the old database";
    EXPECT_EQ(tessel::GetRegDBType(f), 1);
    // The second call returns the same type without another message; the check below expects one
    // box for both calls.
    EXPECT_EQ(tessel::GetRegDBType(f), 1);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"The file " + f.string() + " may be damaged.\n"
                                                      + platform::cutSaveReason(copy) + "."});
}

// The three archive types differ in layout but must end up in the same tables.
TEST(RegDBFile, ArchiveDatabasesOfEveryTypeLoad)
{
    for (const int type : {2, 3, 4}) {
        TestEnv env;
        const fs::path f = env.root() / "db.ztd";
        ASSERT_TRUE(tessel::WriteRegDB(f, smallRegDB(type, "Sensor" + std::to_string(type))));
        ASSERT_EQ(tessel::GetRegDBType(f), type);
        tessel::RegDBLoader loader;
        ASSERT_EQ(loader.LoadRegDB(f, type, env.root() / "TempDB.ztx"), 1) << type << loader.lastError();
        const tessel::RegDBData& d = loader.data();
        EXPECT_EQ(d.header.name(), "Sensor" + std::to_string(type)) << type;
        // Type 4 stores how many records it has, here 2 functions and 1 register. Types 2 and 3
        // always carry full tables of 1024 and 512.
        EXPECT_EQ(d.functionCount, type == 4 ? 2 : 1024) << type;
        EXPECT_EQ(d.registerCount, type == 4 ? 1 : 512) << type;
        // The table in memory keeps its full size for every type, whatever the count says.
        EXPECT_EQ(d.functions.size(), 1032u);
        EXPECT_EQ(d.functions[1].name, "Leaf");
        EXPECT_EQ(d.functions[1].parentId, 1);
        EXPECT_EQ(d.functions[0].flags, 0x80);
        // The record holds just a reference to the blob; the bytes are read back from the side
        // file TempDB.ztx.
        EXPECT_EQ(blobText(loader, d.functions[1].helpImages[0]), "help image of Sensor" + std::to_string(type));
        EXPECT_EQ(blobText(loader, d.functions[0].samples[0]), "@@ Mode of Sensor" + std::to_string(type) + "\n42 0100 01\n");
        const tessel::RegDBRegisterRecord& r = d.registers[0];
        EXPECT_EQ(r.address, 0x100);
        EXPECT_EQ(r.defaultValue(), 0x11);
        EXPECT_EQ(r.recommendedValue(), 0x22);
        EXPECT_EQ(r.usageIds[0], 2);
        EXPECT_EQ(r.usageMasks[0], 0x0F);
        // -1 marks a usage slot that is not in use.
        EXPECT_EQ(r.usageIds[1], -1);
        // Full tables also contain the unused records, and these are recognised by an id or
        // address of -1. A type 4 file has no such records to read.
        if (type != 4) {
            EXPECT_EQ(d.functions[2].id, -1);
            EXPECT_EQ(d.registers[1].address, -1);
        }
        EXPECT_TRUE(fs::exists(env.root() / "TempDB.ztx"));
        EXPECT_EQ(tessel::FindFunctionIndex(2), 1) << "the model is bound to the loaded tables";
    }
}

// A type 2 header packs several group values into shared words, and loading must take them apart
// into the same fields that the newer types have.
TEST(RegDBFile, TypeTwoHeaderSplitsItsPackedWords)
{
    TestEnv env;
    tessel::RegDBContent db = smallRegDB(2, "Old");
    // Groups count from 0 in the content to be written and from 1 in the loaded header, so this
    // one is checked below as groups[1].
    db.groups[0] = {0x42, 0x0A, 0x56, 0xF0, "", ""};
    db.groups[3] = {0x60, 0x12, 0x34, 0x56, "", ""};
    db.groups[4] = {0x88, 0x77, 0x66, 0x55, "", ""};
    const fs::path f = env.root() / "old.ztd";
    ASSERT_TRUE(tessel::WriteRegDB(f, db));
    tessel::RegDBLoader loader;
    ASSERT_EQ(loader.LoadRegDB(f, 2, env.root() / "TempDB.ztx"), 1) << loader.lastError();
    const tessel::RegDBHeader& h = loader.data().header;
    EXPECT_EQ(h.signature(), tessel::kRegDBSignature);
    EXPECT_EQ(h.addressWidth(), 8);
    EXPECT_EQ(h.name(), "Old");
    const auto& g1 = h.groups[1];
    EXPECT_EQ((std::array<int, 4>{g1.deviceId, g1.reg, g1.value, g1.mask}), (std::array<int, 4>{0x42, 0x0A, 0x56, 0xF0}));
    const auto& g4 = h.groups[4];
    EXPECT_EQ((std::array<int, 4>{g4.deviceId, g4.reg, g4.value, g4.mask}), (std::array<int, 4>{0x60, 0x12, 0x34, 0x56}));
    const auto& g5 = h.groups[5];
    // Of the fifth group just the device id survives; the 0x77, 0x66 and 0x55 given above come
    // back as 0.
    EXPECT_EQ((std::array<int, 4>{g5.deviceId, g5.reg, g5.value, g5.mask}), (std::array<int, 4>{0x88, 0, 0, 0}));
    EXPECT_EQ(h.groups[1].script.length, 0);
}

// One way to spoil a good file: apply changes a copy of its bytes, and errorPart must occur in the
// loader's error text.
struct Damage {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> apply;
    const char* errorPart;
};

// Loads one good database, then tries damaged ones with the same loader and the same side file. A
// refused load must leave the tables, the blobs and the bound model as they were.
TEST(RegDBFile, DamagedDatabaseIsRefusedAndTheLastGoodLoadStays)
{
    TestEnv env;
    const std::vector<std::uint8_t> good = tessel::EncodeRegDB(smallRegDB(3, "Good"));
    const std::vector<std::uint8_t> good4 = tessel::EncodeRegDB(smallRegDB(4, "Four"));
    // A blob's length is a 32-bit number directly in front of its bytes, hence four bytes back
    // from where the marker text begins.
    const auto lengthBefore = [](std::vector<std::uint8_t>& b, const std::string& marker, std::int32_t v) {
        putInt32(b, offsetOf(b, marker) - 4, v);
    };
    // The two large lengths meet different checks: 0x3c0001 is one above the buffer size, while
    // 0x3c0000 just fits the buffer but runs past the end of the file.
    const Damage cases[] = {
        {"cut inside the signature", [](auto& b) { b.resize(6); }, "ends early"},
        {"cut inside the header", [](auto& b) { b.resize(40); }, "ends early"},
        {"cut inside the function records", [](auto& b) { b.resize(b.size() / 2); }, "ends early"},
        {"last byte missing", [](auto& b) { b.pop_back(); }, "ends early"},
        {"negative blob length", [&](auto& b) { lengthBefore(b, "help image of", -5); }, "negative"},
        {"blob above the buffer size", [&](auto& b) { lengthBefore(b, "help image of", 0x3c0001); }, "exceeds"},
        {"blob length past the end", [&](auto& b) { lengthBefore(b, "help image of", 0x3c0000); }, "longer"},
        {"32-bit string length past the end",
         [](auto& b) {
             // The single length byte before the text gives way to seven bytes announcing a 32-bit
             // length, so the string claims far more than the file holds.
             const std::size_t at = offsetOf(b, "Register of") - 1;
             const std::uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
             b.erase(b.begin() + static_cast<long>(at));
             b.insert(b.begin() + static_cast<long>(at), std::begin(huge), std::end(huge));
         },
         "string"},
    };
    const fs::path goodPath = env.root() / "good.ztd";
    writeBytes(goodPath, good);
    MessageBoxRecorder messages;
    tessel::RegDBLoader loader;
    ASSERT_EQ(loader.LoadRegDB(goodPath, 3, env.root() / "TempDB.ztx"), 1);
    for (const auto& c : cases) {
        // Every case starts from the undamaged bytes, so one damage cannot hide behind another.
        std::vector<std::uint8_t> bytes = good;
        c.apply(bytes);
        const fs::path bad = env.root() / "bad.ztd";
        writeBytes(bad, bytes);
        // Emptied before each load, since exactly one message box is expected per refusal.
        messages.clear();
        EXPECT_EQ(loader.LoadRegDB(bad, 3, env.root() / "TempDB.ztx"), -1) << c.what;
        EXPECT_NE(loader.lastError().find(c.errorPart), std::string::npos) << c.what << ": " << loader.lastError();
        ASSERT_EQ(messages.texts().size(), 1u) << c.what;
        EXPECT_NE(messages.texts()[0].find(bad.string()), std::string::npos) << messages.texts()[0];
        EXPECT_EQ(loader.data().header.name(), "Good") << c.what;
        // The refused load was given the same side file path, so reading this blob shows that the
        // good load's bytes were not overwritten.
        EXPECT_EQ(blobText(loader, loader.data().functions[1].helpImages[0]), "help image of Good") << c.what;
        EXPECT_EQ(tessel::FindFunctionIndex(2), 1) << c.what;
    }

    // Record counts of a counted database beyond the tables, or negative.
    for (const std::int32_t count : {1033, -1, 0x7FFFFFFF}) {
        std::vector<std::uint8_t> bytes = good4;
        // The count lies 40 bytes before the length byte of the name, which itself is one byte
        // before the text "Four".
        putInt32(bytes, offsetOf(bytes, "Four") - 1 - 40, count);
        writeBytes(env.root() / "four.ztd", bytes);
        EXPECT_EQ(loader.LoadRegDB(env.root() / "four.ztd", 4, env.root() / "TempDB.ztx"), -1) << count;
        EXPECT_NE(loader.lastError().find("exceed"), std::string::npos) << loader.lastError();
    }
    // A type this reader does not know, and a file without the signature.
    EXPECT_EQ(loader.LoadRegDB(goodPath, 7, env.root() / "TempDB.ztx"), -1);
    std::vector<std::uint8_t> unsigned_ = good;
    // Spoils the first number, the signature, and leaves the rest of the file intact.
    putInt32(unsigned_, 0, 1234);
    writeBytes(env.root() / "nosig.ztd", unsigned_);
    EXPECT_EQ(loader.LoadRegDB(env.root() / "nosig.ztd", 3, env.root() / "TempDB.ztx"), -1);
    EXPECT_EQ(loader.data().header.name(), "Good");
}

TEST(RegDBFile, SmallerLimitsRefuseBigBlobs)
{
    TestEnv env;
    tessel::RegDBContent db = smallRegDB(3, "Big");
    // 2000 bytes lie above both limits given to the small loader below but well within the default
    // ones.
    db.functions[1].helpImages[1] = std::string(2000, 'j');
    const fs::path f = env.root() / "big.ztd";
    ASSERT_TRUE(tessel::WriteRegDB(f, db));
    MessageBoxRecorder messages;
    tessel::RegDBLoader small(tessel::RegDBLimits{1052, 1000});
    EXPECT_EQ(small.LoadRegDB(f, 3, env.root() / "TempDB.ztx"), -1);
    // The same file loads here, so the refusal above came from the limits and not from the file.
    tessel::RegDBLoader normal;
    EXPECT_EQ(normal.LoadRegDB(f, 3, env.root() / "TempDB.ztx"), 1);
}

// Two loaders are given the same side file path, and the references of the first must still lead
// to its own bytes.
TEST(RegDBFile, ASecondLoadLeavesTheFirstLoadersBlobsIntact)
{
    TestEnv env;
    ASSERT_TRUE(tessel::WriteRegDB(env.root() / "a.ztd", smallRegDB(3, "First")));
    tessel::RegDBContent second = smallRegDB(3, "Second");
    // Makes the second database's blobs lie at other positions, so the first loader would read
    // wrong bytes if the two shared their contents.
    second.functions[0].helpImages[0] = std::string(5000, 's');
    ASSERT_TRUE(tessel::WriteRegDB(env.root() / "b.ztd", second));
    const fs::path side = env.root() / "TempDB.ztx";
    tessel::RegDBLoader first;
    ASSERT_EQ(first.LoadRegDB(env.root() / "a.ztd", 3, side), 1);
    {
        // The inner block ends this loader before the first one is read again, so its cleaning up
        // is covered as well.
        tessel::RegDBLoader other;
        ASSERT_EQ(other.LoadRegDB(env.root() / "b.ztd", 3, side), 1);
        EXPECT_EQ(blobText(other, other.data().functions[1].helpImages[0]), "help image of Second");
    }
    EXPECT_EQ(blobText(first, first.data().functions[1].helpImages[0]), "help image of First");
    EXPECT_EQ(blobText(first, first.data().functions[0].samples[0]), "@@ Mode of First\n42 0100 01\n");
    // A reference outside the side file is refused rather than read.
    std::vector<std::uint8_t> data;
    // The first reference asks for far more than the side file holds. The second is refused for
    // its -1 even though its other number is 0.
    EXPECT_FALSE(first.ReadDBBlob({10, 1 << 30}, data));
    EXPECT_FALSE(first.ReadDBBlob({-1, 0}, data));
}

TEST(RegDBFile, AnEmptyBlobAppendsNothing)
{
    TestEnv env;
    ASSERT_TRUE(tessel::WriteRegDB(env.root() / "a.ztd", smallRegDB(4, "A")));
    tessel::RegDBLoader loader;
    ASSERT_EQ(loader.LoadRegDB(env.root() / "a.ztd", 4, env.root() / "TempDB.ztx"), 1);
    const auto& leaf = loader.data().functions[1];
    // Leaf: help image 0 has bytes, help image 1 is empty and sits at the end of what came before.
    EXPECT_EQ(leaf.helpImages[1].length, 0);
    // An empty blob still gets a position, namely the end of the blob before it, so it takes up no
    // room.
    EXPECT_EQ(leaf.helpImages[1].position, leaf.helpImages[0].position + leaf.helpImages[0].length);
    // The side file holds the two non-empty blobs and nothing between or after them: 24 + 15 = 39
    // bytes.
    EXPECT_EQ(static_cast<std::uintmax_t>(fs::file_size(env.root() / "TempDB.ztx")),
              std::string("@@ Mode of A\n42 0100 01\n").size() + std::string("help image of A").size());
}

}  // namespace
