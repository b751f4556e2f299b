// A private instance for one test.
#include "tests/support/test_env.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace zt::test {
namespace fs = std::filesystem;

namespace {

// Making an environment creates a unique folder, points the process's variables at it and enters
// it in this list; destroying it takes it off again and deletes what it made. The list lets a
// process that exits without unwinding clean up the same way.
std::vector<const TestEnv*>& liveEnvs()
{
    static std::vector<const TestEnv*> envs;
    return envs;
}

}  // namespace

TestEnv::TestEnv()
{
    std::string pattern = (fs::temp_directory_path() / "zt-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    root_ = pattern;
    const std::string pid = std::to_string(getpid());
    // Dropping the 8 characters of "zt-test-" turns folder zt-test-Ab3dE9 in process 412 into
    // t412-Ab3dE9.
    instance_ = "t" + pid + '-' + root_.filename().string().substr(8);
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "run");
    // XDG wants a runtime folder that only its owner can enter, whatever the umask left.
    fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("ZT_INSTANCE", instance_.c_str(), 1);
    ::setenv("ZT_CONFIG_DIR", (root_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    liveEnvs().push_back(this);
}

TestEnv::~TestEnv()
{
    std::erase(liveEnvs(), this);
    remove();
}

void removeLiveTestEnvs()
{
    for (const TestEnv* env : liveEnvs())
        env->remove();
}

void TestEnv::remove() const
{
    const std::string prefix = "zt-" + instance_ + "-";
    // Passing an error code keeps failures here from throwing out of the destructor.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev/shm", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0)
            ::shm_unlink(("/" + name).c_str());
    }
    fs::remove_all(root_, ec);
}

fs::path dataFile(const std::string& relative)
{
    const char* dir = std::getenv("ZT_TEST_DATA");
    return fs::path(dir ? dir : ZT_TEST_DATA_DIR) / relative;
}

}  // namespace zt::test
