// Opening and colouring a generated 100,000-line script in the document editor and in the colour edit
// window, each against reading the same file line by line, in alternating rounds.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <QApplication>

#include "bench/paired_rounds.h"
#include "quillet/editui/color_edit_wnd.h"
#include "quillet/editui/editor_host_dlg.h"
#include "quillet/editui/nw_edit_view.h"

namespace {

// Writes one large script to a temporary file, then times two widgets opening and colouring it,
// each paired with a plain line-by-line read of the same file. main builds the widgets once and
// registers lambdas that refer to them, so the rounds have to run before main returns. The file is
// made on the first call of script(), which the prepare step reaches before the timed bodies do.
constexpr int kLines = 100000;

struct ScriptFile {
    std::filesystem::path path;

    ScriptFile()
    {
        path = std::filesystem::temp_directory_path() / ("quillet-editor-bench-" + std::to_string(std::random_device{}()) + ".ztt");
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < kLines; ++i) {
            // Ten lines make one block, with i as the running number: i = 13 gives "60 3500 d ff ;
            // exposure". Cases 5 and 6 split one block comment over two lines, so colouring has to
            // carry its state from line to line.
            switch (i % 10) {
            case 0: out << ";{ Group " << i << "\r\n"; break;
            case 1: out << "#define GAIN_" << i << " " << (i % 256) << " ; gain step\r\n"; break;
            case 2: out << "#ifdef MODE_A\r\n"; break;
            // std::dec has to follow the hex value, or the stream would print the later line
            // numbers in hex too.
            case 3: out << "60 3500 " << std::hex << (i % 0xFFFF) << std::dec << " ff ; exposure\r\n"; break;
            case 4: out << "chk 60 3501 1 ff\r\n"; break;
            case 5: out << "/* block comment " << i << "\r\n"; break;
            case 6: out << "   still comment */ delay 5\r\n"; break;
            case 7: out << "#endif\r\n"; break;
            case 8: out << "GAIN = GAIN + 1 // count\r\n"; break;
            default: out << ";}\r\n"; break;
            }
        }
    }
    ~ScriptFile()
    {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

ScriptFile& script()
{
    static ScriptFile file;
    return file;
}

std::string readFileBytes()
{
    std::ifstream in(script().path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void readLines()
{
    std::ifstream in(script().path, std::ios::binary);
    std::string line;
    std::size_t total = 0;
    while (std::getline(in, line))
        total += line.size();
    benchmark::DoNotOptimize(total);
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QWidget owner;
    quillet::CEditorHostDlg editor;
    editor.Create(&owner);
    editor.resize(800, 600);
    quillet::CScriptColorizer colorizer;
    colorizer.AddKeywords(quillet::ScriptEditKeywords());
    // Declared after the colouriser whose address it is given, so it is destroyed first.
    quillet::ColorEditWnd colorEdit(&owner, QRect(0, 0, 800, 600), 12050, 4, 100, "Courier New", true);
    colorEdit.SetColorizer(&colorizer);

    auto& rounds = zt::bench::PairedRounds::instance();
    rounds.add(
        "open+colour", "document editor", "read lines", "100k lines",
        [&] {
            editor.OpenFile(script().path.string());
            // The range 0 to -1 styles the whole text, not just the lines in sight.
            editor.view()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        },
        readLines, [] { return std::filesystem::exists(script().path); });
    rounds.add(
        "open+colour", "colour edit window", "read lines", "100k lines",
        [&] { colorEdit.LoadText(readFileBytes()); }, readLines,
        [] { return std::filesystem::exists(script().path); });
    return zt::bench::runBenchmarks(argc, argv);
}
