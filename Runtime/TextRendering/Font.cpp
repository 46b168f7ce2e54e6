/*
 * Stores fonts, keeps their glyph records searchable and registers the text classes with the
 * engine. Loading goes through Transfer, then AwakeFromLoad, which finishes the conversion of old
 * grid fonts, builds the lookup caches from the stored records and prepares faces and texture for
 * dynamic fonts. Lookups normalise the key first, then use a 256-slot table for plain low indices
 * and a sorted vector for the rest. The caches hold copies of the records, so changes to the
 * records take effect only when the caches are rebuilt.
 */
#include "Runtime/TextRendering/Font.h"

#include "Runtime/Camera/RenderLayers/SoftwareCursor.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/TextRendering/TextRenderingModule.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/StoredRectf.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/TextRendering/DynamicFontData.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace TextRenderingPrivate
{
namespace
{
// A glyph record takes 44 bytes in a file whatever its layout in memory.
const size_t kStoredCharacterInfoSize = 44;
// Cells narrower than their bitmaps would overlap; the settings come from files.
const int kMaxCharacterSpacing = 64;

// A stored float size as the integer field: truncated toward zero, out-of-range values clamped.
int TruncateFontSize(float value)
{
    // NaN is the one value that differs from itself; converting it to int would be undefined.
    if (!(value == value))
        return 0;
    // 2147483520 is the largest float below 2^31, so it fits both types exactly. Ordinary sizes
    // just lose their fraction: 13.7 becomes 13.
    if (value >= 2147483520.0f)
        return 2147483520;
    if (value <= -2147483520.0f)
        return -2147483520;
    return (int)value;
}

void LogFontError(const char* message)
{
    DebugStringToFile(message, 0, "", 0, kLogModeError);
}
} // namespace

} // namespace TextRenderingPrivate

// Specialised at global scope, where the primary template lives, and ahead of the transfers below
// that handle vectors of these records.
template <> struct StoredElementMinimumSize<TextRenderingPrivate::CharacterInfo>
{
    static const size_t value = TextRenderingPrivate::kStoredCharacterInfoSize;
};

namespace TextRenderingPrivate
{
// The 44 stored bytes are the index (4), two rects (16 each), the width (4), and the flag padded
// to 4 by Align. Size, style and last used frame are not stored.
template <class TransferFunction> void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    StoredRectf uvRect = {uv};
    transfer.Transfer(uvRect, "uv");
    StoredRectf vertRect = {vert};
    transfer.Transfer(vertRect, "vert");
    transfer.Transfer(width, "width");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        // Records of another version take the advance from the glyph's box, replacing whatever the
        // width transfer left.
        if (!transfer.IsCurrentVersion())
            width = vert.width;
    }
}

// Rounds up to a power of two by copying the highest set bit of value - 1 into every lower bit: 5
// gives 4, then 7, then 8. Subtracting first keeps exact powers, so 64 stays 64. Zero wraps round
// and returns 0.
unsigned int NextPow2(unsigned int value)
{
    unsigned int t = value - 1;
    t |= t >> 16;
    t |= t >> 8;
    t |= t >> 4;
    t |= t >> 2;
    t |= t >> 1;
    return t + 1;
}

