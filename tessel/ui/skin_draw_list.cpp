// Skin drawing lists: construction, settings, adders and list arithmetic.
#include "tessel/ui/skin_draw_list.h"

#include <QString>

namespace tessel {

namespace {

// Initial capacities, not limits; the vectors grow beyond them.
constexpr std::size_t kReservedPrimitives = 10;
constexpr std::size_t kReservedTextRecords = 10;
constexpr std::size_t kReservedLayers = 5;

// Text reaches the list in the system's narrow encoding (UTF-8 here).
std::u16string toUtf16(std::string_view text)
{
    // The length is passed because a string_view need not end in a null character.
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The size counts UTF-16 units, so a character outside the basic plane takes two. The units
    // are copied, as the pointer is valid only while `s` lives.
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

}  // namespace

CSkinDrawList::CSkinDrawList()
{
    primitives_.reserve(kReservedPrimitives);
    textRecords_.reserve(kReservedTextRecords);
}

// Delegates to the default constructor for the reserved capacity, then copies through Assign; the
// copy starts without cached pixels.
CSkinDrawList::CSkinDrawList(const CSkinDrawList& other) : CSkinDrawList()
{
    Assign(other);
}

CSkinDrawList& CSkinDrawList::operator=(const CSkinDrawList& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

// Drops primitives, records and frame settings before the new bounds are set, so the list can be
// reused as if newly made.
void CSkinDrawList::InitBounds(int x, int y, int width, int height)
{
    *this = CSkinDrawList();
    SetBounds(x, y, width, height);
}

void CSkinDrawList::InitFilled(int x, int y, int width, int height, ARGB color)
{
    InitBounds(x, y, width, height);
    // The fill gets a rectangle of its own: MoveTo carries it along, but ResizeBounds leaves its
    // size alone.
    AddFill(x, y, width, height, color);
}

void CSkinDrawList::SetBounds(int x, int y, int width, int height)
{
    // Setting bounds also makes all three frames rectangular again, so SetShape has to come after
    // SetBounds or InitBounds. Frame widths, colours and corner sizes stay.
    bounds_ = {x, y, width, height};
    for (CSkinFrame& frame : frames_)
        frame.shape = SkinShapeRectangle;
}

void CSkinDrawList::SetShape(int shape, int corner)
{
    // All three frames share one shape and corner size, which replaces any set before.
    for (CSkinFrame& frame : frames_) {
        frame.shape = shape;
        frame.corner = corner;
    }
    // Only the outer frame paints the corners outside the rounding.
    if (shape == SkinShapeRoundedCorners) {
        frames_[1].shape = SkinShapeRounded;
        frames_[2].shape = SkinShapeRounded;
    }
}

namespace {

void setFrame(CSkinFrame& frame, int width, ARGB color1, ARGB color2)
{
    frame.width = width;
    frame.color1 = color1;
    frame.color2 = color2;
}

}  // namespace

void CSkinDrawList::SetOuterFrame(int width, ARGB color1, ARGB color2)
{
    setFrame(frames_[0], width, color1, color2);
}

void CSkinDrawList::SetOuterFrame(int width, ARGB color)
{
    // The one-colour form stores the colour twice, so both ends of the frame's colour pair are
    // equal.
    setFrame(frames_[0], width, color, color);
}

void CSkinDrawList::SetMiddleFrame(int width, ARGB color1, ARGB color2)
{
    setFrame(frames_[1], width, color1, color2);
}

void CSkinDrawList::SetMiddleFrame(int width, ARGB color)
{
    setFrame(frames_[1], width, color, color);
}

void CSkinDrawList::SetInnerFrame(int width, ARGB color1, ARGB color2)
{
    setFrame(frames_[2], width, color1, color2);
}

void CSkinDrawList::SetInnerFrame(int width, ARGB color)
{
    setFrame(frames_[2], width, color, color);
}

void CSkinDrawList::MoveTo(int x, int y)
{
    // The distance must be taken before the bounds are overwritten. Moving from (10, 10) to (30,
    // 5) gives (20, -5), and a primitive at (12, 14) lands on (32, 9).
    const int dx = x - bounds_.x;
    const int dy = y - bounds_.y;
    bounds_.x = x;
    bounds_.y = y;
    // Primitives without a rectangle of their own move too; only their size marks them as such.
    for (SkinPrimitive& p : primitives_) {
        p.x += dx;
        p.y += dy;
    }
}

void CSkinDrawList::ResizeBounds(int width, int height)
{
    // Only the bounds change; primitives with a rectangle of their own keep their size.
    bounds_.width = width;
    bounds_.height = height;
}

// -1 just marks the cached pixels as stale. Any other value also strips the size from the
// primitives from `first` to the end, so that they count as having no rectangle of their own: with
// five primitives, 2 affects 2, 3 and 4. Other negative values start at 0, and a value past the
// end affects none.
void CSkinDrawList::Invalidate(int first)
{
    cached_ = false;
    if (first == -1)
        return;
    for (std::size_t i = first < 0 ? 0 : static_cast<std::size_t>(first); i < primitives_.size(); ++i) {
        primitives_[i].width = 0;
        primitives_[i].height = 0;
    }
}

void CSkinDrawList::Assign(const CSkinDrawList& source)
{
    // Without this check the clearing below would empty the source before it is read.
    if (this == &source)
        return;
    bounds_ = source.bounds_;
    for (int i = 0; i < 3; ++i)
        frames_[i] = source.frames_[i];
    // With all vectors empty the bases in Append are 0, so references and record indices carry
    // over unchanged.
    primitives_.clear();
    textRecords_.clear();
    imageRecords_.clear();
    // Cached pixels belong to the old content and are not taken from the source.
    cache_.value.reset();
    cached_ = false;
    Append(source);
}

// Adds the source's primitives and records behind this list's own and renumbers them to match; the
// bounds and frames of the source are ignored.
void CSkinDrawList::Append(const CSkinDrawList& source)
{
    // The sizes before anything is added are the offsets for the new indices. With four primitives
    // and one text record here, a source shadow pointing at region 2 points at 6 afterwards, and
    // text record 0 becomes 1.
    const int primitiveBase = static_cast<int>(primitives_.size());
    const int textBase = static_cast<int>(textRecords_.size());
    const int imageBase = static_cast<int>(imageRecords_.size());
    // Copies first: the source may be this list.
    const std::vector<SkinPrimitive> primitives = source.primitives_;
    const std::vector<SkinTextRecord> texts = source.textRecords_;
    const std::vector<SkinImageRecord> images = source.imageRecords_;
    for (SkinPrimitive p : primitives) {
        // Shifted for every kind, also for those that merely carry 0 here.
        p.reference1 += primitiveBase;
        p.reference2 += primitiveBase;
        // `param` is a record index for text and image kinds only. Elsewhere it is a plain value
        // such as a blur radius or a mode and must not be shifted. A new kind that refers to a
        // record has to be added here.
        if (p.kind == SkinTextPrimitive || p.kind == SkinHaloText)
            p.param += textBase;
        else if (p.kind == SkinImagePrimitive)
            p.param += imageBase;
        primitives_.push_back(std::move(p));
    }
    // Order is kept, which the renumbered `param` values rely on.
    textRecords_.insert(textRecords_.end(), texts.begin(), texts.end());
    imageRecords_.insert(imageRecords_.end(), images.begin(), images.end());
}

CSkinDrawList CSkinDrawList::Concatenate(const CSkinDrawList& a, const CSkinDrawList& b)
{
    // Works on a copy, so neither operand changes; the result has the bounds and frames of `a`.
    CSkinDrawList result(a);
    result.Append(b);
    return result;
}

const QImage& CSkinDrawList::cachedPixels() const
{
    // Gives callers a valid reference to a null image while nothing is cached.
    static const QImage none;
    return cache_.value ? *cache_.value : none;
}

SkinPrimitive& CSkinDrawList::append(int kind)
{
    // The reference is good until the next primitive is added, since growth may move the vector.
    // Fields the caller does not set keep their defaults.
    SkinPrimitive& p = primitives_.emplace_back();
    p.kind = kind;
    return p;
}

int CSkinDrawList::AddFill(int x, int y, int width, int height, ARGB color)
{
    return AddPrimitive(x, y, width, height, SkinSolidFill, 0, color, 0, 0, 0, 0, 0);
}

int CSkinDrawList::AddFillColor(ARGB color)
{
    // Stored with a 0 x 0 rectangle, unlike AddFill, whose fill has a fixed one.
    return AddPrimitiveInBounds(SkinSolidFill, 0, color, 0, 0, 0, 0, 0);
}

int CSkinDrawList::AddRadialGradient(int x, int y, int width, int height, ARGB centre, ARGB surround)
{
    return AddPrimitive(x, y, width, height, SkinRadialGradient, 0, centre, surround, 0, 0, 0, 0);
}

int CSkinDrawList::AddRadialGradient(ARGB centre, ARGB surround)
{
    // The zero rectangle marks a primitive without one of its own; the other short overloads do
    // the same.
    return AddRadialGradient(0, 0, 0, 0, centre, surround);
}

int CSkinDrawList::AddLinearGradient(int x, int y, int width, int height, int direction, ARGB color1, ARGB color2,
                                     float blend)
{
    // The generic slots take on a meaning per kind: here `param` holds the direction and
    // `position1` the blend.
    return AddPrimitive(x, y, width, height, SkinLinearGradient, direction, color1, color2, 0, blend, 0, 0);
}

int CSkinDrawList::AddLinearGradient(int direction, ARGB color1, ARGB color2, float blend)
{
    return AddLinearGradient(0, 0, 0, 0, direction, color1, color2, blend);
}

int CSkinDrawList::AddThreeColorGradient(int x, int y, int width, int height, int direction, ARGB color1,
                                         ARGB color2, ARGB color3, float middle)
{
    // `position1` holds the middle position for this kind.
    return AddPrimitive(x, y, width, height, SkinThreeColorGradient, direction, color1, color2, color3, middle, 0, 0);
}

int CSkinDrawList::AddThreeColorGradient(int direction, ARGB color1, ARGB color2, ARGB color3, float middle)
{
    return AddThreeColorGradient(0, 0, 0, 0, direction, color1, color2, color3, middle);
}

int CSkinDrawList::AddBandGradient(int x, int y, int width, int height, int band, ARGB color1, ARGB color2,
                                   ARGB color3)
{
    return AddPrimitive(x, y, width, height, SkinBandGradient, band, color1, color2, color3, 0, 0, 0);
}

int CSkinDrawList::AddBandGradient(int band, ARGB color1, ARGB color2, ARGB color3)
{
    return AddBandGradient(0, 0, 0, 0, band, color1, color2, color3);
}

int CSkinDrawList::AddImage(int destinationX, int destinationY, int resourceId, std::string_view resourceType,
                            int fitMode, int effect)
{
    return AddImage(destinationX, destinationY, 0, 0, resourceId, resourceType, fitMode, effect);
}

int CSkinDrawList::AddImage(int destinationX, int destinationY, int sourceX, int sourceY, int resourceId,
                            std::string_view resourceType, int fitMode, int effect)
{
    // The details live in a separate record and the primitive holds just its index. The record's
    // offsets are not touched by MoveTo, which shifts the primitive.
    SkinImageRecord& record = imageRecords_.emplace_back();
    record.fitMode = fitMode;
    record.effect = effect;
    record.destinationX = destinationX;
    record.destinationY = destinationY;
    record.sourceX = sourceX;
    record.sourceY = sourceY;
    record.resourceId = resourceId;
    record.resourceType = std::string(resourceType);
    // The record is already in the vector, so its index is size - 1: the first image gets 0. The
    // method itself returns the index of the primitive, not of the record.
    append(SkinImagePrimitive).param = static_cast<int>(imageRecords_.size()) - 1;
    return lastIndex();
}

int CSkinDrawList::addTextRecord(std::string_view text, int alignment, int leftMargin, int topMargin, int size,
                                 int style, std::u16string_view fontName)
{
    SkinTextRecord& record = textRecords_.emplace_back();
    // A longer font name is cut to SkinFontNameLength units; a shorter one is taken whole.
    record.fontName = std::u16string(fontName.substr(0, SkinFontNameLength));
    record.leftMargin = static_cast<float>(leftMargin);
    record.topMargin = static_cast<float>(topMargin);
    record.alignment = alignment;
    record.fontSize = size;
    record.fontStyle = style;
    record.text = toUtf16(text);
    // A record index for `param`, not to be confused with the primitive index the public adders
    // return.
    return static_cast<int>(textRecords_.size()) - 1;
}

int CSkinDrawList::AddText(std::string_view text, int leftMargin, int topMargin, ARGB color, int size, int style,
                           std::u16string_view fontName)
{
    return AddText(text, SkinAlignNear, leftMargin, topMargin, color, size, style, fontName);
}

int CSkinDrawList::AddText(std::string_view text, int alignment, int leftMargin, int topMargin, ARGB color, int size,
                           int style, std::u16string_view fontName)
{
    return AddText(0, 0, 0, 0, text, alignment, leftMargin, topMargin, color, size, style, fontName);
}

int CSkinDrawList::AddText(int x, int y, int width, int height, std::string_view text, int alignment, int leftMargin,
                           int topMargin, ARGB color, int size, int style, std::u16string_view fontName)
{
    // The record has to exist first, because its index becomes the primitive's `param`.
    const int record = addTextRecord(text, alignment, leftMargin, topMargin, size, style, fontName);
    return AddPrimitive(x, y, width, height, SkinTextPrimitive, record, color, 0, 0, 0, 0, 0);
}

int CSkinDrawList::AddHaloText(int x, int y, int width, int height, std::string_view text, int leftMargin,
                               int topMargin, float styleValue, int size, int style, std::u16string_view fontName,
                               ARGB color1, ARGB color2, float haloRadius, ARGB color3, float spare)
{
    const int record = addTextRecord(text, SkinAlignNear, leftMargin, topMargin, size, style, fontName);
    // The floats go to the position slots in this order: style value, halo radius, spare.
    return AddPrimitive(x, y, width, height, SkinHaloText, record, color1, color2, color3, styleValue, haloRadius,
                        spare);
}

int CSkinDrawList::AddHaloText(std::string_view text, int leftMargin, int topMargin, float styleValue, int size,
                               int style, std::u16string_view fontName, ARGB color1, ARGB color2, float haloRadius,
                               ARGB color3, float spare)
{
    return AddHaloText(0, 0, 0, 0, text, leftMargin, topMargin, styleValue, size, style, fontName, color1, color2,
                       haloRadius, color3, spare);
}

// For primitives that carry an instruction instead of an area. The references are indices of
// primitives in this list and are stored unchecked; they sit in their own fields so that Append
// can renumber them.
int CSkinDrawList::appendWith(int kind, int reference1, int reference2, int param)
{
    SkinPrimitive& p = append(kind);
    p.reference1 = reference1;
    p.reference2 = reference2;
    p.param = param;
    return lastIndex();
}

int CSkinDrawList::AddShadow(int regionIndex, ARGB color, int blurRadius)
{
    const int index = appendWith(SkinShadow, regionIndex, 0, blurRadius);
    // appendWith has no colour argument; the primitive just added is still the last one.
    primitives_.back().color1 = color;
    return index;
}

int CSkinDrawList::AddSmoothingMode(int mode)
{
    return appendWith(SkinSmoothingMode, 0, 0, mode);
}

int CSkinDrawList::AddAntiAlias()
{
    return appendWith(SkinAntiAlias, 0, 0, 0);
}

int CSkinDrawList::AddColorEffect(int effect)
{
    return appendWith(SkinColorEffect, 0, 0, effect);
}

int CSkinDrawList::AddOutline(int x, int y, int width, int height, int kind, int size, ARGB color1, ARGB color2)
{
    // The second colour also fills the third slot.
    return AddPrimitive(x, y, width, height, kind, size, color1, color2, color2, 0, 0, 0);
}

int CSkinDrawList::AddOutline(int kind, int size, ARGB color1, ARGB color2)
{
    return AddOutline(0, 0, 0, 0, kind, size, color1, color2);
}

int CSkinDrawList::AddPrimitive(int x, int y, int width, int height, int kind, int param, ARGB color1, ARGB color2,
                                ARGB color3, float position1, float position2, float position3)
{
    // No argument is checked. The returned index holds until Assign or InitBounds rebuilds the
    // list; in a list this one is appended to, the primitive sits further back by that list's
    // earlier count.
    SkinPrimitive& p = append(kind);
    p.x = x;
    p.y = y;
    p.width = width;
    p.height = height;
    p.param = param;
    p.color1 = color1;
    p.color2 = color2;
    p.color3 = color3;
    p.position1 = position1;
    p.position2 = position2;
    p.position3 = position3;
    return lastIndex();
}

int CSkinDrawList::AddPrimitiveInBounds(int kind, int param, ARGB color1, ARGB color2, ARGB color3, float position1,
                                        float position2, float position3)
{
    return AddPrimitive(0, 0, 0, 0, kind, param, color1, color2, color3, position1, position2, position3);
}

int CSkinDrawList::AddRegion(int x, int y, int width, int height, int shape)
{
    AddPrimitive(x, y, width, height, SkinRegion, 0, 0, 0, 0, 0, 0, 0);
    // AddPrimitive has no shape argument, so it is set afterwards. The index returned is what
    // AddShadow, AddSetClip and the combining adders expect.
    primitives_.back().shape = shape;
    return lastIndex();
}

int CSkinDrawList::AddCombineRegions(int target, int operand, int mode)
{
    // Both regions are given by primitive index, and the mode goes into `param`, which Append
    // leaves alone.
    return appendWith(SkinCombineRegions, target, operand, mode);
}

int CSkinDrawList::AddCombineRegionsCopy(int source, int operand, int mode)
{
    return appendWith(SkinCombineRegionsCopy, source, operand, mode);
}

int CSkinDrawList::AddSetClip(int regionIndex)
{
    return appendWith(SkinSetClip, regionIndex, 0, 0);
}

int CSkinDrawList::AddClipToBounds()
{
    return appendWith(SkinClipToBounds, 0, 0, 0);
}

CSkinImage::CSkinImage()
{
    layers_.reserve(kReservedLayers);
}

int CSkinImage::AddLayer(const CSkinDrawList& list)
{
    // The layer is a copy, so later changes to the caller's list do not reach it. Adding may also
    // move the layers, which ends references obtained from GetLayer.
    layers_.push_back(list);
    return GetLastLayerIndex();
}

CSkinDrawList& CSkinImage::GetLayer(int i)
{
    if (i < 0 || i >= static_cast<int>(layers_.size())) {
        // An index out of range yields a scratch list, emptied at each such call: writing to it is
        // harmless but changes no layer.
        detached_ = CSkinDrawList();
        return detached_;
    }
    return layers_[static_cast<std::size_t>(i)];
}

int CSkinImage::GetLastLayerIndex() const
{
    // -1 while there are no layers, which GetLayer answers with the scratch list.
    return static_cast<int>(layers_.size()) - 1;
}

void CSkinImage::SetPosition(int x, int y)
{
    // Every layer gets the same origin, so offsets between layers are lost: layers at (0, 0) and
    // (5, 5) both end at (x, y).
    for (CSkinDrawList& layer : layers_)
        layer.MoveTo(x, y);
}

void CSkinImage::InvalidateAll()
{
    // -1 makes the cached pixels stale but leaves the primitives' rectangles intact.
    for (CSkinDrawList& layer : layers_)
        layer.Invalidate(-1);
}

}  // namespace tessel
