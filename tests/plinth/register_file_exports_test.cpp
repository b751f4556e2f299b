// The register-file exports as outside programs reach them: by name in libplinth.so.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/process.h"
#include "tests/plinth/register_file_fixture.h"

namespace {

using zt::test::RegisterFileTest;
using RegisterFileExportsTest = RegisterFileTest;

// Loads libplinth.so at run time and looks its functions up by name, as a program does that is not
// linked against it. The library is found from the path of the running test program, so the
// current folder does not matter. The first test only asks whether the names exist; the second
// calls two of them and checks their effect on the sensor.
std::filesystem::path libraryPath()
{
    // Libraries and test programs are built into one folder.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libplinth.so";
}

TEST_F(RegisterFileExportsTest, EveryExportIsFoundByItsName)
{
    const auto library = platform::Module::load(libraryPath());
    ASSERT_TRUE(library) << platform::lastModuleError();
    const char* names[] = {
        "SendRBUSFile",        "SendRegFileVer2",      "SendRegFileVer4",       "SendRegFileVer4a",
        "SendRegFileVer5",     "SendRegFileVer7",      "SendRegFileVer8",       "SendRegFile",
        "AFAF",                "RemoveWhiteSpace",     "NWFileCheck",           "ReadRegFileVer4",
        "RWRegFileVer4",       "RWRegFileVer5",        "RWRegFileVer6",         "RWRegFileVer7",
        "RWRegFileVer8",       "GetNumofChapterVer1",  "GetBaseInfoVer4",       "InternalCheckRegFile",
        "GetRegListVer4",      "GetRegListVer5",       "GetRegListStringVer5",  "GetRegListStringVer6",
        "GetRegListStringVer6a", "GetZTFuncList",      "GetZTFuncListVer2",     "GetZTFuncListVer2a",
        "GetGrandParentFunc",  "GetSelectedFunc",
    };
    // Plain names are found only while the functions keep C linkage. EXPECT lets one run report
    // every missing name.
    for (const char* name : names)
        EXPECT_NE(library->symbol(name), nullptr) << name;
}

TEST_F(RegisterFileExportsTest, CalledThroughTheLibraryTheyReachTheSharedSensor)
{
    const auto library = platform::Module::load(libraryPath());
    ASSERT_TRUE(library) << platform::lastModuleError();
    // A lookup by name checks no signature: these types must match the exported functions exactly.
    const auto send = library->function<void (*)(std::string, int, int)>("SendRegFileVer4");
    const auto chapters = library->function<int (*)(std::string, int)>("GetNumofChapterVer1");
    ASSERT_TRUE(send && chapters);
    // Written by the test's own call; the value read after the library's call shows that both use
    // one sensor.
    preset({{2, 0}});
    send(fixture("chapters.txt"), 2, 1);
    EXPECT_EQ(sensor(2), 0x20);
    EXPECT_EQ(chapters(fixture("chapters.txt"), 1), 3);
}

}  // namespace
