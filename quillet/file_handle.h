// An owned C stdio file, closed when dropped.
#pragma once

#include <cstdio>
#include <memory>

namespace quillet {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace quillet