Font::Font(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_LineSpacing(0.1f)
    , m_FontSize(0)
    , m_KerningValues(kMemFont)
    , m_Kerning(1.0f)
    , m_CharacterSpacing(1)
    , m_CharacterPadding(0)
    , m_AsciiStartOffset(0)
    , m_ConvertCase(0)
    , m_PixelScale(0.1f)
    , m_AsciiCache(256)
    , m_TexWidth(256)
    , m_TexHeight(256)
    , m_PackingBlockSize(1)
    , m_PackingBlockIndex(0)
    , m_DefaultStyle(0)
    , m_Ascent(0.0f)
    , m_FontRenderingMode(0)
    , m_DynamicData(ORVEX_NEW(DynamicFontData, kMemFont)())
{
    // Packing starts with one free place, the corner at 0, 0. The iterator can only be taken once
    // that element is in the set.
    m_TexturePositions.insert(TexturePosition{0, 0});
    m_CurrentPosition = m_TexturePositions.begin();
}

Font::~Font()
{
    ORVEX_DELETE(m_DynamicData, kMemFont);
}

void Font::ThreadedCleanup()
{
    ORVEX_DELETE(m_DynamicData, kMemFont);
}

void Font::Reset()
{
    Super::Reset();
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

// The font's own texture wins if it resolves; otherwise the default material's main texture is
// used, and a null reference when there is neither.
PPtr<Texture> Font::GetTexture() const
{
    if (static_cast<Object*>(PPtr<Object>(m_Texture.GetInstanceID())) != nullptr)
        return m_Texture;
    if (Orvex::Material* material = ResolveFontObject<Orvex::Material>(m_DefaultMaterial.GetInstanceID()))
    {
        Glintwork::FastPropertyName mainTex;
        mainTex.Init("_MainTex");
        return PPtr<Texture>(material->GetTexture(mainTex));
    }
    return PPtr<Texture>();
}

template <class TransferFunction> void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    // Has to be known before the glyph table, because its value decides just below whether that
    // table is kept.
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // A dynamic font's table is made at run time: stored as empty, read and dropped.
    if (m_ConvertCase == kConvertCaseDynamic)
    {
        std::vector<CharacterInfo> dropped;
        transfer.Transfer(dropped, "m_CharacterRects");
        if (transfer.IsReading())
            m_CharacterRects.clear();
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    // Gives back the spare capacity left by reading, since the table seldom grows afterwards.
    if (transfer.IsReading())
        m_CharacterRects.shrink_to_fit();
    transfer.Transfer(m_Texture, "m_Texture", 1);
    transfer.Transfer(m_KerningValues, "m_KerningValues", 1);
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        // Version 1 files stored line spacing as an amount on top of 1, so 0.1 becomes 1.1.
        if (transfer.IsOldVersion(1))
            m_LineSpacing += 1.0f;
    }
    transfer.Transfer(m_PixelScale, "m_PixelScale", 1);
    transfer.Align();
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        // Older files may describe a font as an even grid of cells; the glyph records are
        // generated here from the column and row counts.
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            bool gridFont = false;
            transfer.Transfer(gridFont, "m_GridFont");
            if (gridFont)
            {
                int countX = 0, countY = 0;
                transfer.Transfer(countX, "m_FontCountX");
                transfer.Transfer(countY, "m_FontCountY");
                std::vector<std::pair<int, float>> kerning;
                transfer.Transfer(kerning, "m_PerCharacterKerning");
                // A grid outside 1..256 a side would divide by zero or overflow: a normal font.
                if (countX >= 1 && countX <= 256 && countY >= 1 && countY <= 256)
                {
                    // A negative scale marks an unfinished conversion and carries the column count
                    // until CompleteGridFontConversion can look at the texture's width.
                    m_PixelScale = -(float)countX;
                    const float u = 1.0f / countX, v = 1.0f / countY;
                    for (int i = 0; i < countX * countY; ++i)
                    {
                        CharacterInfo info;
                        info.index = (unsigned)i;
                        // Cells run left to right from the top row. In a grid of 16 by 8, cell 17
                        // is column 1, row 1: left is 0.0625, top is 0.875, and the cell reaches
                        // down to 0.75.
                        const SInt16 column = (SInt16)(i % countX), row = (SInt16)(i / countX);
                        const float left = column * u;
                        const float top = 1.0f - row * v;
                        info.uv = Rectf(left, top - v, (u + left) - left, top - (top - v));
                        // One cell unit wide and high for now; pixels come later.
                        info.vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
                        info.width = 1.0f;
                        // Entries are keyed by character code: with a start offset of 32, code 65
                        // sets cell 33. The loop does not stop at a match, so the last duplicate
                        // wins.
                        for (const std::pair<int, float>& entry : kerning)
                            if (entry.first - m_AsciiStartOffset == i)
                                info.width = entry.second;
                        m_CharacterRects.push_back(info);
                    }
                }
            }
        }
    }
    transfer.Transfer(m_FontData, "m_FontData", 1);
    transfer.Align();
    // The file holds the size as a float while the field is an int, so it goes through a local
    // that is written back only on reading.
    float fontSize = (float)m_FontSize;
    transfer.Transfer(fontSize, "m_FontSize", 1);
    if (transfer.IsReading())
        m_FontSize = TruncateFontSize(fontSize);
    transfer.Transfer(m_Ascent, "m_Ascent", 1);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", 1);
    transfer.Transfer(m_FontNames, "m_FontNames", 1);
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", 1);
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
    // The limits are applied as soon as the values are read, before packing can use them.
    if (transfer.IsReading())
        ClampPackingSettings();
}

