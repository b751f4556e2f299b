// The two definition tree panes: "Major Def" with the main button bar and the All / Pub filter, and
// "Sub Define".
#pragma once

#include <memory>

#include "quillet/define_table.h"
#include "quillet/tool/define_tree_builder.h"
#include "quillet/tool/script_pane.h"

namespace tessel {
class CShadedButton;
}

namespace quillet {

class CMainButtonBar;
class CScriptToolDlg;
class CTreeOptionsCtrl;

// Rebuilds a tree control from the builder's items, each item linked to its entry by its serial.
void FillTreeControl(CTreeOptionsCtrl& tree, const std::vector<DefineTreeItem>& items);

class CDefineTreePane : public ScriptPane {
public:
    enum Id { HeaderId = 1056, PubId = 1057, AllId = 1058 };

    CDefineTreePane();
    ~CDefineTreePane() override;

    // Keeps the dialog the pane works for and the mode, then creates the pane under the parent.
    bool Create(QWidget* parent, CScriptToolDlg* dialog, int mode);

    void ShowAll(CDefineTable& table);
    void ShowPublic(CDefineTable& table);
    // Every registered item's check state (0 or 1) becomes its entry's enabled flag.
    void CollectChecks();

    int filter() const { return filter_; }
    CTreeOptionsCtrl* tree() const { return tree_; }
    CMainButtonBar* buttonBar() const { return buttonBar_; }
    tessel::CShadedButton* header() const { return header_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void onTreeItemNotify(platform::LParam data) override;

private:
    void show(CDefineTable& table, DefineTreeStyle style);
    void onButton(int id);

    CScriptToolDlg* dialog_ = nullptr;
    CTreeOptionsCtrl* tree_ = nullptr;
    CDefineTable* table_ = nullptr;
    int mode_ = 1;
    CMainButtonBar* buttonBar_ = nullptr;
    tessel::CShadedButton* header_ = nullptr;
    tessel::CShadedButton* pub_ = nullptr;
    tessel::CShadedButton* all_ = nullptr;
    int filter_ = 1;
};

class CSubDefinePane : public ScriptPane {
public:
    enum Id { HeaderId = 1024 };

    CSubDefinePane();
    bool Create(QWidget* parent);
    void Fill(CDefineTable& table);

    CTreeOptionsCtrl* tree() const { return tree_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CTreeOptionsCtrl* tree_ = nullptr;
    CDefineTable* table_ = nullptr;
    tessel::CShadedButton* header_ = nullptr;
};

// The image list of both trees: 16 x 16 pictures of bitmap 12001; groups show picture 8.
constexpr int DefineTreeBitmap = 12001;
constexpr int DefineTreeGroupImage = 8;

}  // namespace quillet
