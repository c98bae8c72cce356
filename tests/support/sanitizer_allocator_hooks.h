#pragma once

// The allocator interface AddressSanitizer and ThreadSanitizer export (from their own
// sanitizer/allocator_interface.h, which GCC does not install). Under a sanitizer the
// sanitizer owns malloc and operator new, so a test cannot replace them; it watches them
// through these hooks instead. The hooks run on the allocating thread, for malloc, calloc,
// realloc and every operator new alike, and must not allocate.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VESK_SANITIZER_ALLOCATOR 1

extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
// The size the program asked for when the block was made (valid until its free hook returns).
size_t __sanitizer_get_allocated_size(const volatile void* block);
}
#endif