// Remapping only concerns object references, so this version visits the material, the texture and
// each fallback font and skips the plain data. A new reference field must be added here as well as
// in the general Transfer.
template <> void Font::Transfer(RemapPPtrTransfer& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_Texture, "m_Texture", 1);
    for (PPtr<Font>& fallback : m_FallbackFonts)
        transfer.Transfer(fallback, "data", 1);
}

void Font::ClampPackingSettings()
{
    // Negative values become 0 and large ones 64; for example, -3 gives 0 and 200 gives 64.
    m_CharacterSpacing = std::min(std::max(m_CharacterSpacing, 0), kMaxCharacterSpacing);
    m_CharacterPadding = std::min(std::max(m_CharacterPadding, 0), kMaxCharacterSpacing);
}

#define ORVEX_FONT_REDIRECT(TransferType)                                                                    \
    void Font::VirtualRedirectTransfer(TransferType& transfer)                                               \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Font::Transfer<TransferType>(TransferType&);
ORVEX_FONT_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_FONT_REDIRECT(StreamedBinaryWrite<true>)
ORVEX_FONT_REDIRECT(StreamedBinaryRead<false>)
ORVEX_FONT_REDIRECT(StreamedBinaryRead<true>)
ORVEX_FONT_REDIRECT(SafeBinaryRead)
ORVEX_FONT_REDIRECT(ProxyTransfer)
#undef ORVEX_FONT_REDIRECT

void Font::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    // Not in the macro list above, because the specialisation already supplies the Transfer body
    // that this calls.
    ORVEX_TRANSFER_OBJECT(transfer)
}

void Font::CompleteGridFontConversion()
{
    // Does nothing unless Transfer left the negative marker, so a second call cannot scale the
    // records again. NaN also ends here.
    if (!(m_PixelScale < 0.0f))
        return;
    float scale = 1.0f;
    const PPtr<Texture> texturePPtr = GetTexture();
    if (Texture* texture = ResolveFontObject<Texture>(texturePPtr.GetInstanceID()))
    {
        const int width = texture->GetDataWidth();
        // 16 columns over a 256-pixel texture give 0.0625, so each cell becomes 16 by 16 pixels
        // and an advance of 1 becomes 16. Without a texture or a width the scale stays 1.
        if (width > 0)
            scale = -m_PixelScale / (float)width;
    }
    // The positive value replaces the marker and completes the conversion.
    m_PixelScale = scale;
    for (CharacterInfo& info : m_CharacterRects)
    {
        info.vert = Rectf(0.0f, 0.0f, 1.0f / scale, -1.0f / scale);
        info.width = info.width / scale;
    }
    m_LineSpacing = m_LineSpacing / scale;
}

