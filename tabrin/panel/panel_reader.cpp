// Reading panel scripts: the line source, the section dispatch and every section's reader.
#include "tabrin/panel/panel_reader.h"

#include <fstream>
#include <iterator>

#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "tabrin/panel/panel_model.h"
#include "tabrin/panel/panel_text.h"

namespace tabrin {

namespace {

// Turns the text of a panel file into calls on a PanelModel. The file is read whole, a scrambled
// one is first turned back into plain text, and ParsePanelText() looks for the first header and
// hands over to SectionReader. From there each section reader consumes lines up to the next header
// and returns that header for the dispatch. Controls and script blocks are collected and added
// when their section ends, while titles, placement, variables and the init command take effect
// line by line. The panel's line number follows the source, so that error messages name the line
// being read.
std::optional<std::string> readFile(const std::string& path)
{
    std::ifstream in = platform::openReadableStream(path);
    if (!in)
        return std::nullopt;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    // tellg() gives -1 on failure. The size is checked before the buffer is allocated, so an
    // oversized file costs no memory.
    if (size < 0 || static_cast<std::uint64_t>(size) > MaxPanelFileSize)
        return std::nullopt;
    in.seekg(0);
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), size);
    // The read may deliver fewer bytes than the size promised; the rest of the zero-filled buffer
    // is cut off.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

bool startsWith(std::string_view s, char c)
{
    return !s.empty() && s[0] == c;
}

// Reads the sections of one text one after another: each reader returns the header that ended it,
// and the loop, not a call chain, goes on with it, so any number of sections reads in constant depth.
class SectionReader {
public:
    SectionReader(PanelModel& panel, PanelLineSource& source) : panel_(panel), source_(source) {}

    void chain(std::string header)
    {
        // The loop ends only when a reader returns no header, which means that the source has run
        // out.
        for (std::optional<std::string> next = std::move(header); next;)
            next = section(std::string(stripLine(*next)));
    }

private:
    // Attribute lines up to the next header (returned without its '['); nullopt at the end.
    template <typename OnLine>
    std::optional<std::string> attributes(OnLine&& onLine)
    {
        for (;;) {
            auto line = source_.next(SectionPiece);
            // Set before the line is handled, so that an error raised in onLine names this line.
            panel_.setLineNumber(source_.lineNumber());
            if (!line)
                return std::nullopt;
            // Such comment lines are skipped inside script code too, and reach neither the code
            // nor its line table.
            if (startsWith(*line, ';'))
                continue;
            // A '[' in the first column ends any section, even between ==Start and ==end of a
            // script.
            if (startsWith(*line, '['))
                return line->substr(1);
            onLine(std::string_view(*line));
        }
    }

    // The tests run from top to bottom and the first match decides.
    std::optional<std::string> section(const std::string& h)
    {
        if (matchKeyword(h, "ZTS"))
            return window();
        if (matchKeyword(h, "BUT"))
            return button();
        if (matchKeyword(h, "CEdit"))
            return edit();
        if (matchKeyword(h, "DES"))
            return label();
        // A faulty declaration is reported and the following lines are still read.
        if (matchKeyword(h, "Var"))
            return attributes([&](std::string_view l) {
                const std::string error = panel_.variables().declare(l);
                if (!error.empty())
                    panel_.ShowLineError(error);
            });
        if (matchKeyword(h, "Exe"))
            return script();
        if (matchKeyword(h, "SLI"))
            return slider();
        if (matchKeyword(h, "Text"))
            return listOrCanvas(false);
        if (matchKeyword(h, "ZTDR"))
            return listOrCanvas(true);
        if (matchKeyword(h, "INIT"))
            return init();
        if (matchKeyword(h, "Combo"))
            return combo();
        // An unknown section is read and dropped, so that the header after it is still found.
        return attributes([](std::string_view) {});
    }

    // The name is looked up while the line is read, so a variable must be declared in an earlier
    // section than the control that uses it. The -1 for an unknown name is what the panel's check
    // box methods take as no variable.
    int variable(std::string_view line)
    {
        const int v = panel_.variables().FindVariable(parseVariableName(line));
        if (v == -1)
            panel_.ShowLineError("Can not find Variable");
        return v;
    }

