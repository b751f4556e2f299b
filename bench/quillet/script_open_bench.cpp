// Opening and colouring a generated 100,000-line register script in the colour edit window's text
// store and in the document editor, each against reading the same file line by line in alternating
// rounds of one process.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>

#include "bench/paired_rounds.h"
#include "quillet/editui/editor_host_dlg.h"
#include "quillet/editui/nw_edit_view.h"
#include "quillet/edit/color_edit_model.h"
#include "quillet/edit/line_colorizer.h"

namespace {

constexpr int LineCount = 100000;

// Register lines, conditional blocks, comments and groups, as large generated scripts hold them.
const std::filesystem::path& scriptFile()
{
    static const std::filesystem::path path = [] {
        const auto file = std::filesystem::temp_directory_path() / "zt-bench-script-open.ztt";
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < LineCount;) {
            const int block = i / 8;
            const std::string lines[8] = {
                ";{ Block " + std::to_string(block),
                "#ifdef MODE_" + std::to_string(block % 7),
                "42 " + std::to_string(3000 + block % 900) + " " + std::to_string(block % 256) + " ff ; value",
                "chk 43 300b 41 ff",
                "GAIN = GAIN * 2 + 1",
                "#else",
                "/* fall back */ 42 5000 1 ff",
                "#endif ;} public",
            };
            for (const std::string& line : lines) {
                out << line << "\r\n";
                ++i;
            }
        }
        return file;
    }();
    return path;
}

std::vector<std::string> readLines()
{
    std::ifstream in(scriptFile(), std::ios::binary);
    std::vector<std::string> lines;
    lines.reserve(LineCount);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// What the colour edit window does to open a script: every line into its store, then every line
// coloured by the script colouriser with the edit pane's keywords.
void openInColorEdit()
{
    quillet::CScriptColorizer colorizer;
    colorizer.AddKeywords(quillet::ScriptEditKeywords());
    quillet::ColorEditModel model(4);
    std::vector<std::string> lines = readLines();
    for (std::size_t i = 0; i < lines.size(); ++i)
        model.InsertLine(lines[i], static_cast<int>(i), false, true);
    model.SetColorizer(&colorizer);
    benchmark::DoNotOptimize(model.GetLineCount());
}

// What the document editor does: the file loaded with its line ends detected, then every line styled
// by the script lexer (the view styles lazily, as lines come into sight; here all of them).
void openInDocumentEditor()
{
    quillet::CEditorHostDlg editor;
    editor.Create(nullptr);
    editor.resize(800, 600);
    editor.OpenFile(scriptFile().string());
    editor.view()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
    benchmark::DoNotOptimize(editor.IsModified());
}

void readFile()
{
    std::vector<std::string> lines = readLines();
    benchmark::DoNotOptimize(lines.data());
}

const bool registered = [] {
    zt::bench::PairedRounds::instance().add("script open", "colour edit store", "read lines", "100k lines",
                                            openInColorEdit, readFile);
    zt::bench::PairedRounds::instance().add("script open", "document editor", "read lines", "100k lines",
                                            openInDocumentEditor, readFile);
    return true;
}();

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return zt::bench::runBenchmarks(argc, argv);
}