void Font::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Must come before CacheRects, which copies the records; otherwise the caches would keep sizes
    // in cell units.
    CompleteGridFontConversion();
    CacheRects();
    // SetupDynamicFont searches by name, so the list gets at least one entry before it runs.
    if (IsDynamic() && m_FontNames.empty())
    {
        LogFontError("Font does not contain font names!");
        m_FontNames.push_back("Arial");
    }
    if (IsDynamic())
    {
        SetupDynamicFont();
        ResetCachedTexture();
        // The loading paths (mode 3) have no text meshes to redo yet; scripts hear of the new texture.
        if (mode & 1)
        {
            InvokeFontTextureRebuiltCallback();
            return;
        }
    }
    // Static fonts, and dynamic ones that did not return above, refresh the existing meshes unless
    // bit 1 of the mode is set.
    if ((mode & 1) == 0)
        ApplyToMeshes();
}

// Lookup

void Font::LogOverrideError()
{
    LogFontError("Font size and style overrides are only supported for dynamic fonts.");
}

// Binary search in m_CharacterCache, so the vector must stay sorted by the record's operator<. The
// result points into the vector, and a later insertion can make it invalid.
const CharacterInfo* Font::FindSorted(unsigned index, int size, unsigned style) const
{
    // Only index, size and style are filled in, so the ordering must not depend on any other
    // field.
    CharacterInfo key;
    key.index = index;
    key.size = size;
    key.style = style;
    std::vector<CharacterInfo>::const_iterator it =
        std::lower_bound(m_CharacterCache.begin(), m_CharacterCache.end(), key);
    // lower_bound gives the first entry not less than the key; if the key is less than that entry,
    // there is no match.
    if (it == m_CharacterCache.end() || key < *it)
        return nullptr;
    return &*it;
}

CharacterInfo* Font::FindSorted(unsigned index, int size, unsigned style)
{
    // Shares the const search. Casting const away is allowed because this overload is only called
    // on a non-const font.
    return const_cast<CharacterInfo*>(static_cast<const Font*>(this)->FindSorted(index, size, style));
}

void Font::GetCharacterRenderInfo(unsigned code, int size, unsigned style, Rectf& vert, Rectf& uv,
                                  bool& flipped) const
{
    const unsigned index = NormalizeKey(code, size, style);
    const CharacterInfo* info = nullptr;
    // The tests use size and style as NormalizeKey leaves them. The table always yields an entry,
    // so a low index never entered gives a default record instead of null.
    if (index <= 255 && size == 0 && style == 0)
        info = &m_AsciiCache[index];
    else
        info = FindSorted(index, size, style);
    if (info == nullptr)
    {
        vert = Rectf();
        uv = Rectf();
        flipped = false;
        return;
    }
    vert = info->vert;
    uv = info->uv;
    flipped = info->flipped;
}

bool Font::HasCharacterInTexture(unsigned code, int size, unsigned style)
{
    return HasCharacterInTexture(code, size, style, GetGameTime().renderFrameCount);
}

bool Font::HasCharacterInTextureSorted(unsigned index, int size, unsigned style, int frame)
{
    if (CharacterInfo* info = FindSorted(index, size, style))
    {
        // Each hit stamps the frame, which records that the glyph is still in use.
        info->lastUsedInFrame = frame;
        return true;
    }
    // A glyph no face renders is entered with advance 0; on the dynamic path its entry counts,
    // or it would be added again (and take another cell) on every call.
    if (IsDynamic() && index <= 255 && size == 0 && style == 0 && m_AsciiCache[index].index == index)
    {
        m_AsciiCache[index].lastUsedInFrame = frame;
        return true;
    }
    return false;
}

bool Font::HasCharacter(unsigned code, int size, unsigned style)
{
    // For a dynamic font the question is whether some face has the character, so size and style
    // play no part.
    if (IsDynamic())
        return HasCharacterDynamic(code);
    return HasCharacterInTexture(code, size, style);
}

float Font::GetCharacterWidth(unsigned code, int size, unsigned style) const
{
    const unsigned index = NormalizeKey(code, size, style);
    if (index <= 255 && size == 0 && style == 0)
        return m_AsciiCache[index].width * m_Kerning;
    const CharacterInfo* info = FindSorted(index, size, style);
    return info != nullptr ? info->width * m_Kerning : 0.0f;
}

