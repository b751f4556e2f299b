// The result codes, identifiers and media-type records the virtual camera's interfaces speak, in
// the layout and values their callers know.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vispera {

using HRESULT = std::int32_t;
// Codes with the top bit set are failures and negative as a signed 32-bit value; the others are
// successes. S_FALSE is therefore a success too, and code that needs the full result compares with
// S_OK.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT VFW_S_NO_MORE_ITEMS = 0x00040103;
// The literal does not fit a signed 32-bit integer, so the explicit cast wraps it to the negative
// value with the same bits.
inline constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
inline constexpr HRESULT E_POINTER = HRESULT(0x80004003);
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFF);
// The 0x8007 prefix carries a Win32 error code in the low 16 bits: 0x000E is error 14, out of
// memory.
inline constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111);
inline constexpr HRESULT E_PROP_ID_UNSUPPORTED = HRESULT(0x80070490);
inline constexpr HRESULT E_PROP_SET_UNSUPPORTED = HRESULT(0x80070492);

// The fields fill 16 bytes without padding (4 + 2 + 2 + 8), and a default Guid is all zeros.
// Equality compares the fields by value.
struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};
    friend bool operator==(const Guid&, const Guid&) = default;
};
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
std::string guidText(const Guid& g);

// The standard FOURCC subtype form {xxxxxxxx-0000-0010-8000-00AA00389B71}.
constexpr Guid fourccSubtype(const char (&code)[5])
{
    // The first character lands in the lowest byte: "vids" gives 0x73646976. The step through
    // uint8_t keeps a character above 127 from spreading its sign bit into the higher bytes.
    const std::uint32_t v = std::uint32_t(std::uint8_t(code[0])) | std::uint32_t(std::uint8_t(code[1])) << 8
        | std::uint32_t(std::uint8_t(code[2])) << 16 | std::uint32_t(std::uint8_t(code[3])) << 24;
    return {v, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// Registration turns the class ids into key names, so a changed digit here would no longer find
// entries that were already written.
inline constexpr Guid CLSID_ZTTLVCamFilter{0xD6C94F94, 0xB0BA, 0x4FD3, {0xA2, 0x0A, 0xFC, 0xC7, 0xA1, 0x40, 0x26, 0x89}};
inline constexpr Guid CLSID_ZTDBProp{0x968B1358, 0x594F, 0x4EB8, {0xA7, 0x84, 0xB1, 0xF7, 0x78, 0x11, 0x71, 0x45}};
inline constexpr Guid IID_IVCamReg{0xB2AA0253, 0x03CC, 0x4141, {0x9D, 0x04, 0xC5, 0xC5, 0xC2, 0x0F, 0x73, 0xC9}};
inline constexpr Guid CLSID_VideoInputDeviceCategory{0x860BB310, 0x5D01, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
inline constexpr Guid IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid IID_IAMStreamConfig{0xC6E13340, 0x30AC, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};
inline constexpr Guid IID_IKsPropertySet{0x31EFAC30, 0x515C, 0x11D0, {0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93}};
inline constexpr Guid IID_ISpecifyPropertyPages{0xB196B28B, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr Guid AMPROPSETID_Pin{0x9B00F101, 0x1567, 0x11D1, {0xB3, 0xF1, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5}};
inline constexpr Guid PIN_CATEGORY_CAPTURE{0xFB6C4281, 0x0353, 0x11D1, {0x90, 0x5F, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};
inline constexpr Guid MEDIATYPE_Video = fourccSubtype("vids");
// This id does not follow the FOURCC pattern, so it is spelled out instead of built by
// fourccSubtype.
inline constexpr Guid MEDIASUBTYPE_RGB24{0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// Used as a formattype, it says that the format block is a VideoInfoHeader.
inline constexpr Guid FORMAT_VideoInfo{0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
// The camera's raw video subtype.
inline constexpr Guid MEDIASUBTYPE_QUSO = fourccSubtype("QUSO");

struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct BitmapInfoHeader {
    // The header's own size: three 4-byte fields, two 2-byte fields and six more 4-byte fields
    // make 40.
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    // The sign gives the row order: positive is bottom-up, negative is top-down. Code that needs
    // the number of rows must take the absolute value.
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;  // 0: uncompressed
    // For uncompressed RGB, rows are padded to a multiple of 4 bytes, so this can exceed width *
    // height * 3.
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
    friend bool operator==(const BitmapInfoHeader&, const BitmapInfoHeader&) = default;
};

struct VideoInfoHeader {
    Rect rcSource;
    Rect rcTarget;
    std::uint32_t dwBitRate = 0;
    std::uint32_t dwBitErrorRate = 0;
    // At 30 frames per second the value is about 333333.
    std::int64_t AvgTimePerFrame = 0;  // 100-ns units
    BitmapInfoHeader bmiHeader;
    friend bool operator==(const VideoInfoHeader&, const VideoInfoHeader&) = default;
};

// A media type with its VideoInfo format block held by value.
struct MediaType {
    // The defaulted comparison covers each field including the format block, so two types that
    // differ only in bit rate are unequal.
    Guid majortype;
    Guid subtype;
    bool bFixedSizeSamples = false;
    bool bTemporalCompression = false;
    std::uint32_t lSampleSize = 0;
    Guid formattype;
    // Held as a member, so copying a media type copies the block and nothing has to be freed
    // separately.
    VideoInfoHeader format;
    friend bool operator==(const MediaType&, const MediaType&) = default;
};

struct Size {
    std::int32_t cx = 0, cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The capability record of IAMStreamConfig (128 bytes in its callers' layout).
struct VideoStreamConfigCaps {
    Guid guid;
    std::uint32_t VideoStandard = 0;
    Size InputSize, MinCroppingSize, MaxCroppingSize;
    std::int32_t CropGranularityX = 0, CropGranularityY = 0, CropAlignX = 0, CropAlignY = 0;
    Size MinOutputSize, MaxOutputSize;
    std::int32_t OutputGranularityX = 0, OutputGranularityY = 0;
    std::int32_t StretchTapsX = 0, StretchTapsY = 0, ShrinkTapsX = 0, ShrinkTapsY = 0;
    // The shortest interval stands for the highest frame rate, in 100-ns units as in
    // AvgTimePerFrame.
    std::int64_t MinFrameInterval = 0, MaxFrameInterval = 0;
    std::int32_t MinBitsPerSecond = 0, MaxBitsPerSecond = 0;
};
// The fields before the intervals take 100 bytes, 4 bytes of padding bring the 64-bit intervals to
// offset 104, and the two bit rates after them end at 128. Adding, removing or reordering a field
// can break the layout callers rely on.
static_assert(sizeof(VideoStreamConfigCaps) == 128);

}  // namespace vispera
