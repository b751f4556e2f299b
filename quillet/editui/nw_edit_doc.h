// CNWEditDoc: the document editor's one document: its file, the line ends it was loaded with, and
// the save question, over the view's text buffer.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "quillet/editui/document_text.h"

namespace quillet {

class CNWEditView;

class CNWEditDoc {
public:
    explicit CNWEditDoc(CNWEditView* view) : view_(view) {}

    // An empty, untitled document with CR LF line ends.
    void OnNewDocument();
    // Loads the file with its line ends detected; a file that cannot be read, or not held as the text
    // it is, shows a box that says why and leaves the document as it was.
    bool OnOpenDocument(const std::string& path);
    // The file read whole when the document can hold it; else nullopt after that box.
    std::optional<std::string> ReadWhole(const std::string& path) const;
    // Writes the text with the line ends the document was loaded with, replacing the file whole; clears
    // the modified state. A failed save shows its box with the reason and leaves the file as it was.
    bool OnSaveDocument(const std::string& path);
    // OnSaveDocument, after which the document holds the file it wrote.
    bool SaveAs(const std::string& path);
    // Save: asks for a name (with the save dialog) when the document has none.
    bool DoFileSave();
    // Hears of every Save that gave the untitled document its name, whoever asked for the save (the
    // toolbar, or a Yes to the save question of an open, a compile or the close).
    void SetNamedHandler(std::function<void(const std::string&)> handler)
    {
        namedHandler_ = std::move(handler);
    }
    // When modified, asks whether to save: true to go on (saved or not), false when cancelled.
    bool SaveModified();

    bool IsModified() const;
    const std::string& path() const { return path_; }
    std::string title() const;
    LineEnd lineEnd() const { return lineEnd_; }

private:
    CNWEditView* view_;
    std::string path_;
    LineEnd lineEnd_ = LineEnd::CrLf;
    std::function<void(const std::string&)> namedHandler_;
};

}  // namespace quillet
