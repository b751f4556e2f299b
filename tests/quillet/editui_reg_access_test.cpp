// The register access page: its logic on a recorded bus, and the page on the simulated sensor.
#include <fstream>
#include <map>

#include <QTest>

#include "lumera/shared/num_edit.h"
#include "platform/core/settings.h"
#include "plinth/plinth.h"
#include "quillet/editui/reg_access.h"
#include "quillet/editui/reg_access_dlg.h"
#include "quillet/editui/script_pane_command.h"
#include "tessel/ui/shaded_button.h"
#include "tessel/ui/tip_list_box.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/support/qt_app.h"
#include "tests/support/timer_wait.h"
#include "tests/tessel/ui/owner_window.h"

namespace quillet {
namespace {

// Stands in for the hardware: reads come from a table the test fills, and writes are kept in order
// for comparison. A write does not change the table, so a value the page shows after writing is
// its own and was not read back.
class FakeBus : public RegAccessBus {
public:
    struct Write {
        int id, reg, value, mask;
        bool operator==(const Write&) const = default;
    };
    // A register that was not filled in reads as 0, because operator[] adds a zero entry for it.
    int read(int id, int reg, int) override { return values[{id, reg}]; }
    void write(int id, int reg, int value, int mask) override { writes.push_back({id, reg, value, mask}); }
    int currentId() override { return 0x42; }
    void driverReset() override { ++resets; }

