// The text of the colour edit window: lines and one colour per character, from a colouriser.
#pragma once

#include <string>
#include <vector>

#include "quillet/edit/line_colorizer.h"

namespace quillet {

// Always holds at least one line; lines and their colours always have the same count.
class ColorLineStore {
public:
    ColorLineStore();
    ColorLineStore(const ColorLineStore&) = delete;
    ColorLineStore& operator=(const ColorLineStore&) = delete;

    int lineCount() const { return static_cast<int>(lines_.size()); }
    const std::string& line(int index) const { return lines_.at(static_cast<std::size_t>(index)); }
    const LineColors& colors(int index) const { return colors_.at(static_cast<std::size_t>(index)); }
    int longestLine() const { return longest_; }

    // The colouriser stays the caller's; nullptr returns to the built-in one. Recolours every line.
    void SetColorizer(CLineColorizer* colorizer);
    // Before `index` (clamped to 0..count). Without `colour` the line stays uncoloured and the longest
    // line unchanged until RecolorAll().
    void InsertLine(const std::string& text, int index, bool colour);
    // Out-of-range indices change nothing.
    void SetLine(int index, const std::string& text);
    void RemoveLine(int index);
    // One empty, coloured line.
    void Clear();
    void RecolorAll();
    void UpdateLongestLine();

private:
    void colorLine(std::size_t index);

    int longest_ = 0;
    std::vector<std::string> lines_;
    CLineColorizer builtIn_;
    CLineColorizer* colorizer_ = &builtIn_;
    std::vector<LineColors> colors_;
};

}  // namespace quillet
