#pragma once

// VLT_ADDRESS_SANITIZER is defined where the code is built with AddressSanitizer (gcc or clang).
#if defined(__SANITIZE_ADDRESS__)
#define VLT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VLT_ADDRESS_SANITIZER 1
#endif
#endif