    std::map<std::pair<int, int>, int> values;
    std::vector<Write> writes;
    int resets = 0;
};

TEST(RegAccess, EveryBitButtonWritesItsBitAndKeepsTheOtherBits)
{
    for (int bit = 0; bit < 8; ++bit) {
        FakeBus bus;
        bus.values[{0x60, 0x12}] = 0x1234;
        RegAccess page(bus);
        page.setAddr(0x12);
        page.Read();
        // Flipping one bit of the shown byte must leave the rest of the value alone. With 0x1234,
        // bit 0 was clear and gives 0x1235; bit 2 was set and gives 0x1230. The write goes to id
        // 0x60, the one a new page starts with, under the full mask.
        page.ComposeBits(page.bits() ^ (1 << bit));
        ASSERT_EQ(bus.writes.size(), 1u);
        EXPECT_EQ(bus.writes[0], (FakeBus::Write{0x60, 0x12, 0x1234 ^ (1 << bit), 0xFFFF})) << bit;
        EXPECT_EQ(page.data(), 0x1234 ^ (1 << bit));
    }
}

TEST(RegAccess, DirectAccessRedirectsOnlyDriverWrites)
{
    // Direct access turns 0x88 into 0x188. With it off, or with the ids 0x102 and 0x42, the write
    // goes to the id that was set.
    const struct {
        int id;
        bool direct;
        int written;
    } cases[] = {{0x88, true, 0x188}, {0x88, false, 0x88}, {0x102, true, 0x102}, {0x42, true, 0x42}};
    for (const auto& c : cases) {
        FakeBus bus;
        RegAccess page(bus);
        page.setId(c.id);
        page.setDirectAccess(c.direct);
        page.Write();
        EXPECT_EQ(bus.writes.at(0).id, c.written) << c.id;
    }
    // Reads never go through 0x188.
    FakeBus bus;
    // The two ids hold different values, so the result tells which one was read: 7 comes from
    // 0x88, even with direct access on.
    bus.values[{0x88, 5}] = 7;
    bus.values[{0x188, 5}] = 9;
    RegAccess page(bus);
    page.setId(0x88);
    page.setAddr(5);
    page.setDirectAccess(true);
    EXPECT_EQ(page.Read(), 7);
}

TEST(RegAccess, F3CyclesTheDeviceId)
{
    // 0x100 leads to 0x88, and 0x88 to 0x42, the id the fake bus gives as the current one. The
    // other ids listed go to 0x102, which itself stays where it is.
    const struct {
        int from, to;
    } cases[] = {{0x102, 0x102}, {0x100, 0x88}, {0x88, 0x42}, {0x60, 0x102}, {0x99, 0x102}};
    for (const auto& c : cases) {
        FakeBus bus;
        RegAccess page(bus);
        page.setId(c.from);
        page.CycleId();
        EXPECT_EQ(page.id(), c.to) << c.from;
    }
}

TEST(RegAccess, TargetsRememberTheirLastRegisterAndValue)
{
    FakeBus bus;
    bus.values[{0x42, 0x10}] = 0x55;
    bus.values[{0x102, 0x0D}] = 250;
    RegAccess page(bus);
    page.SelectTarget(RegTarget::Sensor);
    EXPECT_EQ(page.id(), 0x42);
    page.setAddr(0x10);
    page.Read();
    page.SelectTarget(RegTarget::Ozar);
    EXPECT_EQ(page.id(), 0x102);
    // A target that has not been used yet starts at register 0 and does not take over the 0x10 of
    // the sensor.
    EXPECT_EQ(page.addr(), 0);
    page.setAddr(0x0D);
    page.Read();
    page.SelectTarget(RegTarget::Driver);
    EXPECT_EQ(page.id(), 0x88);
    // Coming back brings the sensor's own register 0x10 and value 0x55 again, although two other
    // targets were chosen in between.
    page.SelectTarget(RegTarget::Sensor);
    EXPECT_EQ(page.addr(), 0x10);
    EXPECT_EQ(page.data(), 0x55);
    page.SelectTarget(RegTarget::Ozar);
    EXPECT_EQ(page.addr(), 0x0D);
    EXPECT_EQ(page.data(), 250);
}

TEST(RegAccess, FieldsAndPeriodsStayInTheirRanges)
{
    FakeBus bus;
    // A negative result from the bus is shown as 0, since the fields have no negative values.
    bus.values[{0x60, 0}] = -5;
    RegAccess page(bus);
    page.Read();
    EXPECT_EQ(page.data(), 0);
    // Too large an id is limited and not cut off: 0x12345 becomes 0xFFFF, where dropping the upper
    // digits would have given 0x2345.
    page.setId(0x12345);
    EXPECT_EQ(page.id(), 0xFFFF);
    // A period of 0 gives 500, a positive one is kept, and a negative one gives 0.
    EXPECT_EQ(RegAccess::KeepReadPeriod(0), 500);
    EXPECT_EQ(RegAccess::KeepReadPeriod(250), 250);
    EXPECT_EQ(RegAccess::KeepReadPeriod(-3), 0);
    // These ids do not name an ordinary device, and the page's Enter and Tab keys treat them
    // differently. The neighbour 0x97 and the higher 0x102 below show that this is a set of single
    // values and not everything from 0x98 up.
    for (const int id : {0x100, 0x99, 0x98})
        EXPECT_FALSE(RegAccess::IsPlainDeviceId(id)) << id;
    for (const int id : {0x42, 0x88, 0x102, 0x97})
        EXPECT_TRUE(RegAccess::IsPlainDeviceId(id)) << id;
}

class HelpFile : public ::testing::Test {
protected:
    HelpFile()
    {
        path = (env.root() / "sensor.help.txt").string();
        // A header is "**", the register and the device id, both in hex; the lines up to the next
        // header are its text. The data has a line before the first header, the register in both
        // cases, and a second 1A group that comes after another register.
        std::ofstream(path, std::ios::binary) << "intro ignored\r\n"
                                                 "**1A 60\r\n"
                                                 "gain low\r\n"
                                                 "**1a 0\r\n"
                                                 "gain high\r\n"
                                                 "**1B 60\r\n"
                                                 "other\r\n"
                                                 "**1A 02\r\n"
                                                 "virtual\r\n";
    }
    zt::test::TestEnv env;
    std::string path;
};

TEST_F(HelpFile, MatchingHeadersGiveOneHeadingAndTheirText)
{
    // The heading names the file without its folder and its last extension, so sensor.help.txt
    // gives "sensor.help". The header with id 0 does not match a search for 0x60, so "gain high"
    // is left out. With id 0 as the search, the 1B header ends the run, and "virtual" behind it is
    // not listed.
    EXPECT_EQ(LookupRegisterHelp(path, 0x60, 0x1A),
              (std::vector<std::string>{"Reg[0x1a] info from DB[sensor.help]", "gain low"}));
    // Device id 0 matches every header of the register: consecutive ones give one heading.
    EXPECT_EQ(LookupRegisterHelp(path, 0, 0x1A),
              (std::vector<std::string>{"Reg[0x1a] info from DB[sensor.help]", "gain low", "gain high"}));
    // 0x102 is compared by its low byte.
    EXPECT_EQ(LookupRegisterHelp(path, 0x102, 0x1A),
              (std::vector<std::string>{"Reg[0x1a] info from DB[sensor.help]", "virtual"}));
    // When nothing matches there is no heading either; the list is empty. The same goes for the
    // path "NULL" and for a file that does not exist, so a caller can test for an empty list
    // alone.
    EXPECT_TRUE(LookupRegisterHelp(path, 0x60, 0x77).empty());
    EXPECT_TRUE(LookupRegisterHelp("NULL", 0x60, 0x1A).empty());
    EXPECT_TRUE(LookupRegisterHelp(path + ".missing", 0x60, 0x1A).empty());
}

// Handed to SensorTest's constructor, which runs before the owner window of the derived class is
// made; Qt needs its application before the first widget.
void makeApp()
{
    zt::test::qtApp();
}

class RegAccessPage : public zt::test::SensorTest {
protected:
    RegAccessPage() : SensorTest(makeApp)
    {
        owner.show();
        page = new CRegAccessDlg();
        page->Create(&owner);
        page->resize(500, 400);
        // Notices sent while the page was being set up are dropped, so the tests see only what
        // their own actions cause.
        owner.notices.clear();
    }

