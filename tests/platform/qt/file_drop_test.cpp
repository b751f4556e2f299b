// Dropped files read from the URI list's bytes: every name is the bytes the list encodes, and what names
// no local file is refused with its reason.
#include "platform/qt/file_drop.h"

#include <string>
#include <vector>

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include "tests/support/file_drop_events.h"

namespace {

using platform::DropRefusal;

TEST(FileDrop, NamesAreTheBytesTheListEncodes)
{
    struct Case {
        const char* name;
        // Raw bytes rather than text, since a list may hold bytes that are not valid UTF-8.
        std::string list;
        std::vector<std::string> files;
        // The reasons in the order of the list; accepted files in between leave no gap.
        std::vector<DropRefusal> refused;
    };
    // A lone 0xE9 byte is not valid UTF-8, so a name that went through Unicode text on the way
    // would not come out the same.
    const std::string latin = "/tmp/caf\xE9.ztt";
    // Escapes are decoded exactly once: in 100%25%2541.txt each %25 becomes a percent sign and the
    // 41 after the second stays, giving 100%%41.txt and not 100%A.txt. Question mark and hash
    // belong to a name only when escaped; bare, they start a query or a fragment and the entry is
    // refused. A list of blank and comment lines yields neither files nor refusals.
    const Case cases[] = {
        { "Latin-1 byte", "file:///tmp/caf%E9.ztt\r\n", { latin }, {} },
        { "lower-case escape", "file:///tmp/caf%e9.ztt\r\n", { latin }, {} },
        { "UTF-8 escapes", "file:///tmp/caf%C3%A9.ztt\r\n", { "/tmp/caf\xC3\xA9.ztt" }, {} },
        { "unescaped bytes", "file:///tmp/caf\xE9.ztt\r\n", { latin }, {} },
        { "spaces", "file:///tmp/my%20regs%20.txt\r\n", { "/tmp/my regs .txt" }, {} },
        { "percent sign", "file:///tmp/100%25%2541.txt\r\n", { "/tmp/100%%41.txt" }, {} },
        { "question mark and hash escaped", "file:///tmp/a%3Fb%23c\r\n", { "/tmp/a?b#c" }, {} },
        { "several files, LF only, blanks around", "  file:///a\n\tfile:///b/c.txt \r\n\r\nfile:///d\n",
            { "/a", "/b/c.txt", "/d" }, {} },
        { "comment lines", "# from a file manager\r\nfile:///a\r\n#file:///b\r\n", { "/a" }, {} },
        { "no end of line", "file:///a", { "/a" }, {} },
        { "localhost", "file://localhost/tmp/x\r\nFILE://LocalHost/tmp/y\r\n", { "/tmp/x", "/tmp/y" }, {} },
        { "no authority", "file:/tmp/x\r\n", { "/tmp/x" }, {} },
        { "empty list", "\r\n# nothing\r\n", {}, {} },
        { "not a file", "https://example.com/regs.txt\r\n", {}, { DropRefusal::NotAFile } },
        { "no scheme", "/tmp/x\r\n", {}, { DropRefusal::NotAFile } },
        { "another host", "file://camera-lab/tmp/x\r\n", {}, { DropRefusal::OtherHost } },
        { "a host that only starts as localhost", "file://localhost.example/tmp/x\r\n", {},
            { DropRefusal::OtherHost } },
        { "escape cut at the end", "file:///tmp/a%E\r\n", {}, { DropRefusal::Undecodable } },
        { "escape that is no hex", "file:///tmp/a%zz\r\n", {}, { DropRefusal::Undecodable } },
        { "NUL byte", "file:///tmp/a%00b\r\n", {}, { DropRefusal::Undecodable } },
        { "relative path", "file:tmp/x\r\n", {}, { DropRefusal::Undecodable } },
        { "no path", "file://localhost\r\n", {}, { DropRefusal::Undecodable } },
        { "fragment", "file:///tmp/a#b\r\n", {}, { DropRefusal::Undecodable } },
        { "query", "file:///tmp/a?b\r\n", {}, { DropRefusal::Undecodable } },
        { "files and refusals in order", "file:///a\r\nhttp://x/y\r\nfile:///b\r\nfile://far/c\r\n",
            { "/a", "/b" }, { DropRefusal::NotAFile, DropRefusal::OtherHost } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::FileDrop drop = platform::parseFileUriList(c.list);
        EXPECT_EQ(drop.files, c.files);
        // Only the reasons are compared here; the text kept with a refusal is checked in the next
        // test.
        std::vector<DropRefusal> refused;
        for (const platform::RefusedDropEntry& entry : drop.refused)
            refused.push_back(entry.reason);
        EXPECT_EQ(refused, c.refused);
    }
}

TEST(FileDrop, ReadsTheBytesOfTheDragsUriList)
{
    // The second name really contains EF BF BD, the UTF-8 form of the replacement character that
    // stands in for undecodable bytes. It has to stay distinct from the first name, whose E9 would
    // turn into that same character if it were decoded as UTF-8.
    const zt::test::UriListMimeData raw(
        "file:///tmp/caf%E9.ztt\r\nfile:///tmp/caf%EF%BF%BD.ztt\r\nfile:///a%zz\r\n");
    EXPECT_TRUE(platform::offersFileDrop(&raw));
    const platform::FileDrop drop = platform::fileDrop(&raw);
    EXPECT_EQ(drop.files, (std::vector<std::string>{ "/tmp/caf\xE9.ztt", "/tmp/caf\xEF\xBF\xBD.ztt" }));
    ASSERT_EQ(drop.refused.size(), 1u);
    // A refused entry keeps the text of the list with its escapes undecoded, so it can be shown as
    // it was given.
    EXPECT_EQ(drop.refused.front().entry, "file:///a%zz");

    // A drag made in this process from names it holds as text gives the same names back.
    QMimeData urls;
    // The %25 here is part of the name as text. The URL has to escape its percent sign, and one
    // decoding then gives back %25, not a bare percent sign.
    urls.setUrls({ QUrl::fromLocalFile(QString::fromUtf8("/tmp/a b%25#?\xC3\xA9.txt")),
        QUrl::fromLocalFile("/tmp/c") });
    EXPECT_EQ(
        platform::fileDrop(&urls).files, (std::vector<std::string>{ "/tmp/a b%25#?\xC3\xA9.txt", "/tmp/c" }));
    EXPECT_TRUE(platform::fileDrop(&urls).refused.empty());

    QMimeData text;
    text.setText("file:///tmp/x");
    // Plain text that looks like a file URI is no drop, because only the URI list format counts.
    EXPECT_FALSE(platform::offersFileDrop(&text));
    EXPECT_TRUE(platform::fileDrop(&text).files.empty());
    // A null pointer is allowed in both calls and means that nothing is offered.
    EXPECT_FALSE(platform::offersFileDrop(nullptr));
    EXPECT_TRUE(platform::fileDrop(nullptr).files.empty());
}

TEST(FileDrop, RefusalTextNamesTheFirstRefusedEntryAndItsReason)
{
    // The text is the prefix, the entry, the suffix and then the reason on a line of its own. The
    // accepted file before the refused entry is not mentioned.
    const platform::FileDrop one = platform::parseFileUriList("file:///a\r\nhttps://example.com/r.txt\r\n");
    EXPECT_EQ(one.refusalText("Fail to open file ", "!"),
        "Fail to open file https://example.com/r.txt!\nIt is not a file on this computer.");
    const platform::FileDrop three
        = platform::parseFileUriList("file://far/a\r\nfile:///b%zz\r\nftp://c\r\nfile:///d\r\n");
    EXPECT_EQ(three.refusalText("Can not open ", ""),
        "Can not open file://far/a\nIt is a file on another computer.\nand 2 more");
    EXPECT_EQ(platform::parseFileUriList("file:///b%zz").refusalText("'", "'"),
        "'file:///b%zz'\nIt does not name a file.");
    // With nothing refused the text is empty, without even the prefix and suffix, so emptiness
    // tells that there is nothing to report.
    EXPECT_EQ(platform::parseFileUriList("file:///b").refusalText("x", "y"), "");

    // A data URI of megabytes is shown by its start; a long name is shown whole up to far past any path.
    const std::string data = "data:text/plain," + std::string(4 << 20, 'x');
    // The entry is over four million characters long. It has to keep its start and end in three
    // dots right before the reason, with the whole text under 2048 characters.
    const std::string shown = platform::parseFileUriList(data).refusalText("", "");
    EXPECT_EQ(shown.substr(0, 20), data.substr(0, 20));
    EXPECT_LT(shown.size(), 2048u);
    EXPECT_NE(shown.find("...\nIt is not a file on this computer."), std::string::npos);
    // This entry is 11 + 900 = 911 characters long and must come through uncut, so the limit lies
    // above that.
    const std::string farFile = "file://far/" + std::string(900, 'd');
    EXPECT_EQ(platform::parseFileUriList(farFile).refusalText("", ""),
        farFile + "\nIt is a file on another computer.");
}

} // namespace
