// libFuzzer target over rich text from outside: the first byte picks the layout's options (wrap
// width, alignment, pixel snapping, scale, tab size); every further byte is one code unit of the
// text (a byte 0xFF takes the next two as one little-endian unit, so that any UTF-16 unit occurs).
// The text is parsed into format changes, then laid out in a static font of fixed metrics with a
// kerning pair, which checks every vertex write against the array's end.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextFormatting.h"
#include "Runtime/TextRendering/TextGenerator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/FuzzObjectModel.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::Font;

Font* s_Font = nullptr;

bool SilenceFuzzLogs(LogType, const char*, va_list)
{
    return false;
}

Font* NewFixedFont()
{
    Font* font = static_cast<Font*>(
        Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    font->Reset();
    font->SetFontSize(16);
    font->SetLineSpacing(20.0f);
    font->SetAscent(16.0f);
    for (unsigned code = 32; code < 300; ++code)
    {
        CharacterInfo info;
        info.index = code;
        info.vert = Rectf(0.0f, 0.0f, 10.0f, -16.0f);
        info.uv = Rectf(0.0f, 0.0f, 0.01f, 1.0f);
        info.width = code == 32 ? 8.0f : (float)(code % 13);
        font->GetCharacterRects().push_back(info);
    }
    font->GetKerningValues().push_unsorted(std::pair<UInt16, UInt16>('A', 'V'), -1.0f);
    font->CacheRects();
    return font;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjectModel(InstallFontClass);
    s_Font = NewFixedFont();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const UInt8 options = data[0];
    std::vector<UInt16> units;
    for (size_t i = 1; i < size; ++i)
    {
        UInt16 unit = data[i];
        if (data[i] == 0xFF && i + 2 < size)
        {
            unit = (UInt16)(data[i + 1] | (data[i + 2] << 8));
            i += 2;
        }
        units.push_back(unit);
    }
    UInt16* buffer = AllocateUTF16Memory((int)(units.size() * sizeof(UInt16) + sizeof(UInt16)));
    for (size_t i = 0; i < units.size(); ++i)
        buffer[i] = units[i];
    UTF16String text;
    text.TakeOverPreAllocatedUTF16Bytes(buffer, (int)units.size());

    std::vector<TextFormatChange> changes;
    GetFormatString(text, changes, 1.0f);

    const float wraps[] = {0.0f, 5.0f, 40.0f, 400.0f};
    const float heights[] = {FLT_MAX, 10.0f, 50.0f, 200.0f};
    dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
    TextRenderingPrivate::NativeTextGenerator generator(
        text, s_Font, ColorRGBA32(255, 255, 255, 255), (options & 16) ? 32 : 0,
        Vector2f(wraps[options & 3], heights[(options >> 6) & 3]), true, 0, 1.0f, (options >> 2) & 3,
        (options & 32) ? 0 : 4, (options & 1) != 0, (options & 128) ? 0.5f : 1.0f, true, (options & 2) != 0,
        &vertices);
    generator.Setup();
    generator.ProcessString();
    (void)generator.GetBounds();
    return 0;
}
