// CNWEditLexer: QScintilla's per-line styling hook running the script line colouring, with the
// state word kept per line.
#pragma once

#include <Qsci/qscilexercustom.h>

namespace quillet {

class CNWEditLexer : public QsciLexerCustom {
public:
    explicit CNWEditLexer(QObject* parent = nullptr);

    const char* language() const override { return "RegisterScript"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    void styleText(int start, int end) override;
};

}  // namespace quillet
