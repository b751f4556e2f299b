// The undo history of the colour edit window: line-level records grouped by user action.
#pragma once

#include <deque>
#include <string>

namespace quillet {

struct TextPos {
    int column = 0;
    int line = 0;
    friend bool operator==(const TextPos&, const TextPos&) = default;
};

// Earlier position first: by line, then by column.
inline bool operator<(const TextPos& a, const TextPos& b)
{
    return a.line != b.line ? a.line < b.line : a.column < b.column;
}

enum EditRecordKind { EditLineInserted = 0, EditLineRemoved = 1, EditLineChanged = 2 };

// How to take one primitive back: the removed or previous text of `line`, with caret and anchor as
// they stood when the primitive ran.
struct EditRecord {
    int kind = EditLineInserted;
    std::string text;
    int line = 0;
    TextPos caret;
    TextPos anchor;
};

class EditRecordStack {
public:
    virtual ~EditRecordStack() = default;
    void push(const EditRecord& record) { records_.push_back(record); }
    // Newest first; false when empty.
    bool pop(EditRecord& record)
    {
        if (records_.empty())
            return false;
        record = records_.back();
        records_.pop_back();
        return true;
    }
    void clear() { records_.clear(); }
    bool empty() const { return records_.empty(); }
    std::size_t size() const { return records_.size(); }

private:
    std::deque<EditRecord> records_;
};

}  // namespace quillet
