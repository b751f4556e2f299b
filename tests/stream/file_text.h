// Whole files as byte strings, for the package and file operation tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace stream {

inline std::string readText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

inline void writeText(const std::filesystem::path& p, const std::string& s)
{
    std::ofstream(p, std::ios::binary) << s;
}

}  // namespace stream
