// The text of the colour edit window.
#include "quillet/edit/color_line_store.h"

#include <algorithm>

namespace quillet {

// Keeps each line's text and its colours at the same index of two parallel vectors, so an edit
// touches both. After it the line is recoloured and the longest length measured afresh, except in
// an insert made without colouring, which leaves both to a later RecolorAll.
ColorLineStore::ColorLineStore()
{
    Clear();
}

void ColorLineStore::colorLine(std::size_t index)
{
    colorizer_->Colorize(lines_[index], colors_[index], 0, 0);
}

void ColorLineStore::SetColorizer(CLineColorizer* colorizer)
{
    colorizer_ = colorizer ? colorizer : &builtIn_;
    RecolorAll();
}

void ColorLineStore::InsertLine(const std::string& text, int index, bool colour)
{
    // With three lines, index 7 becomes 3 and appends, while -1 becomes 0.
    const std::size_t at = static_cast<std::size_t>(std::clamp(index, 0, lineCount()));
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), text);
    colors_.insert(colors_.begin() + static_cast<std::ptrdiff_t>(at), LineColors{});
    if (colour) {
        colorLine(at);
        UpdateLongestLine();
    }
}

void ColorLineStore::SetLine(int index, const std::string& text)
{
    if (index < 0 || index >= lineCount())
        return;
    lines_[static_cast<std::size_t>(index)] = text;
    colorLine(static_cast<std::size_t>(index));
    UpdateLongestLine();
}

void ColorLineStore::RemoveLine(int index)
{
    if (index < 0 || index >= lineCount())
        return;
    // Erasing the only line would leave the vectors empty, so it is blanked instead.
    if (lineCount() == 1) {
        Clear();
        return;
    }
    lines_.erase(lines_.begin() + index);
    colors_.erase(colors_.begin() + index);
    UpdateLongestLine();
}

void ColorLineStore::Clear()
{
    lines_.assign(1, std::string());
    colors_.assign(1, LineColors{});
    colorLine(0);
    longest_ = 0;
}

void ColorLineStore::RecolorAll()
{
    // Top to bottom matters: a colouriser may carry block comment state from one line to the next.
    for (std::size_t i = 0; i < lines_.size(); ++i)
        colorLine(i);
    UpdateLongestLine();
}

void ColorLineStore::UpdateLongestLine()
{
    std::size_t longest = 0;
    for (const std::string& line : lines_)
        longest = std::max(longest, line.size());
    longest_ = static_cast<int>(longest);
}

}  // namespace quillet