    // Changes the field alone. The register is not touched until a button or key asks for a read
    // or a write.
    void set(int field, int value) { page->field(field)->SetValue(value); }
    int value(int field) const { return page->field(field)->value(); }
    void click(int id) { QTest::mouseClick(page->button(id), Qt::LeftButton); }
    std::vector<std::string> helpLines() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < page->helpList()->count(); ++i)
            lines.push_back(page->helpList()->record(i)->text);
        return lines;
    }

    zt::test::OwnerWindow owner;
    CRegAccessDlg* page;
};

TEST_F(RegAccessPage, ReadsAndWritesTheSimulatedSensor)
{
    EXPECT_EQ(value(CRegAccessDlg::kIdField), 0x60);
    click(CRegAccessDlg::kSensor);
    EXPECT_EQ(value(CRegAccessDlg::kIdField), GetRBUSID());
    setReg(0x3500, 0x0123);
    set(CRegAccessDlg::kAddrField, 0x3500);
    click(CRegAccessDlg::kRead);
    EXPECT_EQ(value(CRegAccessDlg::kDataField), 0x0123);
    // The bit buttons show the low byte: 0x0123 ends in 0x23, binary 0010 0011, so bits 0 and 1
    // are down and bit 2 is up.
    EXPECT_EQ(page->button(CRegAccessDlg::kBit0)->GetCheck(), 1);
    EXPECT_EQ(page->button(CRegAccessDlg::kBit0 + 1)->GetCheck(), 1);
    EXPECT_EQ(page->button(CRegAccessDlg::kBit0 + 2)->GetCheck(), 0);
    ASSERT_FALSE(owner.notices.empty());
    // A read tells the owner which register it was, with the device id in the upper 16 bits and
    // the address in the lower ones. Id 0x60 with register 0x3500 would be 0x603500.
    EXPECT_EQ(owner.notices.back(),
              (zt::test::OwnerWindow::Notice{ScriptPaneCommand, 0x5000, (GetRBUSID() << 16) | 0x3500}));
    set(CRegAccessDlg::kDataField, 0x0456);
    click(CRegAccessDlg::kWrite);
    EXPECT_EQ(reg(0x3500), 0x0456);
}

TEST_F(RegAccessPage, BitButtonsKeepTheRegistersOtherBits)
{
    click(CRegAccessDlg::kSensor);
    setReg(0x3500, 0x1234);
    set(CRegAccessDlg::kAddrField, 0x3500);
    click(CRegAccessDlg::kRead);
    // Bit 0 turns 0x1234 into 0x1235. The next click starts from that value and adds bit 7, 0x80,
    // which gives 0x12B5; the upper byte 0x12 stays in both.
    click(CRegAccessDlg::kBit0);
    EXPECT_EQ(reg(0x3500), 0x1235);
    EXPECT_EQ(value(CRegAccessDlg::kDataField), 0x1235);
    click(CRegAccessDlg::kBit0 + 7);
    EXPECT_EQ(reg(0x3500), 0x12B5);
}

TEST_F(RegAccessPage, EnterAndTabInTheFieldsReadAndWrite)
{
    click(CRegAccessDlg::kSensor);
    setReg(0x3501, 0x77);
    lumera::CNumEdit* addr = page->field(CRegAccessDlg::kAddrField);
    addr->SetValue(0x3501);
    addr->setFocus();
    // Tab in Addr does two things: it reads the register into Data and moves the focus there, so a
    // new value can be typed and written with Enter straight away.
    QTest::keyClick(addr, Qt::Key_Tab);
    EXPECT_EQ(value(CRegAccessDlg::kDataField), 0x77);
    lumera::CNumEdit* data = page->field(CRegAccessDlg::kDataField);
    EXPECT_EQ(page->focusWidget(), data);
    data->SetValue(0x66);
    QTest::keyClick(data, Qt::Key_Return);
    EXPECT_EQ(reg(0x3501), 0x66);
    // F3 from the sensor's id goes to the virtual registers.
    QTest::keyClick(data, Qt::Key_F3);
    EXPECT_EQ(value(CRegAccessDlg::kIdField), 0x102);
}

