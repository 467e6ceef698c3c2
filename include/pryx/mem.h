// Heap memory. Every allocating function of the runtime takes an allocation
// tag naming the calling source unit ("Runtime/common/string/utf-8"); the heap
// records nothing about it today, it is there so that a debugging heap can.
#pragma once

#include <pryx/types.h>

// Allocates cb bytes (uninitialised). Returns null when the heap is exhausted.
void *RTMemAllocTag(size_t cb, const char *pszTag);
// Allocates cb zeroed bytes. Returns null when the heap is exhausted.
void *RTMemAllocZTag(size_t cb, const char *pszTag);
// Resizes pvOld (which may be null) to cbNew bytes; on failure returns null
// and leaves pvOld untouched and still owned by the caller.
void *RTMemReallocTag(void *pvOld, size_t cbNew, const char *pszTag);
// Frees memory from the functions above; null is ignored.
void RTMemFree(void *pv);
// Copies cb bytes into a new allocation. Returns null when the heap is exhausted.
void *RTMemDupTag(const void *pvSrc, size_t cb, const char *pszTag);