    // A line without a readable number leaves the mask as it was.
    void mask(std::string_view line, int& mask)
    {
        if (const auto m = parseMaskNumber(line)) {
            mask = static_cast<int>(*m);
            if (mask < 0)
                panel_.ShowLineError("Can not find Mask Value");
        }
    }

    std::optional<std::string> window()
    {
        // Both attributes act at once, so the last of several Name or Win lines holds.
        return attributes([&](std::string_view l) {
            const auto v = valueAfterEquals(l);
            if (!v)
                return;
            if (matchKeyword(l, "Name"))
                panel_.setTitle(std::string(*v));
            else if (matchKeyword(l, "Win")) {
                if (const auto place = parseFourNumbers(*v))
                    panel_.placeWindow(*place);
            }
        });
    }

    std::optional<std::string> button()
    {
        // Attributes may come in any order, and what is missing or unreadable keeps the section's
        // default.
        ButtonSection s;
        auto next = attributes([&](std::string_view l) {
            const auto v = valueAfterEquals(l);
            if (matchKeyword(l, "Typ")) {
                if (v && matchKeyword(*v, "Nor"))
                    s.kind = PushButton;
                else if (v && matchKeyword(*v, "Che"))
                    s.kind = CheckBox;
                else if (v && matchKeyword(*v, "Rad"))
                    s.kind = RadioButton;
            } else if (matchKeyword(l, "Sty")) {
                if (v)
                    s.styles = parseStyleWords(*v);
            } else if (matchKeyword(l, "Na")) {
                if (v)
                    s.caption = std::string(*v);
            } else if (matchKeyword(l, "Lo")) {
                if (v)
                    if (const auto r = parseLocation(*v))
                        s.rect = r;
            } else if (matchKeyword(l, "Val")) {
                // The whole line is passed, because variable() extracts the name itself.
                s.variable = variable(l);
            } else if (matchKeyword(l, "Mas")) {
                mask(l, s.mask);
            } else if (matchKeyword(l, "EXE")) {
                if (v)
                    s.block = parseBlockReference(*v);
            } else if (matchKeyword(l, "Com")) {
                if (v)
                    s.command = commandText(*v);
            }
        });
        // Added only here, with every attribute known, and even when the section was empty. Item
        // numbers therefore follow the order of the sections in the file.
        panel_.addButton(s);
        return next;
    }

    std::optional<std::string> edit()
    {
        EditSection s;
        auto next = attributes([&](std::string_view l) {
            const auto v = valueAfterEquals(l);
            if (matchKeyword(l, "Sty")) {
                if (v)
                    s.styles = parseStyleWords(*v);
            } else if (matchKeyword(l, "Max")) {
                // An unreadable number keeps the current limit rather than setting it to zero.
                if (v)
                    s.maximum = parseDecimal(*v).value_or(s.maximum);
            } else if (matchKeyword(l, "Min")) {
                if (v)
                    s.minimum = parseDecimal(*v).value_or(s.minimum);
            } else if (matchKeyword(l, "Ty")) {
                // Any other type leaves the kind unchanged.
                if (v && matchKeyword(*v, "Bu"))
                    s.kind = EditWithButton;
                else if (v && matchKeyword(*v, "Na"))
                    s.kind = EditWithLabel;
            } else if (matchKeyword(l, "Na")) {
                if (v)
                    s.label = std::string(*v);
            } else if (matchKeyword(l, "Loc")) {
                if (v)
                    if (const auto r = parseLocation(*v))
                        s.rect = r;
            } else if (matchKeyword(l, "EXE")) {
                if (v)
                    s.block = parseBlockReference(*v);
            } else if (matchKeyword(l, "Val")) {
                s.variable = variable(l);
            } else if (matchKeyword(l, "Mas")) {
                mask(l, s.mask);
            } else if (matchKeyword(l, "Com")) {
                if (v)
                    s.command = commandText(*v);
            }
        });
        // Edits take the next number in the same item list as buttons: a button, an edit and a
        // button become items 0, 1 and 2.
        panel_.addEdit(s);
        return next;
    }

