// Skin drawing lists: retained vector descriptions of control pictures (one layer each) and the
// layered pictures made of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QPainterPath>

#include "tessel/ui/skin_color.h"

class QPainter;

namespace tessel {

class CSkinMemDC;

enum SkinShape : int {
    SkinShapeNone = 0,
    SkinShapeRectangle = 1,
    SkinShapeRounded = 2,
    SkinShapeEllipse = 3,
    SkinShapeRoundedCorners = 4,
};

enum SkinPrimitiveKind : int {
    SkinSolidFill = 0,
    SkinRadialGradient = 1,
    SkinLinearGradient = 2,
    SkinThreeColorGradient = 3,
    SkinBandGradient = 4,
    SkinImagePrimitive = 5,
    SkinTextPrimitive = 6,
    SkinHaloText = 7,
    SkinShadow = 8,
    SkinSmoothingMode = 9,
    SkinAntiAlias = 10,
    SkinColorEffect = 11,
    SkinTopStrip = 12,
    SkinLeftStrip = 13,
    SkinRightStrip = 14,
    SkinBottomStrip = 15,
    SkinTopBevel = 16,
    SkinLeftBevel = 17,
    SkinRightBevel = 18,
    SkinBottomBevel = 19,
    SkinRegion = 20,
    SkinCombineRegions = 21,
    SkinCombineRegionsCopy = 22,
    SkinSetClip = 23,
    SkinClipToBounds = 24,
};

// Smoothing modes of the kind-9 primitive.
constexpr int SkinSmoothingNone = 3;
constexpr int SkinSmoothingAntiAlias = 4;

// Gradient directions of kinds 2 and 3.
enum SkinGradientDirection : int {
    SkinGradientHorizontal = 0,
    SkinGradientVertical = 1,
    SkinGradientForwardDiagonal = 2,
    SkinGradientBackwardDiagonal = 3,
};

// Region combine modes of kinds 21 and 22.
enum SkinCombineMode : int {
    SkinCombineIntersect = 1,
    SkinCombineUnion = 2,
    SkinCombineXor = 3,
    SkinCombineExclude = 4,
    SkinCombineComplement = 5,
};

// Effects of image records and of the kind-11 primitive.
constexpr int SkinEffectNone = 0;
constexpr int SkinEffectBrighten = 1;
constexpr int SkinEffectGrey = 2;

// Font style bits of text records.
constexpr int SkinFontBold = 1;
constexpr int SkinFontItalic = 2;
constexpr int SkinFontUnderline = 4;
constexpr int SkinFontStrikeout = 8;

// Text alignment, both axes.
constexpr int SkinAlignNear = 0;
constexpr int SkinAlignCenter = 1;
constexpr int SkinAlignFar = 2;

// Holds a render-time cache: a copy of its owner starts without it.
template <typename T>
class SkinRenderCache {
public:
    SkinRenderCache() = default;
    SkinRenderCache(const SkinRenderCache&) {}
    SkinRenderCache& operator=(const SkinRenderCache&)
    {
        value.reset();
        return *this;
    }
    SkinRenderCache(SkinRenderCache&&) noexcept = default;
    SkinRenderCache& operator=(SkinRenderCache&&) noexcept = default;

    std::optional<T> value;
};

class CSkinFrame {
public:
    virtual ~CSkinFrame() = default;

    ARGB color1 = 0;
    ARGB color2 = 0;
    int width = 0;
    int corner = 0;
    int shape = SkinShapeNone;
};

struct SkinPrimitive {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    ARGB color1 = 0;
    ARGB color2 = 0;
    ARGB color3 = 0;
    int kind = SkinSolidFill;
    int shape = SkinShapeNone;
    int param = 0;
    float position1 = 0;
    float position2 = 0;
    float position3 = 0;
    int reference1 = 0;
    int reference2 = 0;
    // Made by region primitives while rendering.
    SkinRenderCache<QPainterPath> region;
};

constexpr int SkinFontNameLength = 31;

struct SkinTextRecord {
    std::u16string fontName;  // at most SkinFontNameLength characters
    float leftMargin = 0;
    float topMargin = 0;
    int alignment = SkinAlignNear;
    int fontSize = 0;
    int fontStyle = 0;
    std::u16string text;
};

constexpr int SkinFitNeverScale = 1;

struct SkinImageRecord {
    int fitMode = 0;
    int effect = SkinEffectNone;
    int destinationX = 0;
    int destinationY = 0;
    int sourceX = 0;
    int sourceY = 0;
    int resourceId = 0;
    std::string resourceType;
    // Loaded while rendering; a null image when the resource could not be loaded.
    SkinRenderCache<QImage> picture;
};

// One layer of a skin picture.
class CSkinDrawList {
public:
    CSkinDrawList();
    CSkinDrawList(const CSkinDrawList& other);
    CSkinDrawList& operator=(const CSkinDrawList& other);
    CSkinDrawList(CSkinDrawList&&) noexcept = default;
    CSkinDrawList& operator=(CSkinDrawList&&) noexcept = default;
    virtual ~CSkinDrawList() = default;