// Enter and Tab where the user may have put the focus: each field, every kind of button, the help list.
// Register 0x3501 holds 0x77 and Data 0x66, so a read shows 0x77 and a write stores 0x66.
class RegAccessKeys : public RegAccessPage {
protected:
    static constexpr int kReg = 0x3501;
    // The real id comes from a call at run time, so the case tables carry this mark and prepare()
    // puts the id in its place.
    static constexpr int kPlain = 0;  // the sensor's own id

    RegAccessKeys()
    {
        owner.activateWindow();
        // In Qt a widget gets the keyboard focus only while its window is active, so the tests'
        // setFocus calls depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&owner));
    }

    QWidget* control(int id) const
    {
        if (id == CRegAccessDlg::kHelpList)
            return page->helpList();
        // An id that is no field gives null here and is then taken as a button. The help list has
        // to be sorted out before, as it is neither.
        if (lumera::CNumEdit* edit = page->field(id))
            return edit;
        return page->button(id);
    }

    // Every check state except the bit buttons', which a read changes.
    std::vector<int> checks() const
    {
        std::vector<int> states;
        for (const int id : {CRegAccessDlg::kSensor, CRegAccessDlg::kOzar, CRegAccessDlg::kDriver,
                             CRegAccessDlg::kKeepRead, CRegAccessDlg::kDirectAccess})
            states.push_back(page->button(id)->GetCheck());
        return states;
    }
    // Puts the eight buttons back together as one number, bit 0 lowest, so that a single
    // comparison covers all of them.
    int bits() const
    {
        int byte = 0;
        for (int bit = 0; bit < 8; ++bit)
            byte |= page->button(CRegAccessDlg::kBit0 + bit)->GetCheck() << bit;
        return byte;
    }

    void prepare(int id)
    {
        // Changing the check mark is followed by the handler that acts on it. Otherwise a periodic
        // read left over from an earlier case could change Data in the middle of this one.
        page->button(CRegAccessDlg::kKeepRead)->SetCheck(0);
        page->OnKeepRead();
        // The target has to be chosen before the fields are filled, because choosing one brings
        // its own id, register and value with it.
        page->OnTarget(RegTarget::Sensor);
        setReg(kReg, 0x77);
        set(CRegAccessDlg::kIdField, id == kPlain ? GetRBUSID() : id);
        set(CRegAccessDlg::kAddrField, kReg);
        set(CRegAccessDlg::kDataField, 0x66);
        set(CRegAccessDlg::kMaskField, 0xFFFF);
        // Cleared last, so that whatever the setup sent is not taken for an effect of the key.
        owner.notices.clear();
    }
    bool wasRead()
    {
        // All three must hold: Data shows the register's 0x77, the owner got exactly one message,
        // and it was the read notice.
        return value(CRegAccessDlg::kDataField) == 0x77 && owner.delivered().size() == 1 &&
               owner.notices[0].wParam == 0x5000;
    }
    bool untouched()
    {
        // Both sides are checked, since a read would turn Data into 0x77 and a write would turn
        // the register into 0x66.
        return value(CRegAccessDlg::kDataField) == 0x66 && reg(kReg) == 0x77 && owner.delivered().empty();
    }
};

