// Assertion scripts over the language and its built-ins, run through the engine: every
// ok(condition, message) that does not hold is reported with its message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tabrin/vbscript/engine.h"

namespace {

using tabrin::vbscript::Engine;
using tabrin::vbscript::Value;

// The host side of the scripts: ok() records what fails, done() that the script ran to its end;
// rem(...) gives the number of its arguments, a member whose name is also a keyword.
class Assertions : public tabrin::vbscript::HostObject {
public:
    int findMember(std::string_view name) const override
    {
        if (name == "ok")
            return 0;
        if (name == "done")
            return 1;
        if (name == "rem")
            return 2;
        return -1;
    }
    Value invoke(int member, std::span<const Value> args) override
    {
        if (member == 1) {
            finished = true;
            return {};
        }
        if (member == 2)
            return Value::longValue(static_cast<std::int32_t>(args.size()));
        if (args.size() != 2)
            tabrin::vbscript::raise(tabrin::vbscript::ErrWrongArguments);
        // Null, like False, is no success.
        const bool held = !args[0].isNull() && args[0].toBool();
        if (!held)
            failures.push_back(args[1].isNull() ? std::string("(no message)") : args[1].toString());
        return {};
    }

    std::vector<std::string> failures;
    bool finished = false;
};

std::string readScript(const std::string& name)
{
    std::ifstream in(std::filesystem::path(TABRIN_VBSCRIPT_OK_SCRIPTS) / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class OkScript : public testing::TestWithParam<const char*> {};

TEST_P(OkScript, EveryAssertionHolds)
{
    const std::string code = readScript(GetParam());
    ASSERT_FALSE(code.empty()) << GetParam();
    Engine engine;
    Assertions host;
    engine.addObject("Host", &host, true);
    std::vector<std::string> boxes;
    engine.setMessageHandler([&](const std::string& text) { boxes.push_back(text); });
    EXPECT_TRUE(engine.addCode(code)) << engine.lastError().message();
    EXPECT_TRUE(host.finished) << GetParam() << " stopped before its end";
    for (const std::string& failure : host.failures)
        ADD_FAILURE() << GetParam() << ": " << failure;
}

INSTANTIATE_TEST_SUITE_P(Scripts, OkScript, testing::Values("lang.vbs", "api.vbs"));

}  // namespace