    void InitBounds(int x, int y, int width, int height);
    void InitFilled(int x, int y, int width, int height, ARGB color);

    // Panel presets: a ring of width s around the rectangle, bevelled. The dark panel fills the
    // background first; the tinted panel bevels in shades of the tint; the separated panel adds an
    // engraved line above the header rectangle's top.
    static CSkinDrawList DarkRingPanel(const QRect& rect, ARGB background, ARGB ring, int s);
    static CSkinDrawList TintedRingPanel(const QRect& rect, ARGB ring, ARGB tint, int s);
    static CSkinDrawList SeparatedPanel(const QRect& rect, const QRect& header, ARGB fill, ARGB tint, int s);

    void SetBounds(int x, int y, int width, int height);
    void SetShape(int shape, int corner);
    void SetOuterFrame(int width, ARGB color1, ARGB color2);
    void SetOuterFrame(int width, ARGB color);
    void SetMiddleFrame(int width, ARGB color1, ARGB color2);
    void SetMiddleFrame(int width, ARGB color);
    void SetInnerFrame(int width, ARGB color1, ARGB color2);
    void SetInnerFrame(int width, ARGB color);
    void MoveTo(int x, int y);
    // Changes the size of the bounds only; the frames keep their shapes.
    void ResizeBounds(int width, int height);
    void Invalidate(int first);
    void Assign(const CSkinDrawList& source);
    void Append(const CSkinDrawList& source);
    static CSkinDrawList Concatenate(const CSkinDrawList& a, const CSkinDrawList& b);

    int AddFill(int x, int y, int width, int height, ARGB color);
    int AddFillColor(ARGB color);
    int AddRadialGradient(int x, int y, int width, int height, ARGB centre, ARGB surround);
    int AddRadialGradient(ARGB centre, ARGB surround);
    int AddLinearGradient(int x, int y, int width, int height, int direction, ARGB color1, ARGB color2, float blend);
    int AddLinearGradient(int direction, ARGB color1, ARGB color2, float blend);
    int AddThreeColorGradient(int x, int y, int width, int height, int direction, ARGB color1, ARGB color2,
                              ARGB color3, float middle);
    int AddThreeColorGradient(int direction, ARGB color1, ARGB color2, ARGB color3, float middle);
    int AddBandGradient(int x, int y, int width, int height, int band, ARGB color1, ARGB color2, ARGB color3);
    int AddBandGradient(int band, ARGB color1, ARGB color2, ARGB color3);
    int AddImage(int destinationX, int destinationY, int resourceId, std::string_view resourceType, int fitMode,
                 int effect);
    int AddImage(int destinationX, int destinationY, int sourceX, int sourceY, int resourceId,
                 std::string_view resourceType, int fitMode, int effect);
    int AddText(std::string_view text, int leftMargin, int topMargin, ARGB color, int size, int style,
                std::u16string_view fontName);
    int AddText(std::string_view text, int alignment, int leftMargin, int topMargin, ARGB color, int size, int style,
                std::u16string_view fontName);
    int AddText(int x, int y, int width, int height, std::string_view text, int alignment, int leftMargin,
                int topMargin, ARGB color, int size, int style, std::u16string_view fontName);
    int AddHaloText(int x, int y, int width, int height, std::string_view text, int leftMargin, int topMargin,
                    float styleValue, int size, int style, std::u16string_view fontName, ARGB color1, ARGB color2,
                    float haloRadius, ARGB color3, float spare);
    int AddHaloText(std::string_view text, int leftMargin, int topMargin, float styleValue, int size, int style,
                    std::u16string_view fontName, ARGB color1, ARGB color2, float haloRadius, ARGB color3,
                    float spare);
    int AddShadow(int regionIndex, ARGB color, int blurRadius);
    int AddSmoothingMode(int mode);
    int AddAntiAlias();
    int AddColorEffect(int effect);
    int AddOutline(int x, int y, int width, int height, int kind, int size, ARGB color1, ARGB color2);
    int AddOutline(int kind, int size, ARGB color1, ARGB color2);
    int AddPrimitive(int x, int y, int width, int height, int kind, int param, ARGB color1, ARGB color2, ARGB color3,
                     float position1, float position2, float position3);
    int AddPrimitiveInBounds(int kind, int param, ARGB color1, ARGB color2, ARGB color3, float position1,
                             float position2, float position3);
    int AddRegion(int x, int y, int width, int height, int shape);
    int AddCombineRegions(int target, int operand, int mode);
    int AddCombineRegionsCopy(int source, int operand, int mode);
    int AddSetClip(int regionIndex);
    int AddClipToBounds();