int Font::GetGlyphNo(unsigned code) const
{
    // Size and style are needed only as arguments to NormalizeKey; their results are discarded.
    int size = 0;
    unsigned style = 0;
    return (int)NormalizeKey(code, size, style);
}

float Font::GetFontSizeFromSpacing(float lineSpacing) const
{
    // Simple proportion: a size 16 font with line spacing 20, asked for a spacing of 40, gives 32.
    return (float)m_FontSize * lineSpacing / m_LineSpacing;
}

void Font::CacheRects()
{
    m_AsciiCache.clear();
    // Clearing before the resize resets all 256 slots; a resize alone would keep old glyphs.
    m_AsciiCache.resize(256);
    m_CharacterCache.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& entry = m_CharacterRects[i];
        // An unset index takes the record's position, so the third record becomes index 2. The
        // number is written into m_CharacterRects itself, not just the cached copy.
        if (entry.index == 0xFFFFFFFFu)
            entry.index = (unsigned)i;
        AddRectToCache(entry);
    }
}

void Font::AddRectToCache(const CharacterInfo& entry)
{
    // Index 65 with size 0 and style 0 goes to the table; 65 at size 24, or index 300, goes to the
    // sorted vector.
    if (entry.index > 255 || entry.size != 0 || entry.style != 0)
    {
        std::vector<CharacterInfo>::iterator it =
            std::lower_bound(m_CharacterCache.begin(), m_CharacterCache.end(), entry);
        // Inserting at the found position keeps the order FindSorted needs. A duplicate key is
        // dropped here, so the first record stays, while in the table below the last one replaces
        // it.
        if (it == m_CharacterCache.end() || entry < *it)
            m_CharacterCache.insert(it, entry);
        return;
    }
    m_AsciiCache[entry.index] = entry;
}

void Font::SetFontNames(const std::vector<std::string>& names)
{
    if (!IsDynamic())
    {
        LogFontError("Font.names can only be set for dynamic fonts.");
        return;
    }
    // Setting the same names again returns early and spares the glyph texture a needless reset.
    if (names == m_FontNames)
        return;
    m_FontNames = names;
    ResetCachedTexture();
}

ORVEX_IMPLEMENT_OBJECT_CLASS(Font, "Font", false)
} // namespace TextRenderingPrivate

namespace
{
// Reached through a function pointer that InstallFontClass sets. The class's own initialise and
// clean-up functions are passed along, and they start and stop FreeType for all fonts.
void RegisterClass_FontReal()
{
    using TextRenderingPrivate::Font;
    RegisterInitializeClassCallback(Font::GetClassIDStatic(), Font::RegisterClass, Font::InitializeClass,
                                    nullptr, Font::CleanupClass);
}

void RegisterClass_GUITextReal()
{
    using TextRenderingPrivate::GUIText;
    RegisterInitializeClassCallback(GUIText::GetClassIDStatic(), GUIText::RegisterClass, nullptr, nullptr,
                                    nullptr);
}

void RegisterClass_TextMeshReal()
{
    using TextRenderingPrivate::TextMesh;
    RegisterInitializeClassCallback(TextMesh::GetClassIDStatic(), TextMesh::RegisterClass,
                                    TextMesh::InitializeClass, nullptr, TextMesh::CleanupClass);
}
} // namespace

void InstallFontClass()
{
    // The pointers are filled before the module registration below can run, because it registers
    // the classes through them.
    g_RegisterClassFont = RegisterClass_FontReal;
    g_RegisterClassGUIText = RegisterClass_GUITextReal;
    g_RegisterClassTextMesh = RegisterClass_TextMeshReal;
    InstallGUILayerClasses();
    Cursors::InstallSoftwareCursorRendering();
    // The module registers these classes and, at engine start, installs its interface and hooks.
    g_TextRenderingModuleRegistration = RegisterModule_TextRendering;
    // If the modules are already loaded, the stored registration pointer would come too late, so
    // the function is called directly.
    if (ModuleManager::Get().IsLoaded())
        RegisterModule_TextRendering();
}