TEST_F(RegAccessKeys, EnterReadsInAddrWritesInDataAndMaskAndDoesNothingElsewhere)
{
    enum class Effect { None, Read, Write };
    // Addr appears three times: Enter reads with the sensor's id, but does nothing with 0x100 or
    // 0x99, which are not plain device ids. On a button, Enter must not act as a click.
    const struct {
        int control;
        int id;
        Effect effect;
    } cases[] = {
        {CRegAccessDlg::kAddrField, kPlain, Effect::Read},
        {CRegAccessDlg::kAddrField, 0x100, Effect::None},
        {CRegAccessDlg::kAddrField, 0x99, Effect::None},
        {CRegAccessDlg::kDataField, kPlain, Effect::Write},
        {CRegAccessDlg::kMaskField, kPlain, Effect::Write},
        {CRegAccessDlg::kIdField, kPlain, Effect::None},
        {CRegAccessDlg::kRead, kPlain, Effect::None},
        {CRegAccessDlg::kWrite, kPlain, Effect::None},
        {CRegAccessDlg::kBit0, kPlain, Effect::None},
        {CRegAccessDlg::kBit0 + 7, kPlain, Effect::None},
        {CRegAccessDlg::kSensor, kPlain, Effect::None},
        {CRegAccessDlg::kOzar, kPlain, Effect::None},
        {CRegAccessDlg::kDriver, kPlain, Effect::None},
        {CRegAccessDlg::kDump, kPlain, Effect::None},
        {CRegAccessDlg::kComp, kPlain, Effect::None},
        {CRegAccessDlg::kKeepRead, kPlain, Effect::None},
        {CRegAccessDlg::kDirectAccess, kPlain, Effect::None},
        {CRegAccessDlg::kHelpList, kPlain, Effect::None},
    };
    // Qt reports the main Return key and the Enter key of the number pad as different keys, and
    // the page has to treat both alike.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& k : keys) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "control " << c.control << " id 0x" << std::hex << c.id << " key 0x"
                                            << k.key);
            prepare(c.id);
            const int id = value(CRegAccessDlg::kIdField);
            // Taken after prepare() and before the key, so any difference afterwards comes from
            // the key.
            const std::vector<int> before = checks();
            const int bitsBefore = bits();
            QWidget* w = control(c.control);
            w->setFocus();
            QTest::keyClick(w, k.key, k.modifiers);
            switch (c.effect) {
            case Effect::None: EXPECT_TRUE(untouched()); break;
            case Effect::Read: EXPECT_TRUE(wasRead()); break;
            case Effect::Write:
                EXPECT_EQ(reg(kReg), 0x66);
                EXPECT_TRUE(owner.delivered().empty());
                break;
            }
            EXPECT_EQ(value(CRegAccessDlg::kIdField), id);
            EXPECT_EQ(checks(), before);
            // A read loads 0x77 into the bit buttons and may change them. In the other cases, a
            // write included, they have to stay as they were.
            if (c.effect != Effect::Read) {
                EXPECT_EQ(bits(), bitsBefore);
            }
            // Enter never moves the focus, not even after a read or a write; that is left to Tab.
            EXPECT_EQ(page->focusWidget(), w);
        }
    }
}

TEST_F(RegAccessKeys, TabReadsFromAddrAndOtherwiseMovesToTheNextField)
{
    // With a plain id, Tab goes from Addr to Data and from everywhere else listed to Addr, passing
    // over Mask. With 0x98, 0x99 or 0x100 it goes round Id, Addr, Data, Mask and back to Id, and
    // from a button to Addr.
    const struct {
        int control;
        int id;
        bool read;
        int next;
        int selected;  // characters selected in the next field
    } cases[] = {
        {CRegAccessDlg::kAddrField, kPlain, true, CRegAccessDlg::kDataField, 4},
        {CRegAccessDlg::kIdField, kPlain, false, CRegAccessDlg::kAddrField, 4},
        {CRegAccessDlg::kDataField, kPlain, false, CRegAccessDlg::kAddrField, 4},
        {CRegAccessDlg::kMaskField, kPlain, false, CRegAccessDlg::kAddrField, 4},
        {CRegAccessDlg::kRead, kPlain, false, CRegAccessDlg::kAddrField, 4},
        {CRegAccessDlg::kBit0 + 3, kPlain, false, CRegAccessDlg::kAddrField, 4},
        {CRegAccessDlg::kKeepRead, kPlain, false, CRegAccessDlg::kAddrField, 4},
        {CRegAccessDlg::kHelpList, kPlain, false, CRegAccessDlg::kAddrField, 4},
        // Driver commands, sizes and formats: round the four fields, nothing read.
        {CRegAccessDlg::kIdField, 0x100, false, CRegAccessDlg::kAddrField, 8},
        {CRegAccessDlg::kAddrField, 0x100, false, CRegAccessDlg::kDataField, 8},
        {CRegAccessDlg::kDataField, 0x98, false, CRegAccessDlg::kMaskField, 8},
        {CRegAccessDlg::kMaskField, 0x99, false, CRegAccessDlg::kIdField, 8},
        {CRegAccessDlg::kWrite, 0x100, false, CRegAccessDlg::kAddrField, 8},
        {CRegAccessDlg::kSensor, 0x100, false, CRegAccessDlg::kAddrField, 8},
    };
    // Shift+Tab is the same key to the page.
    const struct {
        // Qt delivers Shift+Tab as a key of its own, Backtab, so it is listed separately. The
        // expected next field is the same: the order is not reversed.
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Backtab, Qt::ShiftModifier}};
    for (const auto& k : keys) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "control " << c.control << " id 0x" << std::hex << c.id << " key 0x"
                                            << k.key);
            prepare(c.id);
            const std::vector<int> before = checks();
            QWidget* w = control(c.control);
            w->setFocus();
            QTest::keyClick(w, k.key, k.modifiers);
            EXPECT_TRUE(c.read ? wasRead() : untouched());
            EXPECT_EQ(checks(), before);
            lumera::CNumEdit* next = page->field(c.next);
            EXPECT_EQ(page->focusWidget(), next);
            EXPECT_EQ(next->selectionStart(), 0);
            // The selection starts at 0 and is 4 characters long for plain ids and 8 for the
            // others. If the text is shorter, left() returns all of it, so a field showing two
            // characters is expected to be selected completely.
            EXPECT_EQ(next->selectedText(), next->text().left(c.selected));
        }
    }
}

