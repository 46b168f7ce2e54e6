// Dynamic fonts: the characters of a text cached in the glyph texture before layout, rebuilds of
// a full texture, and the font's life cycle around them.
#include "Runtime/TextRendering/Font.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextRendering/TextFormatting.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace TextRenderingPrivate
{
namespace
{
// Re-entry through ApplyToMeshes: the managed callback runs once, after the outermost call.
int s_RecursionDepth = 0; // main thread
const int kShaderClassID = 48;
} // namespace

// Makes sure the glyphs a text needs are in the texture, in one pass that follows the tag changes
// for size and style. When AddCharacterToTexture fails, the text is copied together with the other
// glyphs used this frame, the texture is reset, perhaps after growing, and the pass starts again
// on that copy. The result is false only when the texture could not be reset; a code the font
// lacks is passed over and does not count as failure.
bool Font::CacheFontForText(const UInt16* chars, int length, int size, unsigned style,
                            std::vector<TextFormatChange> changes)
{
    if (!IsDynamic())
        return true;
    if (ResolveFontObject<Texture>(m_Texture.GetInstanceID()) == nullptr)
    {
        if (!ResetCachedTexture())
            return false;
    }
    // text is what the loop reads: the caller's characters at first, the collected copy after a
    // rebuild. A non-null sizes doubles as the mark that a rebuild took place, and the code after
    // the loop depends on it.
    const UInt16* text = chars;
    UInt16* collected = nullptr;
    int* sizes = nullptr;
    unsigned* styles = nullptr;
    int maxSize = 0;
    bool changed = false;
    const auto freeTemporaries = [&]()
    {
        ORVEX_FREE(kMemFont, collected);
        ORVEX_FREE(kMemFont, sizes);
        ORVEX_FREE(kMemFont, styles);
        collected = nullptr;
        sizes = nullptr;
        styles = nullptr;
    };

    // Glyphs are stamped with this frame number when found, and CollectAllUsedCharacters keeps the
    // ones that carry it.
    const int frame = GetGameTime().renderFrameCount;
    for (bool restart = true; restart;)
    {
        restart = false;
        TextFormat base;
        base.style = (int)style;
        base.size = size;
        FormatStack formats(base);
        size_t next = 0;
        for (int i = 0; i < length;)
        {
            // Several tags may follow each other, hence a loop. In "a<b>c" the bold change has
            // startIndex 1 and length 3, so reaching 1 pushes the format and moves i to 4, the
            // "c"; the tag's own characters are never cached.
            while (next < changes.size() && i >= changes[next].startIndex)
            {
                formats.PushFormat(changes[next]);
                i += std::max(changes[next].length, 0);
                ++next;
            }
            if (i >= length)
                break;
            int charSize = formats.Current().size;
            unsigned charStyle = (unsigned)formats.Current().style;
            // After a rebuild, entries marked -1 are the original text and still follow the tags.
            // The entries behind it carry the size and style they were cached with.
            if (sizes != nullptr && sizes[i] != -1)
            {
                charSize = sizes[i];
                charStyle = styles[i];
            }
            // Size 0 stands for the font's own size, both from a format and in a collected entry.
            if (charSize == 0)
                charSize = m_FontSize;
            maxSize = std::max(maxSize, charSize);
            if (next >= changes.size() && sizes == nullptr)
            {
                // The rest of the text has one size and style: the glyphs already present are
                // passed over (and stamped) in a loop of their own.
                i = SkipCharactersInTexture(text, i, length, charSize, charStyle, frame);
                if (i >= length)
                    break;
            }
            const unsigned code = text[i];
            if (!HasCharacterDynamic(code) || HasCharacterInTexture(code, charSize, charStyle, frame))
            {
                ++i;
                continue;
            }
            changed = true;
            if (AddCharacterToTexture(code, charSize, charStyle))
            {
                ++i;
                continue;
            }
            // Full: rebuild with what this frame needs, growing when that is still too much.
            bool grow = true;
            // First failure in this call: length now counts the collected characters, repeats
            // included. With 100 glyph rectangles, 80 characters are retried at the same texture
            // size and 81 make it grow. A second failure skips this block and grows regardless.
            if (sizes == nullptr)
            {
                collected = CollectAllUsedCharacters(chars, length, sizes, styles);
                text = collected;
                grow = (double)length > 0.8 * (double)m_CharacterRects.size();
            }
            if (grow)
                GrowTexture(maxSize);
            if (!ResetCachedTexture())
            {
                freeTemporaries();
                return false;
            }
            // The reset concerns glyphs placed earlier in this pass too, so the scan begins again
            // at character 0 with a new format stack.
            restart = true;
            break;
        }
    }

    // Without partial uploads, the whole image is sent once here, after the last glyph, and only
    // if a glyph was added.
    if (changed && gGraphicsCaps.disableSubTextureUpload)
        if (Texture2D* texture = ResolveFontObject<Texture2D>(m_Texture.GetInstanceID()))
            texture->UpdateImageData();

    if (sizes != nullptr)
    {
        // The copies are released before meshes are rebuilt, which can come back into this
        // function. text may still point into the freed copy, so nothing below may read it.
        freeTemporaries();
        ++s_RecursionDepth;
        ApplyToMeshes();
        --s_RecursionDepth;
        // A rebuild nested inside ApplyToMeshes sees a depth above 0 and leaves the callback to
        // the outermost call.
        if (s_RecursionDepth == 0)
            InvokeFontTextureRebuiltCallback();
    }
    return true;
}

// Returns the index of the first character from the given position that still has to be added, or
// length if there is none. Characters passed on the way are stamped with the frame, so a later
// rebuild in the same frame keeps them.
int Font::SkipCharactersInTexture(const UInt16* text, int from, int length, int size, unsigned style,
                                  int frame)
{
    // A dynamic font folds no case: a code's key is the code less the offset, at the size
    // normalised once.
    const unsigned offset = (unsigned)m_AsciiStartOffset;
    if (size == m_FontSize)
        size = 0;
    CharacterInfo* const ascii = m_AsciiCache.data();
    // The direct table answers only for size 0 and style 0; its entry is present when its width is
    // not 0 (any sign, NaN included), tested on the bits.
    const unsigned directEnd = size == 0 && style == 0 ? 256u : 0u;
    for (int i = from; i < length; ++i)
    {
        const unsigned code = text[i];
        if (!HasCharacterDynamic(code))
            continue;
        // Unsigned on purpose: a code below the offset wraps to a huge index and so misses the
        // direct table.
        const unsigned index = code - offset;
        if (index < directEnd)
        {
            UInt32 width;
            memcpy(&width, &ascii[index].width, sizeof(width));
            if ((width & 0x7FFFFFFFu) != 0)
            {
                ascii[index].lastUsedInFrame = frame;
                continue;
            }
        }
        if (!HasCharacterInTextureSorted(index, size, style, frame))
            return i;
    }
    return length;
}

// Builds three parallel arrays: the given text first, at unchanged indices so that tag positions
// still match, then the glyphs stamped with this frame. length is updated to the total, and the
// caller frees all three arrays.
UInt16* Font::CollectAllUsedCharacters(const UInt16* chars, int& length, int*& sizes, unsigned*& styles)
{
    const int frame = GetGameTime().renderFrameCount;
    // Counted with the same frame test that append uses below, so the arrays hold exactly what is
    // written. The minimum of one element keeps an empty result from asking for zero bytes.
    size_t n = (size_t)std::max(length, 0);
    for (const CharacterInfo& info : m_AsciiCache)
        n += info.lastUsedInFrame == frame;
    for (const CharacterInfo& info : m_CharacterCache)
        n += info.lastUsedInFrame == frame;
    UInt16* out = static_cast<UInt16*>(ORVEX_MALLOC(kMemFont, std::max<size_t>(n, 1) * sizeof(UInt16)));
    sizes = static_cast<int*>(ORVEX_MALLOC(kMemFont, std::max<size_t>(n, 1) * sizeof(int)));
    styles = static_cast<unsigned*>(ORVEX_MALLOC(kMemFont, std::max<size_t>(n, 1) * sizeof(unsigned)));
    int count = 0;
    for (; count < length; ++count)
    {
        out[count] = chars[count];
        sizes[count] = -1;
        styles[count] = (unsigned)-1;
    }
    const auto append = [&](const CharacterInfo& info)
    {
        if (info.lastUsedInFrame != frame)
            return;
        out[count] = (UInt16)info.index;
        sizes[count] = info.size;
        styles[count] = info.style;
        ++count;
    };
    for (const CharacterInfo& info : m_AsciiCache)
        append(info);
    for (const CharacterInfo& info : m_CharacterCache)
        append(info);
    length = count;
    return out;
}

// Adds up widths until the sum passes the limit. With widths of 10 and a limit of 25, the sum
// reaches 30 at index 2 and the result is 2; a sum equal to the limit still fits. A character of
// width 0 ends the measurement with -1.
int Font::GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width, int size, unsigned style)
{
    CacheFontForText(text.text, text.length, 0, 0, std::vector<TextFormatChange>());
    float sum = 0.0f;
    for (int i = 0; i < text.length; ++i)
    {
        const float w = GetCharacterWidth(text.text[i], size, style);
        if (w == 0.0f)
            return -1;
        sum += w;
        if (sum > width)
            return i;
    }
    return text.length;
}

