// The output list pane (run output and its three output switches) and the defined register pane (the
// script's variables).
#pragma once

#include <optional>
#include <string>

#include "quillet/tool/script_pane.h"
#include "tessel/ui/newest_row.h"

namespace tessel {
class CColorTipListBox;
class CShadedButton;
}  // namespace tessel

namespace quillet {

class CVariableTable;

// The register help request of a list line: the bus id and register of an output line ("42 3808 1 ff"),
// or a variable line's name read as a hexadecimal number; nothing when the line does not start so.
std::optional<platform::LParam> OutputLineHelp(const std::string& line);
std::optional<platform::LParam> VariableLineHelp(const std::string& line);

class CListFilePane : public ScriptPane {
public:
    enum Id { ListId = 1056, HardwareId = 1057, FileId = 1058, ResetId = 1059 };

    CListFilePane();
    bool Create(QWidget* parent);

    void Clear();
    void AddLine(const std::string& text);
    int GetRunOutputOptions() const;
    void SetRunOutputOptions(int bits);

    tessel::CColorTipListBox* list() const { return list_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void onCommand(platform::WParam code, platform::LParam lParam) override;

private:
    tessel::CShadedButton* checks_[3] = {};
    tessel::CShadedButton* reset_ = nullptr;
    tessel::CColorTipListBox* list_ = nullptr;
    // The help request a selection sends is not wanted here.
    tessel::NewestRowSelector newest_{true};
};

class CDefinedRegPane : public ScriptPane {
public:
    enum Id { HeaderId = 1024 };

    CDefinedRegPane();
    bool Create(QWidget* parent);

    void Clear();
    void Fill(const CVariableTable& table);

    tessel::CColorTipListBox* list() const { return list_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void onCommand(platform::WParam code, platform::LParam lParam) override;

private:
    tessel::CShadedButton* header_ = nullptr;
    tessel::CColorTipListBox* list_ = nullptr;
    const CVariableTable* table_ = nullptr;
};

}  // namespace quillet
