// Automatic capture names: a base path with a running number, or a title from the bus library. A name
// made here never stands for files that exist.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lumera {

// The files one capture writes under a name; without it, the name alone.
using CaptureFiles = std::function<std::vector<std::string>(const std::string& name)>;

// true when any of the files exists (a dangling link as well: writing through it would make its target).
bool CaptureNameTaken(const std::string& name, const CaptureFiles& files = {});

class CaptureNaming {
public:
    // `MakeCaptureName`: the new still path. Modes 3 and 2 replace the file title of the base (3) or of
    // `stillPath` (2) by `title`; any other mode numbers the base ("_%d" for mode 0, "_%x" else) with
    // the counter (index -1, which moves the counter on) or with `index` (which becomes the counter).
    // The counter passes numbers whose files exist, and a taken title gets the counter's next free
    // number; a requested index stands as it is.
    std::string make(int index, int mode, const std::string& stillPath, const std::string& title,
        const CaptureFiles& files = {});

    // The base itself, or the counter's next free number of it when its files exist: the name at the
    // start and after the base changed.
    std::string start(const CaptureFiles& files = {});

    // true when `text` is the last name made here; any other text in an edit is the user's own, and
    // a capture writes it as it is.
    bool automatic(const std::string& text) const { return text == made_; }
    // true when the last name made is that of a requested index, which may stand for files that exist.
    bool requested() const { return requested_; }

    // The name a capture writes for `name`, the last name made here or that name with another
    // extension: `name` while none of its files exists, else the counter's next free number of the
    // same title and extension. It becomes the last name made here.
    std::string take(const std::string& name, const CaptureFiles& files = {});

    std::string base;
    int counter = 0;

private:
    std::string numbered(const std::string& stem, int number) const;
    // The counter's next number whose name of `stem` is free; the counter moves past it.
    std::string nextFree(const std::string& stem, const CaptureFiles& files);
    // `name` while free, else the next free number of `stem`; remembered as made.
    std::string offer(const std::string& stem, const std::string& name, const CaptureFiles& files);

    std::string stem_;
    std::string made_;
    bool requested_ = false;
    bool hex_ = false;
};

// The title automatic names of modes 2 and 3 take: the bus library's, without trailing white space.
std::string CaptureTitle();

// `name` inside `folder`, whether or not the folder ends in a separator.
std::string inFolder(const std::string& folder, const char* name);

} // namespace lumera