    std::optional<std::string> label()
    {
        LabelSection s;
        auto next = attributes([&](std::string_view l) {
            const auto v = valueAfterEquals(l);
            if (!v)
                return;
            if (matchKeyword(l, "Na"))
                s.caption = std::string(*v);
            else if (matchKeyword(l, "Typ")) {
                // Only this type makes a group; no line turns it off again.
                if (matchKeyword(*v, "Gro"))
                    s.group = true;
            } else if (matchKeyword(l, "Loc")) {
                if (const auto r = parseLocation(*v))
                    s.rect = r;
            }
        });
        panel_.addLabel(s);
        return next;
    }

    std::optional<std::string> script()
    {
        // A block whose ID line is missing or unreadable keeps -1, which the panel's records use
        // for no block, so no control, timer or init command runs it.
        int id = -1;
        std::string command, code;
        std::vector<int> codeLines;
        bool vbs = false, inCode = false;
        auto next = attributes([&](std::string_view l) {
            // The keywords come first, inside the code too.
            if (matchKeyword(l, "ID")) {
                if (const auto v = valueAfterEquals(l))
                    id = parseDecimal(*v).value_or(id);
            } else if (matchKeyword(l, "Com")) {
                if (const auto v = valueAfterEquals(l))
                    command = commandText(*v);
            } else if (matchKeyword(l, "Type")) {
                const auto v = valueAfterEquals(l);
                // The last Type line decides, and any value other than VBS clears the flag.
                vbs = v && matchKeyword(*v, "VBS");
            } else if (matchKeyword(l, "==Start")) {
                inCode = true;
            } else if (matchKeyword(l, "==end")) {
                inCode = false;
            } else if (inCode) {
                code.append(l);
                code += '\n';
                codeLines.push_back(source_.lineNumber());
            }
        });
        // Sections of another type are dropped whole. Adding a block also runs its global
        // statements, at which point the controls of later sections do not exist yet.
        if (vbs)
            panel_.addScriptBlock(id, std::move(command), code, std::move(codeLines));
        return next;
    }

    std::optional<std::string> slider()
    {
        SliderSection s;
        auto next = attributes([&](std::string_view l) {
            const auto v = valueAfterEquals(l);
            if (!v)
                return;
            // Keeps the field's current value when the number cannot be read.
            auto number = [&](int& field) { field = parseDecimal(*v).value_or(field); };
            // Any type other than vertical sets the slider back to horizontal.
            if (matchKeyword(l, "Typ"))
                s.vertical = matchKeyword(*v, "Vert");
            else if (matchKeyword(l, "Sty"))
                return;
            else if (matchKeyword(l, "Max"))
                number(s.maximum);
            else if (matchKeyword(l, "Min"))
                number(s.minimum);
            else if (matchKeyword(l, "Pos"))
                number(s.position);
            else if (matchKeyword(l, "TickFreq"))
                number(s.tickFrequency);
            else if (matchKeyword(l, "AutoTick"))
                s.autoTicks = parseDecimal(*v).value_or(0) == 1;
            else if (matchKeyword(l, "Loc")) {
                if (const auto r = parseLocation(*v))
                    s.rect = r;
            } else if (matchKeyword(l, "EXE"))
                s.block = parseBlockReference(*v);
            else if (matchKeyword(l, "Com"))
                s.command = commandText(*v);
        });
        panel_.addSlider(s);
        return next;
    }

    // Text lists and canvases take the same attributes and differ only in the call at the end.
    // Without a readable location the view gets an empty optional; the list or canvas is still
    // added and counted.
    std::optional<std::string> listOrCanvas(bool canvas)
    {
        std::optional<Rect> rect;
        auto next = attributes([&](std::string_view l) {
            const auto v = valueAfterEquals(l);
            if (v && !matchKeyword(l, "Typ") && matchKeyword(l, "Loc")) {
                if (const auto r = parseLocation(*v))
                    rect = r;
            }
        });
        if (canvas)
            panel_.addCanvas(rect);
        else
            panel_.addTextList(rect);
        return next;
    }

