// What a panel's script held goes back to the system once the panel lets go of it.
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include <QAbstractButton>
#include <QTest>

#include "platform/core/address_sanitizer.h"
#include "tabrin/vbscript/engine.h"
#include "tabrin/zt_machine_dlg.h"
#include "tests/support/test_env.h"
#include "tests/tabrin/ui/panel_window_fixture.h"

#if ZT_ADDRESS_SANITIZER
// The sanitizer runtime's shadow layout; GCC ships no header for it.
extern "C" void __asan_get_shadow_mapping(std::size_t* scale, std::size_t* offset);
#endif

namespace tabrin::test {
namespace {

constexpr std::size_t MB = 1 << 20;

// What the process holds in memory now. Under the address sanitizer its shadow is left out: a byte
// for every eight bytes the process ever used, which stays however much memory is given back.
std::size_t residentBytes()
{
    std::uintptr_t shadowStart = 0, shadowEnd = 0;
#if ZT_ADDRESS_SANITIZER
    std::size_t scale = 0, offset = 0;
    __asan_get_shadow_mapping(&scale, &offset);
    shadowStart = offset;
    shadowEnd = offset + ((std::uintptr_t{1} << 47) >> scale);
#endif
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    std::uintptr_t start = 0, end = 0;
    std::size_t kb = 0;
    while (std::getline(smaps, line)) {
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &start, &end) == 2)
            continue;
        if (line.starts_with("Rss:") && (start < shadowStart || start >= shadowEnd))
            kb += std::stoul(line.substr(4));
    }
    return kb * 1024;
}

struct Hoarder {
    const char* name;
    int button;
    bool heldByThePanel;  // freed when the panel closes, else when the run ends
};

class PanelMemory : public PanelWindowTest, public testing::WithParamInterface<Hoarder> {};

// From now on the most the process holds at once starts again from what it holds now.
void resetHighWaterMark()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The most the process has held at once.
std::size_t highWaterMark()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:"))
            return std::stoul(line.substr(6)) * 1024;
    }
    return 0;
}

// A button's script nests arrays until the engine's memory cap stops it: many small blocks, which the
// heap keeps once they are freed unless it is told to give them back. Once the message box and, where
// the panel holds them, the panel are closed, the process is about as big as before the press.
TEST_P(PanelMemory, GivesBackWhatTheScriptHeld)
{
    CZTMachineDlg panel(nullptr);
    ASSERT_TRUE(panel.Create(zt::test::dataFile("tabrin/nested_arrays.zts").string()));
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QAbstractButton* button = panel.FindButton(GetParam().button);
    ASSERT_NE(button, nullptr);
    // The panel's time-out would cut the run short on a slow machine before it holds much; the cap, not
    // the clock, is to stop it.
    ScriptBlockRecord* block = panel.model().FindScriptBlock(1);
    ASSERT_NE(block, nullptr);
    block->engine->setTimeout(600'000);
    resetHighWaterMark();
    const std::size_t before = residentBytes();
    const std::size_t highBefore = highWaterMark();

    QTest::mouseClick(button, Qt::LeftButton);
    const std::vector<std::string> texts = boxes.texts();
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_NE(texts[0].find("Out of memory"), std::string::npos) << texts[0];
    // The run grew the process well beyond the bound below, or the check would prove nothing.
    const std::size_t grown = highWaterMark() - highBefore;
    ASSERT_GT(grown, 80 * MB) << texts[0];
    if (GetParam().heldByThePanel)
        panel.close();
    const std::size_t after = residentBytes();
    EXPECT_LT(after, before + 40 * MB) << texts[0] << ": before " << before / MB << " MB, grown by "
                                       << grown / MB << " MB, after " << after / MB << " MB";
}

const Hoarder hoarders[] = {
    {"InAVariableOfThePanel", 0, true},
    {"InAVariableOfTheProcedure", 1, false},
};
INSTANTIATE_TEST_SUITE_P(NestedArrays, PanelMemory, testing::ValuesIn(hoarders),
    [](const testing::TestParamInfo<Hoarder>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabrin::test
