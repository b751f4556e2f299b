// Titles from the last path component, and database names reduced to one safe file-name component.
#include "tessel/regcontrol/file_name_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace tessel;

TEST(FileNameRules, TitleComesFromTheLastComponent)
{
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/home/u/ZTDB/SimSensor.ztd", "SimSensor"},
        {"/home/u/.local/share/ZTDB/SimSensor.ztd", "SimSensor"},  // a dot in a folder changes nothing
        {"/data/cap.old/gamma.set", "gamma"},
        {"C:\\a.b\\gamma.set", "gamma"},
        {"gamma.v2.set", "gamma.v2"},  // the extension starts at the last dot
        {"/cfg/noext", "noext"},
        {"/cfg/.hidden", ".hidden"},
        {"name", "name"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastComponentTitle(c.path), c.title) << c.path;
}

TEST(FileNameRules, DatabaseNamesBecomeOneSafeComponent)
{
    const struct {
        const char* name;
        const char* safe;
    } cases[] = {
        {"VGA", "VGA"},
        {"Colour bars", "Colour bars"},
        {"../../../etc/passwd", "passwd"},
        {"..\\..\\boot.ini", "boot"},
        {"..", "_"},
        {".", "_"},
        {"", "_"},
        {"dir/", "_"},
        {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
        {"tab\there\x7f", "tab_here_"},
    };
    for (const auto& c : cases) {
        const std::string safe = SafeFileComponent(c.name);
        EXPECT_EQ(safe, c.safe) << c.name;
        EXPECT_EQ(safe.find('/'), std::string::npos) << c.name;
    }
}

}  // namespace