    // Renders the layer into the memory DC of a CSkinImage::Draw through its painter and keeps a copy
    // of the result; only Draw calls it.
    void Render(CSkinMemDC& target, QPainter& graphics);

    SkinRect bounds() const { return bounds_; }
    const CSkinFrame& outerFrame() const { return frames_[0]; }
    const CSkinFrame& middleFrame() const { return frames_[1]; }
    const CSkinFrame& innerFrame() const { return frames_[2]; }
    bool isCached() const { return cached_; }
    const std::vector<SkinPrimitive>& primitives() const { return primitives_; }
    std::vector<SkinPrimitive>& primitives() { return primitives_; }
    const std::vector<SkinTextRecord>& textRecords() const { return textRecords_; }
    const std::vector<SkinImageRecord>& imageRecords() const { return imageRecords_; }
    // The pixels of the last rendering, bounds-sized; null before the first.
    const QImage& cachedPixels() const;

private:
    friend class SkinLayerRenderer;

    SkinPrimitive& append(int kind);
    // Appends a primitive of the kind with only its references and parameter set.
    int appendWith(int kind, int reference1, int reference2, int param);
    int lastIndex() const { return static_cast<int>(primitives_.size()) - 1; }
    int addTextRecord(std::string_view text, int alignment, int leftMargin, int topMargin, int size, int style,
                      std::u16string_view fontName);

    SkinRect bounds_;
    CSkinFrame frames_[3];
    bool cached_ = false;
    std::vector<SkinPrimitive> primitives_;
    std::vector<SkinTextRecord> textRecords_;
    std::vector<SkinImageRecord> imageRecords_;
    SkinRenderCache<QImage> cache_;
};

// A skin picture: layers drawn in order.
class CSkinImage {
public:
    CSkinImage();
    virtual ~CSkinImage() = default;
    CSkinImage(const CSkinImage&) = default;
    CSkinImage& operator=(const CSkinImage&) = default;

    int AddLayer(const CSkinDrawList& list);
    // Layer i. An index outside the layers gives a detached empty layer, so changes to it reach none.
    CSkinDrawList& GetLayer(int i);
    int GetLastLayerIndex() const;
    void SetPosition(int x, int y);
    void InvalidateAll();
    // Draws every layer into the rectangle of the target through one off-screen buffer. The target
    // is read first, so see-through parts of the picture show what it already holds.
    void Draw(QImage& dc, int left, int top, int right, int bottom);
    // Draws onto a printer's page (a painter open on a printer) straight, in the painter's own
    // coordinates; layers drawn this way are not cached.
    void Draw(QPainter& printer, int left, int top, int right, int bottom);

    const std::vector<CSkinDrawList>& layers() const { return layers_; }

private:
    void drawLayers(CSkinMemDC& memDC, QPainter& graphics);

    std::vector<CSkinDrawList> layers_;
    CSkinDrawList detached_;
};

}  // namespace tessel
