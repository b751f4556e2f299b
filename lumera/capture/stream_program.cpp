// The stream player program image, linked in from the program file, and the package failure text.
#include "lumera/capture/stream_program.h"

#include "platform/core/file_replace.h"

extern "C" {
extern const std::uint8_t _binary_stream_program_start[];
extern const std::uint8_t _binary_stream_program_end[];
}

namespace lumera {

std::span<const std::uint8_t> StreamProgramImage()
{
    return { _binary_stream_program_start, _binary_stream_program_end };
}

std::string PackageFailedText(const stream::SfxPackage& package, const std::string& packageName)
{
    // Whatever step failed, the package is what was not saved; the stream file stays as it was.
    if (package.error() == 0)
        return "Unknown Error";
    return "Unknown Error\n" + platform::saveFailedText(packageName, package.error());
}

} // namespace lumera