void Font::InvokeFontTextureRebuiltCallback()
{
    MonoObject* managed = GetCachedScriptingObject();
    ScriptingManager* scripting = GetScriptingManagerPtr();
    // The callback is skipped quietly when the font has no managed object or scripting is not
    // available.
    if (managed == nullptr || scripting == nullptr ||
        scripting->GetCommonClasses().fontInvokeTextureRebuilt.method == nullptr)
        return;
    ScriptingInvocation invocation(scripting->GetCommonClasses().fontInvokeTextureRebuilt);
    invocation.argumentList.AddObject(managed);
    invocation.Invoke();
}

void Font::ApplyToMeshes()
{
    TextMeshGenerator::Flush();
    std::vector<Object*> meshes;
    Object::FindObjectsOfType(TextMesh::GetClassIDStatic(), &meshes);
    // Rebuilding may go through the fonts again: by instance ID, each resolved anew.
    std::vector<int> ids;
    for (Object* object : meshes)
        ids.push_back(object->GetInstanceID());
    for (int id : ids)
        if (TextMesh* mesh = ResolveFontObject<TextMesh>(id))
            mesh->ApplyToMesh();
}

// Resets the glyph textures of the fonts first and rebuilds the meshes once afterwards, so that no
// mesh is built against a texture about to be reset.
void Font::LoadAllFonts()
{
    std::vector<Object*> fonts;
    Object::FindObjectsOfType(GetClassIDStatic(), &fonts);
    std::vector<int> ids;
    for (Object* object : fonts)
        ids.push_back(object->GetInstanceID());
    // Fonts known to the files but not loaded yet are loaded through their references.
    for (int id : ids)
        if (Font* font = ResolveFontObject<Font>(id))
            font->ResetCachedTexture();
    ApplyToMeshes();
}