    std::optional<std::string> init()
    {
        // Tells whether this section has already named a block.
        bool numbered = false;
        return attributes([&](std::string_view l) {
            const auto v = valueAfterEquals(l);
            if (!v)
                return;
            if (matchKeyword(l, "EXE")) {
                const int id = parseBlockReference(*v);
                // A reference that gives -1 does not replace a block named earlier in the section:
                // EXE lines giving 5 and then -1 leave 5. As the first one it does clear a block
                // set by an earlier INIT section.
                if (id != -1 || !numbered)
                    panel_.setInit(id, panel_.initCommand());
                numbered = numbered || id != -1;
            } else if (matchKeyword(l, "Com")) {
                // setInit() takes both halves, so the current block is passed back unchanged; the
                // EXE and Com lines may then come in either order.
                panel_.setInit(panel_.initBlock(), commandText(*v));
            }
        });
    }

    std::optional<std::string> combo()
    {
        ComboSection s;
        auto next = attributes([&](std::string_view l) {
            const auto v = valueAfterEquals(l);
            if (!v || matchKeyword(l, "Typ"))
                return;
            if (matchKeyword(l, "Loc")) {
                if (const auto r = parseLocation(*v))
                    s.rect = r;
            } else if (matchKeyword(l, "Menu")) {
                // Entries keep their file order, and those beyond the limit are dropped without a
                // message.
                if (s.items.size() < MaxComboItems)
                    s.items.emplace_back(*v);
            } else if (matchKeyword(l, "EXE"))
                s.block = parseBlockReference(*v);
            else if (matchKeyword(l, "Com"))
                s.command = commandText(*v);
        });
        panel_.addCombo(s);
        return next;
    }

    PanelModel& panel_;
    PanelLineSource& source_;
};

}  // namespace

// Adds to whatever the panel already holds; only the line number starts again.
void PanelModel::ParsePanelText(std::string text)
{
    PanelLineSource source(std::move(text));
    SectionReader reader(*this, source);
    line_ = 0;
    // Lines before the first header are ignored. chain() reads on to the end of the text, so the
    // loop has nothing left to do after it returns.
    while (auto line = source.next(TopLevelPiece)) {
        line_ = source.lineNumber();
        if (startsWith(*line, '['))
            reader.chain(line->substr(1));
    }
}

// A file above MaxPanelFileSize also gives -1, since readFile() refuses it in the same way as one
// that cannot be opened.
int PanelModel::LoadPlainPanel(const std::string& path)
{
    auto text = readFile(path);
    if (!text)
        return -1;
    ParsePanelText(std::move(*text));
    return 1;
}

int PanelModel::LoadScrambledPanel(const std::string& path, std::uint8_t offset)
{
    auto bytes = readFile(path);
    if (!bytes)
        return -1;
    // The first four bytes are replaced rather than shifted, so the text opens with the window
    // section's header in place of the file's mark. In a shorter file only the bytes present are
    // replaced.
    static const char head[] = "[ZTS";
    // The offset is taken off modulo 256: with an offset of 3, byte 0x44 becomes 0x41 and byte
    // 0x01 becomes 0xFE.
    for (std::size_t i = 0; i < bytes->size(); ++i)
        (*bytes)[i] = i < 4 ? head[i] : static_cast<char>(static_cast<std::uint8_t>((*bytes)[i]) - offset);
    ParsePanelText(std::move(*bytes));
    return 1;
}

// Looks only at the first piece of the text and builds no panel, so the caller can choose between
// the two load methods. A null view just leaves out the message.
int GetPanelFileKind(const std::string& path, PanelView* view)
{
    auto text = readFile(path);
    if (!text) {
        if (view)
            view->showMessage("Read File problem");
        return -1;
    }
    PanelLineSource source(std::move(*text));
    const auto first = source.next(KindTestPiece);
    // The mark is a '1' followed by the EBD keyword. An empty or shorter first line counts as
    // plain.
    if (first && first->size() >= 4 && (*first)[0] == '1' && matchKeyword(first->substr(1), "EBD"))
        return ScrambledPanelKind;
    return PlainPanelKind;
}

std::uint8_t LoadScrambleOffset()
{
    const auto v = platform::RegistryKey(ScrambleSettingsKey).getDword(ScrambleOffsetValue);
    // A missing value or one above 255 gives the default; 300, for instance, is not cut down to
    // 44.
    return v && *v <= 255 ? static_cast<std::uint8_t>(*v) : DefaultScrambleOffset;
}

}  // namespace tabrin
