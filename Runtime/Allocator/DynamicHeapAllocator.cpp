/*
 * Instantiates the heap template for LowLevelAllocator, with the bodies from the .inl.
 */
#include "Runtime/Allocator/DynamicHeapAllocator.h"

#include "Runtime/Allocator/DynamicHeapAllocator.inl"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"

template class DynamicHeapAllocator<LowLevelAllocator>;
