#pragma once

// The font asset. A static font carries a glyph table into a baked texture; a dynamic font
// (m_ConvertCase -2) renders glyphs on demand through FreeType, from its own font-file bytes or
// installed fonts, and packs them into an "Alpha 8" texture it owns. Main thread only.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/vector_map.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/Types.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class Texture;
struct UTF16String;
struct TextFormatChange;
namespace Orvex
{
class Material;
}

namespace TextRenderingPrivate
{
class DynamicFontData;

// One glyph. Its key is (index, size, style), ordered unsigned, signed, unsigned.
struct CharacterInfo
{
    unsigned int index; // code minus the ASCII start offset; -1: the entry's own table position
    Rectf uv;           // in the texture, normalised; dynamic glyphs have a negative height
    Rectf vert;         // the quad relative to the pen, negative height
    float width;        // advance before the font's kerning factor
    int size;           // rendered pixel size; 0 is the font's own
    unsigned int style; // style bits rendered with
    int lastUsedInFrame;
    bool flipped; // stored transposed in the texture

    CharacterInfo()
        : index(0xFFFFFFFFu)
        , width(0.0f)
        , size(0)
        , style(0)
        , lastUsedInFrame(0)
        , flipped(false)
    {
    }
    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    bool operator<(const CharacterInfo& other) const
    {
        if (index != other.index)
            return index < other.index;
        if (size != other.size)
            return size < other.size;
        return style < other.style;
    }
};

struct IntRect
{
    int x, y, width, height;
};

// A candidate corner of the next glyph cell: by x + y, then by x.
struct TexturePosition
{
    int x, y;
    bool operator<(const TexturePosition& other) const
    {
        const long long a = (long long)x + y, b = (long long)other.x + other.y;
        return a != b ? a < b : x < other.x;
    }
};

// Kerning pairs keyed by their two UTF-16 codes, kept in stored order.
typedef vector_map<std::pair<UInt16, UInt16>, float> KerningValues;

unsigned int NextPow2(unsigned int value);

class Font : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Font, NamedObject, 128)

  public:
    enum
    {
        kConvertCaseDynamic = -2,
        kConvertCaseUpper = 1,
        kConvertCaseLower = 2,
    };

    Font(MemLabelId label, ObjectCreationMode mode);
    ~Font() override;

    void Reset() override;
    // Completes an old grid font, builds the lookup and, for a dynamic font, opens its faces and
    // clears its texture.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup();

    static void InitializeClass();
    static void CleanupClass();

    // m_Texture when it resolves, else the default material's "_MainTex", else null.
    PPtr<Texture> GetTexture() const;

    // Lookup. A size equal to m_FontSize is size 0; static fonts refuse other sizes and styles
    // (said) and answer for size 0, style 0.
    void GetCharacterRenderInfo(unsigned code, int size, unsigned style, Rectf& vert, Rectf& uv,
                                bool& flipped) const;
    void GetCharacterRenderInfo(unsigned code, Rectf& vert, Rectf& uv, bool& flipped) const
    {
        GetCharacterRenderInfo(code, 0, 0, vert, uv, flipped);
    }
    // Stamps a glyph it finds with the rendered-frame count.
    bool HasCharacterInTexture(unsigned code, int size, unsigned style);
    // The same with the frame given: a walk over a text reads the clock once. The direct table
    // is looked at inline, as text walks ask for every character.
    bool HasCharacterInTexture(unsigned code, int size, unsigned style, int frame)
    {
        const unsigned index = NormalizeKey(code, size, style);
        if (index <= 255 && size == 0 && style == 0 && m_AsciiCache[index].width != 0.0f)
        {
            m_AsciiCache[index].lastUsedInFrame = frame;
            return true;
        }
        return HasCharacterInTextureSorted(index, size, style, frame);
    }
    // GetCharacterRenderInfo and GetCharacterWidth in one lookup, for layout.
    float GetCharacterRenderInfoAndWidth(unsigned code, int size, unsigned style, Rectf& vert, Rectf& uv,
                                         bool& flipped) const
    {
        const unsigned index = NormalizeKey(code, size, style);
        const CharacterInfo* info =
            index <= 255 && size == 0 && style == 0 ? &m_AsciiCache[index] : FindSorted(index, size, style);
        if (info == nullptr)
        {
            vert = Rectf();
            uv = Rectf();
            flipped = false;
            return 0.0f;
        }
        vert = info->vert;
        uv = info->uv;
        flipped = info->flipped;
        return info->width * m_Kerning;
    }
    bool HasCharacter(unsigned code, int size, unsigned style);
    float GetCharacterWidth(unsigned code, int size, unsigned style) const;
    float GetTabWidth() const { return GetCharacterWidth(32, 0, 0); }
    int GetGlyphNo(unsigned code) const;
    float GetFontSizeFromSpacing(float lineSpacing) const;
    void CacheRects();
    void AddRectToCache(const CharacterInfo& entry);
    void SetFontNames(const std::vector<std::string>& names);

    // The dynamic atlas.
    bool ResetCachedTexture();
    void ResetPackingData();
    bool IsRectFree(const IntRect& rect) const;
    bool AddCharacterToTexture(unsigned code, int size, unsigned style);
    void AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, int code, bool flipped,
                               int size, unsigned style);
    void GrowTexture(int size);

    // Text caching. Puts every drawable character of a text, at its size and style, into the
    // texture; a full texture is rebuilt with what this frame uses (growing when that is still too
    // much) and every text mesh regenerated. False when a needed rebuild failed.
    bool CacheFontForText(const UInt16* chars, int length, int size, unsigned style,
                          std::vector<TextFormatChange> changes);
    // The text followed by every glyph used this frame; sizes and styles -1 for the text's own
    // positions. The caller frees all three arrays (kMemFont).
    UInt16* CollectAllUsedCharacters(const UInt16* chars, int& length, int*& sizes, unsigned*& styles);
    // How many characters from the first fit into width; -1 at a character without a glyph.
    int GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width, int size, unsigned style);
    // The managed Font.InvokeTextureRebuilt_Internal with this font, when it has a managed object.
    void InvokeFontTextureRebuiltCallback();
    // Drops the cached text meshes and rebuilds every text mesh.
    static void ApplyToMeshes();
    // After a device reset: every font's texture emptied, then the text meshes rebuilt.
    static void LoadAllFonts();
    // A dynamic font over installed fonts, with its own texture and material ("Font.shader").
    static Font* CreateDynamicFont(const std::vector<std::string>& names, int size);

    // FreeType. Every code from 32 up may be rendered.
    static bool HasCharacterDynamic(unsigned code) { return code >= 32; }
    // The glyph's 8-bit coverage (valid until the next glyph), its sizes, its quad from the
    // ascent line and its advance; null for an empty glyph or one no face renders.
    const UInt8* GetCharacterBitmap(unsigned& width, unsigned& height, unsigned& pitch, Rectf& rect,
                                    float& advance, unsigned code, int size, unsigned style);
    void SetupDynamicFont();
    static void GetOSFontNames(std::vector<std::string>& names);

    // Plain access.
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    PPtr<Orvex::Material> GetMaterial() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Orvex::Material> material) { m_DefaultMaterial = material; }
    PPtr<Texture> GetTexturePPtr() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    KerningValues& GetKerningValues() { return m_KerningValues; }
    float GetKerning() const { return m_Kerning; }
    void SetKerning(float kerning) { m_Kerning = kerning; }
    int GetCharacterSpacing() const { return m_CharacterSpacing; }
    void SetCharacterSpacing(int spacing) { m_CharacterSpacing = spacing; }
    int GetCharacterPadding() const { return m_CharacterPadding; }
    void SetCharacterPadding(int padding) { m_CharacterPadding = padding; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int convertCase) { m_ConvertCase = convertCase; }
    bool IsDynamic() const { return m_ConvertCase == kConvertCaseDynamic; }
    float GetPixelScale() const { return m_PixelScale; }
    void SetPixelScale(float scale) { m_PixelScale = scale; }
    std::vector<CharacterInfo>& GetCharacterRects() { return m_CharacterRects; }
    const std::vector<CharacterInfo>& GetCharacterCache() const { return m_CharacterCache; }
    const std::vector<CharacterInfo>& GetAsciiCache() const { return m_AsciiCache; }
    std::vector<UInt8>& GetFontData() { return m_FontData; }
    const std::vector<std::string>& GetFontNames() const { return m_FontNames; }
    // The stored names as they are, for writers; SetFontNames is the run-time change.
    std::vector<std::string>& GetFontNames() { return m_FontNames; }
    std::vector<PPtr<Font>>& GetFallbackFonts() { return m_FallbackFonts; }
    const std::vector<IntRect>& GetUsedRects() const { return m_UsedRects; }
    const std::set<TexturePosition>& GetTexturePositions() const { return m_TexturePositions; }
    unsigned GetTexWidth() const { return m_TexWidth; }
    unsigned GetTexHeight() const { return m_TexHeight; }
    void SetTexSize(unsigned width, unsigned height) { m_TexWidth = width, m_TexHeight = height; }
    unsigned GetPackingBlockSize() const { return m_PackingBlockSize; }
    void SetPackingBlockSize(unsigned size) { m_PackingBlockSize = size; }
    unsigned GetPackingBlockIndex() const { return m_PackingBlockIndex; }
    unsigned GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(unsigned style) { m_DefaultStyle = style; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    int GetFontRenderingMode() const { return m_FontRenderingMode; }
    void SetFontRenderingMode(int mode) { m_FontRenderingMode = mode; }
    DynamicFontData* GetDynamicData() const { return m_DynamicData; }

  private:
    friend struct FontPackingState; // tests set packing states packing itself never reaches

    // The lookup key of a code: size and style normalised, case folded, offset applied. Inline:
    // layout asks it for every character.
    unsigned NormalizeKey(unsigned code, int& size, unsigned& style) const
    {
        if (size == m_FontSize)
            size = 0;
        if (!IsDynamic() && (size != 0 || style != 0))
        {
            LogOverrideError();
            size = 0;
            style = 0;
        }
        if (m_ConvertCase == kConvertCaseUpper || m_ConvertCase == kConvertCaseLower)
        {
            int byte = (int)(code & 0xFF);
            if (m_ConvertCase == kConvertCaseLower && byte >= 'A' && byte <= 'Z')
                byte += 32;
            else if (m_ConvertCase == kConvertCaseUpper && byte >= 'a' && byte <= 'z')
                byte -= 32;
            code = (unsigned)(int)(SInt8)(UInt8)byte;
        }
        return code - (unsigned)m_AsciiStartOffset;
    }
    static void LogOverrideError();
    const CharacterInfo* FindSorted(unsigned index, int size, unsigned style) const;
    // The first position from `from` of a dynamic font's text, all at one size and style, whose
    // glyph is drawable and missing (length when none); the present ones are stamped with frame.
    int SkipCharactersInTexture(const UInt16* text, int from, int length, int size, unsigned style,
                                int frame);
    // HasCharacterInTexture past the direct table's present entries; index already normalised.
    bool HasCharacterInTextureSorted(unsigned index, int size, unsigned style, int frame);
    CharacterInfo* FindSorted(unsigned index, int size, unsigned style);
    // Completes a grid font read from an old version (m_PixelScale negative).
    void CompleteGridFontConversion();
    void AddUsedRect(const IntRect& cell);
    // Moves a free cell of the current block towards its corner, never onto x 0 or y 0.
    void SlideCell(IntRect& cell) const;
    // Keeps what loading may leave out of range from shrinking cells below their bitmaps.
    void ClampPackingSettings();

    float m_LineSpacing;
    int m_FontSize;
    PPtr<Orvex::Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    float m_Kerning;
    int m_CharacterSpacing;
    int m_CharacterPadding;
    int m_AsciiStartOffset;
    int m_ConvertCase;
    float m_PixelScale;
    std::vector<CharacterInfo> m_CharacterRects;
    std::vector<CharacterInfo> m_CharacterCache; // sorted by key, one entry per key
    std::vector<CharacterInfo> m_AsciiCache;     // always 256 entries
    std::vector<UInt8> m_FontData;
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    std::vector<IntRect> m_UsedRects;
    // m_UsedRects' edges side by side (x0, y0, x1, y1), for the overlap scans.
    std::vector<int> m_UsedX0, m_UsedY0, m_UsedX1, m_UsedY1;
    std::set<TexturePosition> m_TexturePositions;
    std::set<TexturePosition>::iterator m_CurrentPosition;
    unsigned m_TexWidth, m_TexHeight;
    unsigned m_PackingBlockSize;
    unsigned m_PackingBlockIndex;
    unsigned m_DefaultStyle;
    float m_Ascent;
    int m_FontRenderingMode;
    DynamicFontData* m_DynamicData;
};
} // namespace TextRenderingPrivate

// Makes the text library's class registrations (fonts, text meshes, GUI texts, the GUI layer and
// its textures) the real ones in place of leaving them out, fills the software cursor's slot and
// puts the text-rendering module where the module manager registers it; before the classes are
// registered.
void InstallFontClass();
