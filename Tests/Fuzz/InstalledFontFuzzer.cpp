// libFuzzer target over an installed font file: the input is the whole file, written into a font
// folder of the target's own. The installed fonts are scanned as the first lookup by name does
// (FreeType opens every face of every file for its names and flags), then a dynamic font naming
// each family the scan found renders and packs glyphs from those faces, as text drawn in an
// installed font would. The seeds are the machine's installed fonts themselves (tools/orvex.sh).

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/OSFont.h"
#include "Tests/Fuzz/FuzzFontWalk.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using FuzzFontWalk::NewFont;
using FuzzFontWalk::WalkFont;
using TextRenderingPrivate::Font;

// Families rendered from per input: the scan finds one per face, and each costs FreeType time.
const size_t kMaxRenderedFamilies = 4;

std::string s_FontFile;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/orvex-installed-font-fuzzer-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        abort();
    s_FontFile = std::string(folder) + "/fuzzed.ttf";
    // The only installed font is the input's file.
    setenv("ORVEX_FONT_DIRS", folder, 1);
    StartFuzzObjectModel(InstallFontClass);
    Font::InitializeClass();
    gGraphicsCaps.maxTextureSize = 4096;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = fopen(s_FontFile.c_str(), "wb");
    if (file == nullptr || (size != 0 && fwrite(data, 1, size, file) != size) || fclose(file) != 0)
        abort();
    // The scan runs once per process in the player; here once per input, over the new file.
    ORVEX_DELETE(gOSFontMap, kMemFont);
    gOSFontMap = nullptr;
    ReadFontFiles();
    std::vector<std::string> families;
    for (const auto& entry : *gOSFontMap)
        if (families.size() < kMaxRenderedFamilies &&
            (families.empty() || families.back() != entry.first.family))
            families.push_back(entry.first.family);
    for (const std::string& family : families)
    {
        Font* font = NewFont();
        font->Reset();
        font->SetConvertCase(Font::kConvertCaseDynamic);
        font->SetFontSize(16);
        font->GetFontNames() = {family, family + " Bold"};
        WalkFont(*font);
        UnloadObject(font);
    }
    return 0;
}