TEST_F(RegAccessPage, DumpAndCompAskTheTool)
{
    click(CRegAccessDlg::kDump);
    click(CRegAccessDlg::kComp);
    // Comparing the whole list also shows that each click sends a single notice, in the order of
    // the clicks and without a register in the last value.
    EXPECT_EQ(owner.notices, (std::vector<zt::test::OwnerWindow::Notice>{{ScriptPaneCommand, 0x7000, 0},
                                                                         {ScriptPaneCommand, 0x7001, 0}}));
}

TEST_F(RegAccessPage, KeepReadFollowsTheRegister)
{
    click(CRegAccessDlg::kSensor);
    set(CRegAccessDlg::kAddrField, 0x3502);
    setReg(0x3502, 0x11);
    click(CRegAccessDlg::kKeepRead);
    setReg(0x3502, 0x22);
    // Nothing is clicked after the register changed, so 0x22 can only arrive through the periodic
    // read. The check is repeated until it holds, for at most 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(value(CRegAccessDlg::kDataField), 0x22, 20000);
    click(CRegAccessDlg::kKeepRead);
    setReg(0x3502, 0x33);
    // Waits out a whole period so that a timer still running would have fired and shown 0x33.
    // Without that wait the last check would prove nothing, hence the ASSERT.
    ASSERT_TRUE(zt::test::pumpThroughTimerPeriod(std::chrono::milliseconds(RegAccess::kDefaultPeriod)));
    EXPECT_EQ(value(CRegAccessDlg::kDataField), 0x22);
}

TEST_F(RegAccessPage, HelpShowsTheNamedFileOrTheNoInformationBlock)
{
    // The page takes the same notice that it sends itself on a read, with id 0x60 and register
    // 0x1A packed as 0x60001A. With no help file named, the list shows a fixed block of five
    // lines.
    page->handleMessage(ScriptPaneCommand, 0x5000, (0x60 << 16) | 0x1A);
    ASSERT_EQ(helpLines().size(), 5u);
    EXPECT_EQ(helpLines()[1], "#     No Information for this Register in DB           ");
    EXPECT_EQ(page->helpList()->record(0)->textColour, 0xA0A0A0u);
    // The help path is read when the page is made.
    const std::string help = writeFile("regs.txt", "**1A 60\ngain\n");
    // The first page has already read its path, so the setting can only show its effect in a page
    // made after this line.
    platform::RegistryKey("Software\\Velkaro App\\ZTDB").setString("ZTSensorRegHelp", help);
    CRegAccessDlg second;
    second.Create(&owner);
    second.handleMessage(ScriptPaneCommand, 0x5000, (0x60 << 16) | 0x1A);
    // One heading and one text line. The file ends its lines with "\n" alone, while the HelpFile
    // data uses "\r\n", and neither leaves a trace in the text shown.
    ASSERT_EQ(second.helpList()->count(), 2);
    EXPECT_EQ(second.helpList()->record(0)->text, "Reg[0x1a] info from DB[regs]");
    EXPECT_EQ(second.helpList()->record(0)->textColour, 0x400000u);
    EXPECT_EQ(second.helpList()->record(0)->backColour, 0x78FFFFu);
    EXPECT_EQ(second.helpList()->record(1)->text, "gain");
}

}  // namespace
}  // namespace quillet
