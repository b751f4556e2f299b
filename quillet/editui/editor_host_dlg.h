// CEditorHostDlg: the dialog that embeds the document editor (frame with toolbar, view, document).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QWidget>

namespace quillet {

class CNWEditDoc;
class CNWEditView;

// The editor's frame: a flat toolbar docked at the top over the view.
class CMainFrame : public QWidget {
public:
    explicit CMainFrame(QWidget* parent);
    ~CMainFrame() override;

    CNWEditView* view() const { return view_; }
    CNWEditDoc* document() const { return doc_.get(); }
    // Opens the file into the one document, after the save question when it is modified (unless the
    // caller has `settled` the edit already); an empty path empties it (New).
    bool OpenDocument(const std::string& path, bool settled = false);
    // True when the document can take the file (an empty path: none); else false after a box that
    // says why. Nothing changes either way.
    bool CanOpen(const std::string& path) const;
    // The toolbar's New, Open (an empty path is New) and Save.
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();
    // A window that follows the editor's file takes its New and Open over (it opens the file itself,
    // and asks about the edit once), and hears of every Save that gave the document its name, the
    // toolbar's or that of a Yes to a save question.
    void SetOpenHandler(std::function<void(const std::string&)> handler) { openHandler_ = std::move(handler); }
    void SetNamedHandler(std::function<void(const std::string&)> handler);
    // Prints the view; without a printer the pages go to a PDF file the user names.
    void OnFilePrint();
    void OnAppAbout();

private:
    void open(const std::string& path);

    CNWEditView* view_;
    std::unique_ptr<CNWEditDoc> doc_;
    std::function<void(const std::string&)> openHandler_;
};

// Takes the placeholder's place in the dialog and keeps the frame over its client area.
class CEditorHostWnd : public QWidget {
public:
    static constexpr int kPlaceholder = 12052;

    explicit CEditorHostWnd(QWidget* parent);

    CMainFrame* frame() const { return frame_; }
    bool OpenFile(const std::string& path, bool settled) { return frame_->OpenDocument(path, settled); }
    bool SaveFile(const std::string& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CMainFrame* frame_;
    bool forwarding_ = false;
};

class CEditorHostDlg : public QWidget {
public:
    static constexpr int kTemplate = 12009;

    CEditorHostDlg();

    bool Create(QWidget* parent);
    // 1 when the document now holds the file (an empty path: the empty document); 0 when the open was
    // cancelled at the save question or the file could not be read (the document is then as it was,
    // its modified mark too). `settled`: the caller has asked about the edit already.
    int OpenFile(const std::string& path, bool settled = false);
    // 1 when the file was written, and the document holds that file from then on; 0 (after a message)
    // when it could not be, the document as it was.
    int SaveFile(const std::string& path);
    // The file the document holds, the one place that name is kept; empty when untitled.
    const std::string& path() const;
    bool IsModified() const;
    // When the document was changed, asks whether to save it (the question an open asks first): true
    // to go on (saved, or let go), false when cancelled or the save failed.
    bool SaveModified();
    // 0x410 goes to the line (1-based) of the value; any other command is a WM_COMMAND to the view.
    void SendCommand(int command, int value);
    // A key-down passed on to the frame and its view (without a character).
    void ForwardKey(int key, Qt::KeyboardModifiers modifiers);

    CEditorHostWnd* hostWnd() const { return host_; }
    CNWEditView* view() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CEditorHostWnd* host_ = nullptr;
};

}  // namespace quillet
