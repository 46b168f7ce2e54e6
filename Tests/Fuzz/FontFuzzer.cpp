// libFuzzer target over a Font read from outside data: the first byte picks the streamed reader
// (native or byte-swapped) or the type-tree reader over the font's own tree (native or swapped);
// the rest is the record. The font is then woken as loading does (a dynamic font opens its stored
// bytes with FreeType) and its glyphs are looked up, rendered and packed as text would. With
// ORVEX_FONT_FUZZER_SEEDS set to a folder, the initialiser writes the seeds there through the
// engine's own writers and exits.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/FuzzFontWalk.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzObjectReading.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using FuzzFontWalk::NewFont;
using FuzzFontWalk::WalkFont;
using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::Font;

TypeTree* s_FontTree = nullptr;

template <bool kSwap> dynamic_array<UInt8> WriteFont(Font& font)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> writer;
    writer.Init(0, BuildTargetSelection::NoTarget()).InitWrite(sink);
    font.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// A static font with glyphs and kerning; a dynamic font with names and the head of a font file
// (whose tables FreeType then finds cut off): each in both byte orders and for both readers.
void WriteSeeds(const std::string& folder)
{
    Font* font = NewFont();
    font->Reset();
    font->SetName("Seed");
    font->SetFontSize(12);
    font->SetAsciiStartOffset(32);
    font->SetConvertCase(Font::kConvertCaseLower);
    for (unsigned i = 0; i < 4; ++i)
    {
        CharacterInfo info;
        info.index = i * 100;
        info.uv = Rectf(0.25f * i, 0.5f, 0.25f, -0.25f);
        info.vert = Rectf(0, 0, 7, -9);
        info.width = 8;
        info.flipped = i == 2;
        font->GetCharacterRects().push_back(info);
    }
    font->GetKerningValues().insert(std::make_pair(std::make_pair((UInt16)'V', (UInt16)'A'), -1.5f));

    Font* dynamic = NewFont();
    dynamic->Reset();
    dynamic->SetName("Dynamic Seed");
    dynamic->SetConvertCase(Font::kConvertCaseDynamic);
    dynamic->SetFontSize(16);
    dynamic->SetCharacterPadding(1);
    dynamic->GetFontNames() = {"DejaVu Sans", "Arial Bold"};
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::vector<UInt8> head((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    head.resize(std::min(head.size(), (size_t)2048));
    dynamic->GetFontData() = head;

    struct Seed
    {
        Font* font;
        const char* name;
    };
    for (const Seed& seed : {Seed{font, "static"}, Seed{dynamic, "dynamic"}})
    {
        const std::string name = seed.name;
        const dynamic_array<UInt8> plain = WriteFont<false>(*seed.font);
        const dynamic_array<UInt8> swapped = WriteFont<true>(*seed.font);
        WriteFuzzSeed(folder, (name + "-streamed").c_str(), kStreamedNative, plain);
        WriteFuzzSeed(folder, (name + "-tree").c_str(), kTreeNative, plain);
        WriteFuzzSeed(folder, (name + "-streamed-swapped").c_str(), kStreamedSwapped, swapped);
        WriteFuzzSeed(folder, (name + "-tree-swapped").c_str(), kTreeSwapped, swapped);
    }
    UnloadObject(font);
    UnloadObject(dynamic);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The installed fonts are the DejaVu ones only: scanned once, then rendered from by name.
    setenv("ORVEX_FONT_DIRS", "/usr/share/fonts/truetype/dejavu", 1);
    StartFuzzObjectModel(InstallFontClass);
    Font::InitializeClass();
    gGraphicsCaps.maxTextureSize = 4096;
    Font* font = NewFont();
    s_FontTree = new TypeTree();
    GenerateTypeTree(*font, *s_FontTree);
    UnloadObject(font);
    WriteFuzzSeedsWhenAsked("ORVEX_FONT_FUZZER_SEEDS", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Font* font = NewFont();
    FuzzReadObject(*font, *s_FontTree, data, size);
    WalkFont(*font);
    UnloadObject(font);
    return 0;
}
