// ZEM_ADDRESS_SANITIZER is defined in a build with AddressSanitizer, which
// reserves far more address space than a run's limits allow and makes
// system calls of its own.
#ifndef ZEM_CLI_ADDRESS_SANITIZER_H
#define ZEM_CLI_ADDRESS_SANITIZER_H

#if defined(__SANITIZE_ADDRESS__)
#define ZEM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEM_ADDRESS_SANITIZER 1
#endif
#endif

#endif
