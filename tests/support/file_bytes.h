// The bytes of files a test checks, and the fields inside them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace zt::test {

// The whole file; empty when it cannot be read.
inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The whole file as a string; empty when it cannot be read.
inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Writes `bytes` as the whole file, as another program would.
inline void writeText(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// ASCII text as another editor saves it in UTF-16: a byte-order mark and a NUL beside every character
// (after it, or before it in the big-endian form).
inline std::string asUtf16(std::string_view ascii, bool bigEndian = false)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii)
        bytes += bigEndian ? std::string{ '\0', c } : std::string{ c, '\0' };
    return bytes;
}

inline std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t{ p[0] } << 24) | (std::uint32_t{ p[1] } << 16) | (std::uint32_t{ p[2] } << 8) | p[3];
}

inline std::uint32_t le32(const std::uint8_t* p)
{
    return p[0] | (std::uint32_t{ p[1] } << 8) | (std::uint32_t{ p[2] } << 16) | (std::uint32_t{ p[3] } << 24);
}

}  // namespace zt::test
