// The stream player program image, linked in from the program file.
#include "lumera/capture/stream_program.h"

extern "C" {
extern const std::uint8_t _binary_stream_program_start[];
extern const std::uint8_t _binary_stream_program_end[];
}

namespace lumera {

std::span<const std::uint8_t> StreamProgramImage()
{
    return { _binary_stream_program_start, _binary_stream_program_end };
}

} // namespace lumera
