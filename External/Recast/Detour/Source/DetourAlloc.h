#pragma once

// Every allocation of the navigation core goes through five hooks that the owner of the core
// installs once (the navigation manager points them at its memory labels). Until then the C
// library's malloc and free stand in, so a core used on its own never calls a null hook.
typedef void* dtAllocFunc(int size);
typedef void dtFreeFunc(void* ptr);
typedef void* dtReallocFunc(void* ptr, int size);

void dtAllocSetCustom(dtAllocFunc* allocFunc, dtFreeFunc* freeFunc, dtAllocFunc* allocTempFunc,
                      dtFreeFunc* freeTempFunc, dtReallocFunc* reallocFunc);

// Long-lived memory: meshes, link arrays, pools, query objects. Negative sizes are refused.
void* dtAlloc(int size);
void* dtRealloc(void* ptr, int size);
void dtFree(void* ptr);
// Scratch memory of the tile builder.
void* dtAllocTemp(int size);
void dtFreeTemp(void* ptr);
