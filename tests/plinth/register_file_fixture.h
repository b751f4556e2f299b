// Shared set-up of the register-file tests: a private instance, a message recorder and file helpers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plinth/connection.h"
#include "plinth/plinth.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/test_env.h"

namespace zt::test {

// A display block and settings block words of the test's own, in place of those of a start-up.
struct LocalBlocks {
    LocalBlocks()
    {
        plinth::setDisplayLinkBlock(display.data());
        plinth::setViewerState(state.data());
    }
    ~LocalBlocks()
    {
        plinth::setDisplayLinkBlock(nullptr);
        plinth::setViewerState(nullptr);
    }
    LocalBlocks(const LocalBlocks&) = delete;
    LocalBlocks& operator=(const LocalBlocks&) = delete;

    std::vector<std::int32_t> display = std::vector<std::int32_t>(plinth::DisplayLinkBlockSize / 4);
    std::vector<std::int32_t> state = std::vector<std::int32_t>(plinth::ViewerStateWords);
};

class RegisterFileTest : public ::testing::Test {
public:
    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

protected:
    // Writes a file (bytes as given) into the test's folder and returns its path.
    std::string writeFile(const std::string& name, const std::string& content) const
    {
        const std::filesystem::path path = env.root() / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    std::string path(const std::string& name) const { return (env.root() / name).string(); }

    static std::string fixture(const std::string& name) { return dataFile("plinth/" + name).string(); }

    // Sets sensor registers (device 0x42) so that a test never depends on what an earlier one left.
    static void preset(std::initializer_list<std::pair<int, int>> registers)
    {
        for (const auto& [reg, value] : registers)
            WriteRBUS(0x42, reg, value);
    }

    static int sensor(int reg) { return ReadRBUS(0x42, reg); }

    std::vector<std::string> messages() const { return boxes.texts(); }

    TestEnv env;
    MessageBoxRecorder boxes;
};

}  // namespace zt::test
