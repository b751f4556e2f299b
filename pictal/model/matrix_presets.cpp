// The colour matrix dialog's three preset lists and their archive "CMat4120.icf".
#include "pictal/model/matrix_presets.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/core/paths.h"
#include "tessel/regcontrol/archive.h"

namespace pictal {

namespace {

// Keeps the colour matrix presets in three lists and converts them to and from one archive of
// fixed layout. load starts from the smallest lists, takes over the archive's if it reads whole,
// and then puts the built-in entries back on top, so stored copies of those do not count. archive
// writes the sections in the order readArchive reads them, so the two must change together.
// Inserting an entry only marks the file as changed, and save does the writing.
constexpr Matrix3 kRecommended = {1.780214, -0.96883, 0.188617, -0.7987, 1.790752,
                                  0.007949, -0.67645, -1.60901, 3.285467};
constexpr Matrix3 kRgbToYuv = {0.3, 0.59, 0.11, -0.3, -0.59, 0.89, 0.7, -0.59, -0.11};
// The archive holds just these two matrices for the RGB to YUV list, although its names fill all
// kSlots places. Reading and writing both depend on this number.
constexpr std::size_t kRgbToYuvMatrices = 2;

// Low word first, as readDouble expects: 1.0 goes out as 0x00000000 and then 0x3FF00000.
void writeDouble(tessel::ArchiveWriter& out, double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    out.writeUInt32(std::uint32_t(bits));
    out.writeUInt32(std::uint32_t(bits >> 32));
}

// A value that is not finite makes the whole archive unusable.
bool readDouble(tessel::ArchiveReader& in, double& value)
{
    std::uint32_t lo = 0, hi = 0;
    if (!in.readUInt32(lo) || !in.readUInt32(hi))
        return false;
    value = std::bit_cast<double>((std::uint64_t(hi) << 32) | lo);
    return std::isfinite(value) || in.fail("a matrix value is not a finite number");
}

// An index past the end appends: place 2 in a list of one entry becomes place 1. A full list loses
// its last entry, so those before the insertion point stay.
template <typename T>
void insertAt(std::vector<T>& list, std::size_t index, T entry)
{
    index = std::min(index, list.size());
    list.insert(list.begin() + std::ptrdiff_t(index), std::move(entry));
    if (list.size() > MatrixPresets::kSlots)
        list.resize(MatrixPresets::kSlots);
}

// Room for all archive slots, used or not, so that a failed read can be dropped without touching
// the live lists.
struct Lists {
    std::array<CorrectionPreset, MatrixPresets::kSlots> correction;
    std::array<CorrectionPreset, MatrixPresets::kSlots> rgbToYuv;
    std::array<FinalPreset, MatrixPresets::kSlots> final;
    std::int32_t counts[3] = {};
};

// Results of the single reads are not looked at; finishRead gives the verdict on the whole, and
// lists may be used only when it is true.
bool readArchive(std::FILE* f, PresetFile& file, Lists& lists)
{
    tessel::ArchiveReader in(f);
    in.readInt32(lists.counts[0]);
    for (CorrectionPreset& p : lists.correction)
        for (double& e : p.values)
            readDouble(in, e);
    for (CorrectionPreset& p : lists.correction)
        in.readString(p.name);
    in.readInt32(lists.counts[1]);
    for (std::size_t i = 0; i < kRgbToYuvMatrices; ++i)
        for (double& e : lists.rgbToYuv[i].values)
            readDouble(in, e);
    for (CorrectionPreset& p : lists.rgbToYuv)
        in.readString(p.name);
    in.readInt32(lists.counts[2]);
    for (FinalPreset& p : lists.final)
        for (std::int32_t& e : p.values)
            in.readInt32(e);
    for (FinalPreset& p : lists.final)
        in.readString(p.name);
    return file.finishRead(in);
}

// The stored count is held to lo and hi before it sizes anything; hi must not exceed N. With lo at
// 2, a count of 0 still gives two entries.
template <typename T, std::size_t N>
std::vector<T> firstOf(const std::array<T, N>& slots, std::int32_t count, std::int32_t lo, std::int32_t hi)
{
    const auto n = std::size_t(std::clamp(count, lo, hi));
    return std::vector<T>(slots.begin(), slots.begin() + std::ptrdiff_t(n));
}

}  // namespace

MatrixPresets::MatrixPresets(std::string path) : file_(std::move(path))
{
    correction.resize(2);
    rgbToYuv.resize(kRgbToYuvMatrices);
    final.resize(1);
    // The lists must have their sizes by now, because the fixed entries are assigned by index.
    setFixedEntries(nullptr);
}

bool MatrixPresets::load(const ColourMatrixModel* overrides)
{
    correction.assign(2, {});
    rgbToYuv.assign(kRgbToYuvMatrices, {});
    final.assign(1, {});
    if (const platform::FilePtr f = file_.open()) {
        auto lists = std::make_unique<Lists>();
        if (readArchive(f.get(), file_, *lists)) {
            correction = firstOf(lists->correction, lists->counts[0], 2, kSlots);
            // The stored count is ignored, as this list has exactly the two fixed entries.
            rgbToYuv = firstOf(lists->rgbToYuv, 2, 2, 2);
            // This list may come back empty, which is why setFixedEntries and setOriginal test for
            // it.
            final = firstOf(lists->final, lists->counts[2], 0, kSlots);
        }
    }
    setFixedEntries(overrides);
    return file_.state() != PresetFile::State::Unreadable;
}

void MatrixPresets::setFixedEntries(const ColourMatrixModel* overrides)
{
    correction[0] = {kRecommended, "ZT Recommended"};
    correction[1] = {kIdentity3, "Base Matrix"};
    rgbToYuv[0] = {kRgbToYuv, "ZTT RGB to YUV"};
    rgbToYuv[1] = {kIdentity3, "Base Matrix"};
    // Just the name is fixed; the values come from the archive or from setOriginal.
    if (!final.empty())
        final[0].name = "Original Sensor Value";
    if (!overrides)
        return;
    // Overrides work per coefficient: a place without one keeps the built-in number. They touch
    // the first entry of each list and leave the identity matrices alone.
    for (std::size_t i = 0; i < 9; ++i) {
        if (overrides->ccPresetOverride[i])
            correction[0].values[i] = *overrides->ccPresetOverride[i];
        if (overrides->yuvPresetOverride[i])
            rgbToYuv[0].values[i] = *overrides->yuvPresetOverride[i];
    }
}

// Does not mark the file as changed, unlike the inserts.
void MatrixPresets::setOriginal(const std::array<int, 9>& coefficients)
{
    if (final.empty())
        return;
    std::copy(coefficients.begin(), coefficients.end(), final[0].values.begin());
}

std::vector<std::uint8_t> MatrixPresets::archive() const
{
    tessel::ArchiveWriter out;
    out.writeInt32(std::int32_t(correction.size()));
    // Unused slots are written as zero matrices so that later sections stay where the reader
    // expects them. The conditional makes a temporary copy, which the loop keeps alive until it
    // ends.
    for (std::size_t i = 0; i < kSlots; ++i)
        for (double e : i < correction.size() ? correction[i].values : Matrix3{})
            writeDouble(out, e);
    for (std::size_t i = 0; i < kSlots; ++i)
        out.writeString(i < correction.size() ? correction[i].name : std::string());
    out.writeInt32(std::int32_t(rgbToYuv.size()));
    for (std::size_t i = 0; i < kRgbToYuvMatrices; ++i)
        for (double e : i < rgbToYuv.size() ? rgbToYuv[i].values : Matrix3{})
            writeDouble(out, e);
    for (std::size_t i = 0; i < kSlots; ++i)
        out.writeString(i < rgbToYuv.size() ? rgbToYuv[i].name : std::string());
    out.writeInt32(std::int32_t(final.size()));
    for (std::size_t i = 0; i < kSlots; ++i)
        for (std::int32_t e : i < final.size() ? final[i].values : std::array<std::int32_t, 9>{})
            out.writeInt32(e);
    for (std::size_t i = 0; i < kSlots; ++i)
        out.writeString(i < final.size() ? final[i].name : std::string());
    return out.bytes();
}

int MatrixPresets::save()
{
    return file_.save(archive());
}

void MatrixPresets::insertCorrection(const Matrix3& m, const std::string& name)
{
    insertAt(correction, kCorrectionInsert, CorrectionPreset{m, name});
    file_.markChanged();
}

void MatrixPresets::insertFinal(const std::array<int, 9>& coefficients, const std::string& name)
{
    FinalPreset entry{{}, name};
    std::copy(coefficients.begin(), coefficients.end(), entry.values.begin());
    insertAt(final, kFinalInsert, std::move(entry));
    file_.markChanged();
}

// Builds a name from the coefficients in hex, each followed by a blank: 16, -1, 0 begins "10 -1 0
// ", and the last blank stays.
std::string MatrixPresets::finalName(const std::array<int, 9>& coefficients)
{
    std::string name;
    char text[16];
    for (int c : coefficients) {
        if (c >= 0)
            std::snprintf(text, sizeof text, "%x ", unsigned(c));
        else
            std::snprintf(text, sizeof text, "-%x ", 0u - unsigned(c));
        name += text;
    }
    return name;
}

// Accepts both kinds of slash and cuts at the first dot, so "dir/a.b.txt" gives "a"; a name
// without a dot is kept whole, and one that starts with a dot gives an empty title.
std::string PresetTitleFromPath(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.find('.'));
}

}  // namespace pictal