// Builds a font with its own texture and material, named after the first font name if there is
// one. The caller gets all three objects tied together, or null.
Font* Font::CreateDynamicFont(const std::vector<std::string>& names, int size)
{
    Font* font =
        static_cast<Font*>(Object::Produce(GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    Orvex::Material* material = static_cast<Orvex::Material*>(
        Object::Produce(Orvex::Material::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    // Creation is all or nothing: if one object is missing, those that were produced are destroyed
    // too.
    if (font == nullptr || texture == nullptr || material == nullptr)
    {
        DestroySingleObject(font);
        DestroySingleObject(texture);
        DestroySingleObject(material);
        return nullptr;
    }
    font->Reset();
    texture->Reset();
    material->Reset();
    if (!names.empty())
    {
        font->SetName(names[0].c_str());
        texture->SetName(names[0].c_str());
        material->SetName(names[0].c_str());
    }
    // The case mode, names, texture and size are set before SetupDynamicFont and the texture
    // reset, which run on the filled-in font.
    font->m_ConvertCase = kConvertCaseDynamic;
    font->SetFontNames(names);
    font->m_Texture = PPtr<Texture>(texture);
    font->m_DefaultMaterial = PPtr<Orvex::Material>(material);
    font->m_FontSize = size;
    font->SetupDynamicFont();
    font->ResetCachedTexture();
    if (Shader* shader =
            static_cast<Shader*>(GetBuiltinResourceManager().GetResource(kShaderClassID, "Font.shader")))
        material->SetShader(shader);
    Glintwork::FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    material->SetTexture(mainTex, texture);
    return font;
}
} // namespace TextRenderingPrivate
