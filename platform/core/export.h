// Visibility markers: libraries are built with hidden visibility.
#pragma once

// An export of a deliverable: an undecorated C function.
#define ZT_EXPORT extern "C" __attribute__((visibility("default")))
// The C++ API of our own shared layers (platform).
#define PLATFORM_API __attribute__((visibility("default")))
