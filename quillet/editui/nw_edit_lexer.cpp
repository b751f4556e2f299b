// The document editor's styling hook.
#include "quillet/editui/nw_edit_lexer.h"

#include <vector>

#include <Qsci/qsciscintilla.h>

#include "quillet/editui/edit_view_colouring.h"
#include "quillet/editui/ui_colours.h"

namespace quillet {

CNWEditLexer::CNWEditLexer(QObject* parent) : QsciLexerCustom(parent) {}

QString CNWEditLexer::description(int style) const
{
    switch (static_cast<EditColour>(style)) {
    case EditColour::Normal: return QStringLiteral("Normal");
    case EditColour::Keyword: return QStringLiteral("Keyword");
    case EditColour::Comment: return QStringLiteral("Comment");
    case EditColour::String: return QStringLiteral("String");
    }
    return {};
}

QColor CNWEditLexer::defaultColor(int style) const
{
    switch (static_cast<EditColour>(style)) {
    case EditColour::Keyword: return qColor(0xFF0000);
    case EditColour::Comment: return qColor(0x808080);
    case EditColour::String: return qColor(0x0000FF);
    case EditColour::Normal: break;
    }
    return QsciLexerCustom::defaultColor(style);
}

void CNWEditLexer::styleText(int start, int end)
{
    QsciScintilla* view = editor();
    if (!view)
        return;
    const long lines = view->SendScintilla(QsciScintilla::SCI_GETLINECOUNT);
    long line = view->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long lastLine = view->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
    unsigned state =
        line > 0 ? static_cast<unsigned>(view->SendScintilla(QsciScintilla::SCI_GETLINESTATE, line - 1)) : 0;
    std::vector<ColourBlock> blocks;
    // Past the requested range, go on while a line's carried state changes (a block comment opened
    // or closed above recolours the lines below it).
    for (; line < lines; ++line) {
        const long from = view->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
        const long to = view->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
        const long next = line + 1 < lines ? view->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line + 1)
                                           : view->SendScintilla(QsciScintilla::SCI_GETLENGTH);
        QByteArray text(static_cast<qsizetype>(to - from), '\0');
        if (to > from)
            view->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, from, to, text.data());
        state = ColourLine(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), state, blocks);
        const std::vector<EditColour> colours = BlockColours(static_cast<std::size_t>(text.size()), blocks);
        startStyling(static_cast<int>(from));
        for (std::size_t i = 0; i < colours.size();) {
            std::size_t run = i + 1;
            while (run < colours.size() && colours[run] == colours[i])
                ++run;
            setStyling(static_cast<int>(run - i), static_cast<int>(colours[i]));
            i = run;
        }
        if (next > to)
            setStyling(static_cast<int>(next - to), static_cast<int>(EditColour::Normal));
        const long old = view->SendScintilla(QsciScintilla::SCI_GETLINESTATE, line);
        view->SendScintilla(QsciScintilla::SCI_SETLINESTATE, line, static_cast<long>(state));
        if (line >= lastLine && static_cast<unsigned>(old) == state)
            break;
    }
}

}  // namespace quillet
