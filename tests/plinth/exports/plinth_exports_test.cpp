// The bus gate as the other libraries see it: libplinth.so and its exports.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <dlfcn.h>

#include "plinth/plinth.h"
#include "tests/brokel/broker_fixture.h"
#include "tests/support/message_box_recorder.h"

namespace {

namespace fs = std::filesystem;

// Loads the built gate library at run time and looks its functions up by name, as a separate
// program part would. Library holds the handle for one test, and get turns a name into a typed
// pointer that is usable only while that Library lives. The tests check the handle before any
// lookup, because with glibc a null handle makes dlsym search the whole process, and a failed load
// could then still find names.
struct Library {
    explicit Library(const fs::path& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Library()
    {
        if (handle)
            dlclose(handle);
    }
    template <typename F>
    F get(const char* name) const
    {
        // Nothing checks F against the real function, so the signature given by the caller must
        // match the export exactly.
        return reinterpret_cast<F>(dlsym(handle, name));
    }
    void* handle;
};

TEST(PlinthExportsTest, EveryGateExportIsThereAndNothingElseIsExported)
{
    Library plinth(zt::test::builtFile("libplinth.so"));
    ASSERT_NE(plinth.handle, nullptr) << dlerror();
    const char* names[] = {
        "InitRBUSDriverMaster", "InitRBUSDriver", "InitZTDriver", "RBUSDriverRelease", "DriverReset",
        "ReadRBUS", "ReadRBUSM", "ReadRBUSMP", "ReadRBUSMPss", "ReadRBUSF", "WriteRBUS", "WriteRBUSM",
        "WriteRBUSMP", "WriteRBUSS", "WriteRBUSF", "WriteRBUSFP", "WriteRBUSFS", "ReadDriver", "WriteDriver",
        "GetRBUSID", "ChangeRBUSID", "SetRBUSAddrLength", "GetOzarReg", "DisplayDDEInit", "DisplayDDECheck",
        "SFormatParsing", "SFormatParsing2", "SFormatReadParsing", "FakeHextoDec", "PTH_GetTitleName",
    };
    for (const char* name : names)
        EXPECT_NE(plinth.get<void*>(name), nullptr) << name;
    // Internals and the bus core stay hidden.
    for (const char* name : {"ReadZTRBUS", "InitZTRBUSMaster", "_ZN6plinth11viewerStateEv"})
        EXPECT_EQ(plinth.get<void*>(name), nullptr) << name;
}

TEST(PlinthExportsTest, MissingBrokerProgramShowsStOnceAndTheBusStillStarts)
{
    zt::test::TestEnv env;
    // The recorder has to stand before init is called, since the message box comes up during that
    // call.
    zt::test::MessageBoxRecorder boxes;
    // A copy of the library in a folder without the broker program beside it.
    const fs::path folder = env.root() / "lonely";
    fs::create_directories(folder);
    fs::copy_file(zt::test::builtFile("libplinth.so"), folder / "libplinth.so");
    // The copy is a different file to the loader, so it is loaded with static data of its own,
    // even if the built library is loaded too.
    Library plinth(folder / "libplinth.so");
    ASSERT_NE(plinth.handle, nullptr) << dlerror();
    auto init = plinth.get<int (*)(std::uint32_t)>("InitRBUSDriverMaster");
    auto readMP = plinth.get<int (*)(int, int, int)>("ReadRBUSMP");
    auto writeMP = plinth.get<int (*)(int, int, int, int)>("WriteRBUSMP");
    auto read = plinth.get<int (*)(int, int)>("ReadRBUS");
    ASSERT_TRUE(init && readMP && writeMP && read);

    EXPECT_EQ(init(MasterInitCode), 1);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"st"});
    EXPECT_EQ(zt::test::brokerPid(), -1);
    EXPECT_EQ(writeMP(0x102, 10, 5, 0xFFFF), 1);  // no settings block: stored nowhere
    EXPECT_EQ(readMP(0x103, 10, 0xFFFF), 0);
    EXPECT_EQ(read(0x43, 0x300A), 0x56);         // the sensor is reached all the same
    // The later calls went through without showing the message again.
    EXPECT_EQ(boxes.texts().size(), 1u);
}

}  // namespace
