// AddressSanitizer is told which bytes of a buffer hold the file's bytes: a
// read past them, or before the buffer, is then reported, not hidden in
// stale bytes or a neighbouring object.  Without it these do nothing.
#ifndef TAVORIN_POISON_H
#define TAVORIN_POISON_H

#include <stddef.h>

#if defined(__SANITIZE_ADDRESS__)
#define TEXT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEXT_ASAN 1
#endif
#endif
#ifdef TEXT_ASAN
#include <sanitizer/asan_interface.h>
#define Poison(at, n) ASAN_POISON_MEMORY_REGION(at, (size_t)(n))
#define Unpoison(at, n) ASAN_UNPOISON_MEMORY_REGION(at, (size_t)(n))
#else
#define Poison(at, n) ((void)(at), (void)(n))
#define Unpoison(at, n) ((void)(at), (void)(n))
#endif

#endif
