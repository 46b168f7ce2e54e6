/*
 * Serves FreeType's allocations from the engine heap and gives each library its own heap copy of
 * the memory record. Init copies the record, makes the library on it and enters the pair in a
 * static table; Done takes the pair out again, destroys the library and then frees the copy. The
 * table has no lock, so calls must not overlap.
 */
#include "Runtime/TextRendering/FreeTypeMemory.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

namespace
{
const int kFreeTypeAlignment = 16;

// FreeType keeps a library's memory record out of its public interface: the record copies of the
// libraries made here are remembered beside them, so that each is freed after its library.
struct LibraryMemory
{
    FT_Library library;
    FT_Memory memory;
};
// Bounds the libraries alive at once: with eight entered, the next Orvex_FT_Init_FreeType returns
// FT_Err_Out_Of_Memory.
const int kMaxLibraries = 8;
// Static storage starts zeroed, and a null library marks a free slot.
LibraryMemory s_LibraryMemory[kMaxLibraries];

bool RememberLibraryMemory(FT_Library library, FT_Memory memory)
{
    for (LibraryMemory& entry : s_LibraryMemory)
        if (entry.library == nullptr)
        {
            entry.library = library;
            entry.memory = memory;
            return true;
        }
    return false;
}

FT_Memory ForgetLibraryMemory(FT_Library library)
{
    for (LibraryMemory& entry : s_LibraryMemory)
        if (entry.library == library)
        {
            // Clearing library alone frees the slot; the old memory pointer stays until the slot
            // is used again.
            entry.library = nullptr;
            return entry.memory;
        }
    return nullptr;
}
} // namespace

void* FTAlloc(FT_MemoryRec_*, long size)
{
    if (size <= 0)
        return nullptr;
    return malloc_internal((size_t)size, kFreeTypeAlignment, kMemFont, 0, __FILE__, __LINE__);
}

void FTFree(FT_MemoryRec_*, void* block)
{
    free_alloc_internal(block, kMemFont);
}

void* FTRealloc(FT_MemoryRec_*, long, long newSize, void* block)
{
    // A negative size is passed on as 0, since the cast would turn it into a huge one.
    return realloc_internal(block, newSize > 0 ? (size_t)newSize : 0, kFreeTypeAlignment, kMemFont, 0,
                            __FILE__, __LINE__);
}

int Orvex_FT_Init_FreeType(FT_Library* library, const FT_MemoryRec_* memory)
{
    FT_MemoryRec_* copy = static_cast<FT_MemoryRec_*>(
        malloc_internal(sizeof(FT_MemoryRec_), kFreeTypeAlignment, kMemFont,
                        kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (copy == nullptr)
    {
        DebugStringToFile("FT_Init_FreeType: cannot allocate memory manager", 0, "", 0, kLogModeError);
        return FT_Err_Unimplemented_Feature;
    }
    *copy = *memory;
    FT_Library made = nullptr;
    const FT_Error error = FT_New_Library(copy, &made);
    if (error != 0)
    {
        free_alloc_internal(copy, kMemFont);
        return error;
    }
    if (!RememberLibraryMemory(made, copy))
    {
        // FT_Done_Library still frees through the record, so the copy must outlive it.
        FT_Done_Library(made);
        free_alloc_internal(copy, kMemFont);
        return FT_Err_Out_Of_Memory;
    }
    FT_Add_Default_Modules(made);
    *library = made;
    return 0;
}

int Orvex_FT_Done_FreeType(FT_Library library)
{
    if (library == nullptr)
        return 0;
    FT_Memory memory = ForgetLibraryMemory(library);
    FT_Done_Library(library);
    free_alloc_internal(memory, kMemFont);
    return 0;
}
