// Keeps a list's newest line selected and in view while lines are added in batches.
#pragma once

class QListWidget;

namespace tessel {

// Selecting a row and scrolling to it lay out (measure) every row of the list, so selecting each line
// as it is added costs the square of the lines a batch adds. The newest row is selected once instead,
// when the event loop next turns.
class NewestRowSelector {
public:
    // quiet: the selection sends no signals (a list may answer one with a request nobody asked for).
    explicit NewestRowSelector(bool quiet = false) : quiet_(quiet) {}

    // After adding a line to `list`, which lives at least as long as this selector's owner.
    void request(QListWidget& list);

private:
    bool quiet_;
    bool pending_ = false;
};

}  // namespace tessel
