// ZT_ADDRESS_SANITIZER is 1 in a build under AddressSanitizer, whose allocator replaces the C library's.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZT_ADDRESS_SANITIZER 1
#endif
#endif
