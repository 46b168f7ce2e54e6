#pragma once

// FreeType's memory routed to the engine allocator under the "Font" label, and the library
// object made and destroyed with that memory record in place of FT_Init_FreeType and
// FT_Done_FreeType. Main thread only.

struct FT_MemoryRec_;
struct FT_LibraryRec_;
typedef struct FT_LibraryRec_* FT_Library;

void* FTAlloc(FT_MemoryRec_* memory, long size);
void FTFree(FT_MemoryRec_* memory, void* block);
void* FTRealloc(FT_MemoryRec_* memory, long currentSize, long newSize, void* block);

// Makes a library whose memory record is an engine-heap copy of memory (the caller's may live on
// its stack), with FreeType's default modules. 0 on success, else FreeType's error (7 when the
// copy cannot be allocated, said); library is untouched on failure.
int Orvex_FT_Init_FreeType(FT_Library* library, const FT_MemoryRec_* memory);
// Destroys the library, then its record copy; a null library does nothing. Always 0.
int Orvex_FT_Done_FreeType(FT_Library library);
