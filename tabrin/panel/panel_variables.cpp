// Panel variables and arrays.
#include "tabrin/panel/panel_variables.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "tabrin/panel/panel_text.h"

namespace tabrin {

namespace {

// strtok over the delimiters: the next piece, empty at the end.
std::string_view nextPiece(std::string_view text, std::size_t& p, std::string_view delimiters)
{
    // Runs of delimiters count as one, so "1,,2" has two pieces and an empty result can only mean
    // the end of the text.
    while (p < text.size() && delimiters.find(text[p]) != std::string_view::npos)
        ++p;
    const std::size_t start = p;
    while (p < text.size() && delimiters.find(text[p]) == std::string_view::npos)
        ++p;
    return text.substr(start, p - start);
}

std::string_view from(std::string_view line, std::size_t index)
{
    // substr throws when the index lies beyond the end, so a line cut short right after its
    // keyword gives empty text instead.
    return index < line.size() ? stripLine(line.substr(index)) : std::string_view();
}

bool isHex(std::string_view piece)
{
    return piece.size() >= 2 && piece[0] == '0' && (piece[1] == 'x' || piece[1] == 'X');
}

}  // namespace

std::string PanelVariables::declare(std::string_view line)
{
    if (matchKeyword(line, "int")) {
        // "name sep value", blank-separated: gain = 5 reads, gain=5 does not.
        const std::string_view text = from(line, 4);
        VariableRecord v;
        std::size_t p = 0;
        while (p < text.size() && text[p] != ' ' && text[p] != '\t')
            ++p;
        v.name = std::string(text.substr(0, std::min<std::size_t>(p, 31)));
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
            ++p;
        // The character at p is the separator and is skipped unread. "gain = 5" stores 5; a name
        // with nothing after it, or an unreadable value, stores 0.
        if (p < text.size())
            v.value = parseDecimal(text.substr(p + 1)).value_or(0);
        // The position in this table is the variable's number, so declaration order matters and
        // duplicate names each take a number.
        variables_.push_back(std::move(v));
        return {};
    }
    if (matchKeyword(line, "irr"))
        return declareArray(from(line, 6), false);
    if (matchKeyword(line, "frr"))
        return declareArray(from(line, 6), true);
    // Any other line declares nothing and reports no error.
    return {};
}

std::string PanelVariables::declareArray(std::string_view text, bool isFloat)
{
    ArrayRecord a;
    a.isFloat = isFloat;
    std::size_t p = 0;
    // For "tab[3] = {1,2,3}" the first two pieces are the name "tab" and the count "3"; the values
    // are read separately from the brace.
    a.name = std::string(nextPiece(text, p, "\t,[]{}"));
    const auto count = parseDecimal(nextPiece(text, p, "\t,[]{}"));
    std::string error;
    std::size_t n = 0;
    // The numbering of later arrays must hold, so a bad size still declares an (empty) array.
    if (!count || *count < 0 || static_cast<std::size_t>(*count) > MaxArrayElements
        || elements_ + static_cast<std::size_t>(*count) > MaxPanelArrayElements)
        error = "Bad Array Size";
    else
        n = static_cast<std::size_t>(*count);
    elements_ += n;
    // Only the vector of the array's own kind is filled. Elements without a listed value stay
    // zero.
    if (isFloat)
        a.floats.assign(n, 0.0f);
    else
        a.ints.assign(n, 0);
    const std::size_t brace = text.find('{');
    if (brace != std::string_view::npos) {
        // A hexadecimal piece of a float array fills nothing but still uses up a turn.
        std::size_t q = brace, filled = 0;
        // taken counts pieces and filled counts stored values. A float array of three with
        // {0x1,2.5,4} becomes 2.5, 4, 0. As filled never passes taken, the index stays below n,
        // and surplus values are ignored.
        for (std::size_t taken = 0; taken < n; ++taken) {
            const std::string_view piece = nextPiece(text, q, "\t,{}");
            // A piece starting with ';' is a trailing comment, as in "{1,2};note", and must not be
            // read as values.
            if (piece.empty() || piece[0] == ';')
                break;
            // strtof and strtoul need a terminated string, which a view into the line does not
            // provide.
            const std::string s(piece);
            if (isFloat) {
                if (!isHex(piece))
                    a.floats[filled++] = std::strtof(s.c_str(), nullptr);
            } else {
                // The number is read unsigned and then reinterpreted, so 0xFFFFFFFF is stored as
                // -1.
                a.ints[filled++] = isHex(piece) ? static_cast<std::int32_t>(std::strtoul(s.c_str(), nullptr, 16))
                                                : parseDecimal(piece).value_or(0);
            }
        }
    }
    arrays_.push_back(std::move(a));
    return error;
}

int PanelVariables::ReadVariable(int n) const
{
    // Numbers outside the table read as 0, including the -1 that FindVariable returns for an
    // unknown name.
    return n >= 0 && static_cast<std::size_t>(n) < variables_.size() ? variables_[static_cast<std::size_t>(n)].value : 0;
}

void PanelVariables::WriteVariable(int n, int value)
{
    if (std::int32_t* v = GetVariablePtr(n))
        *v = value;
}

// The pointer goes straight into the table, so a later declare can move the storage and leave it
// dangling. Fetch it again after declaring more variables.
std::int32_t* PanelVariables::GetVariablePtr(int n)
{
    return n >= 0 && static_cast<std::size_t>(n) < variables_.size() ? &variables_[static_cast<std::size_t>(n)].value
                                                                      : nullptr;
}

int PanelVariables::FindVariable(const std::string& name) const
{
    for (std::size_t i = 0; i < variables_.size(); ++i) {
        // Names compare exactly, case included, unlike keywords, and the first of several equal
        // names wins. Stored names hold at most 31 characters, the same cut parseVariableName
        // makes.
        if (variables_[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

const ArrayRecord* PanelVariables::array(int a) const
{
    return a >= 0 && static_cast<std::size_t>(a) < arrays_.size() ? &arrays_[static_cast<std::size_t>(a)] : nullptr;
}

ArrayRecord* PanelVariables::array(int a)
{
    // as_const selects the const overload; without it this function would call itself. Casting the
    // const away is valid because this overload runs on a non-const object.
    return const_cast<ArrayRecord*>(std::as_const(*this).array(a));
}

int PanelVariables::ReadArrayInt(int a, int i) const
{
    const ArrayRecord* r = array(a);
    // An array of the other kind is treated like a bad index and reads 0; nothing is converted
    // between int and float.
    return r && !r->isFloat && i >= 0 && static_cast<std::size_t>(i) < r->ints.size() ? r->ints[static_cast<std::size_t>(i)] : 0;
}

void PanelVariables::WriteArrayInt(int a, int i, int value)
{
    ArrayRecord* r = array(a);
    // A write that fails these checks is dropped without a report, and an array never grows.
    if (r && !r->isFloat && i >= 0 && static_cast<std::size_t>(i) < r->ints.size())
        r->ints[static_cast<std::size_t>(i)] = value;
}

float PanelVariables::ReadArrayFloat(int a, int i) const
{
    const ArrayRecord* r = array(a);
    return r && r->isFloat && i >= 0 && static_cast<std::size_t>(i) < r->floats.size() ? r->floats[static_cast<std::size_t>(i)] : 0.0f;
}

void PanelVariables::WriteArrayFloat(int a, int i, float value)
{
    ArrayRecord* r = array(a);
    if (r && r->isFloat && i >= 0 && static_cast<std::size_t>(i) < r->floats.size())
        r->floats[static_cast<std::size_t>(i)] = value;
}

}  // namespace tabrin
