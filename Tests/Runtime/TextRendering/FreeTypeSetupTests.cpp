/*
 * Checks that FreeType takes its memory through the engine's callbacks and gives it all back, and
 * that the font class creates and drops the library. CountingMemory wraps the callbacks and keeps
 * its tally in statics, which a test has to clear before it initialises a library.
 */
#include "Runtime/TextRendering/FreeTypeMemory.h"
#include "Runtime/TextRendering/OSFont.h"
#include "Tests/Runtime/TextRendering/FontTestFixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstring>
#include <set>

namespace
{
// The engine's callbacks with a count of what is outstanding and a check of each block's
// alignment.
struct CountingMemory
{
    // Holds the blocks handed out and not yet returned; whatever remains after the library is
    // closed is a leak.
    static inline std::set<void*> s_Live;
    static inline int s_Calls = 0;
    static inline bool s_Misaligned = false;

    static void Track(void* block)
    {
        // A null result is no block and would otherwise be counted as one never freed.
        if (block == nullptr)
            return;
        s_Live.insert(block);
        // The flag is sticky, so one misaligned block is still seen at the end, even after it was
        // freed.
        s_Misaligned |= ((uintptr_t)block % 16) != 0;
    }
    static void* Alloc(FT_Memory memory, long size)
    {
        ++s_Calls;
        void* block = FTAlloc(memory, size);
        Track(block);
        return block;
    }
    static void Free(FT_Memory memory, void* block)
    {
        ++s_Calls;
        s_Live.erase(block);
        FTFree(memory, block);
    }
    static void* Realloc(FT_Memory memory, long current, long size, void* block)
    {
        ++s_Calls;
        // The old address goes first because the block may move; if it stays in place, Track
        // simply enters it again.
        s_Live.erase(block);
        void* moved = FTRealloc(memory, current, size, block);
        Track(moved);
        return moved;
    }
};

TEST(FreeTypeSetupTests, EveryAllocationGoesThroughTheCopiedRecordAndIsGivenBack)
{
    CountingMemory::s_Live.clear();
    CountingMemory::s_Calls = 0;
    CountingMemory::s_Misaligned = false;
    FT_Library library = nullptr;
    {
        // The caller's record dies right after initialisation: only the copy may be used.
        FT_MemoryRec_ record = {nullptr, CountingMemory::Alloc, CountingMemory::Free,
                                CountingMemory::Realloc};
        ASSERT_EQ(0, Orvex_FT_Init_FreeType(&library, &record));
        // Wiping the callbacks makes any later use of this record call a null pointer, rather than
        // work by chance on a dead stack slot.
        memset(&record, 0, sizeof(record));
    }
    ASSERT_NE(nullptr, library);
    const int afterInit = CountingMemory::s_Calls;
    EXPECT_GT(afterInit, 0);
    FT_Face face = nullptr;
    ASSERT_EQ(0, FT_New_Face(library, (std::string(kDejaVuFolder) + "/DejaVuSans.ttf").c_str(), 0, &face));
    ASSERT_EQ(0, FT_Set_Pixel_Sizes(face, 0, 16));
    // Loading and rendering a glyph makes FreeType allocate well after the record was wiped.
    ASSERT_EQ(0, FT_Load_Char(face, 'g', FT_LOAD_RENDER));
    EXPECT_GT(CountingMemory::s_Calls, afterInit);
    FT_Done_Face(face);
    EXPECT_EQ(0, Orvex_FT_Done_FreeType(library));
    // This has to follow the closing of the library, whose own blocks are live until then.
    EXPECT_TRUE(CountingMemory::s_Live.empty()) << CountingMemory::s_Live.size() << " blocks left";
    EXPECT_FALSE(CountingMemory::s_Misaligned);
    EXPECT_EQ(0, Orvex_FT_Done_FreeType(nullptr));
}

TEST(FreeTypeSetupTests, TheCallbacksAllocateAlignedBlocksUnderTheFontLabel)
{
    void* block = FTAlloc(nullptr, 24);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, (uintptr_t)block % 16);
    memset(block, 7, 24);
    block = FTRealloc(nullptr, 24, 4000, block);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, (uintptr_t)block % 16);
    // Byte 23 is the last of the original 24, so growing the block must have kept its whole old
    // content.
    EXPECT_EQ(7, static_cast<UInt8*>(block)[23]);
    FTFree(nullptr, block);
    EXPECT_EQ(nullptr, FTAlloc(nullptr, 0));
}

class FontClassSetUpTest : public FontTest
{
};

TEST_F(FontClassSetUpTest, TheFontClassMakesTheLibraryAndItsCleanUpDropsTheInstalledFonts)
{
    EXPECT_NE(nullptr, g_ftLib);
    std::vector<std::string> names;
    // Listing the installed fonts comes first so that there is a font map for the clean-up to
    // drop.
    Font::GetOSFontNames(names);
    EXPECT_NE(nullptr, gOSFontMap);
    Font::CleanupClass();
    EXPECT_EQ(nullptr, g_ftLib);
    EXPECT_EQ(nullptr, gOSFontMap);
    // Initialising again shows that clean-up can be undone, and gives the fixture's TearDown the
    // library that SetUp had made.
    Font::InitializeClass();
    EXPECT_NE(nullptr, g_ftLib);
}
} // namespace
