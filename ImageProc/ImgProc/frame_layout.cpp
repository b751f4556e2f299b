// Frame buffer layouts shared by the image routines.
#include "ImageProc/ImgProc/frame_layout.h"

namespace imgproc {

std::size_t filledImageBytes(int w, int h)
{
    if (w <= 0 || h <= 0)
        return 0;
    return static_cast<std::size_t>(filledStride(w)) * static_cast<std::size_t>(h);
}

std::size_t packedImageBytes(int w, int h)
{
    if (w <= 0 || h <= 0)
        return 0;
    return static_cast<std::size_t>(packedStride(w)) * static_cast<std::size_t>(h);
}

} // namespace imgproc
