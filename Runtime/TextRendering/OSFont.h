#pragma once

// The fonts installed on the machine, found by family name and style: every face of every font
// file in the font folders is opened once, on the first lookup, and keyed by (family, style).
// Main thread only.

#include <map>
#include <string>
#include <vector>

struct FT_LibraryRec_;
typedef struct FT_LibraryRec_* FT_Library;

// The text library's one FreeType library (made at Font class initialisation); null before.
extern FT_Library g_ftLib;

// A family name exactly as FreeType reports it, and style bits (0 bold, 1 italic). Ordered by the
// name's bytes (a prefix first), then by style.
struct FontRef
{
    std::string family;
    int style;

    FontRef(const std::string& familyName, int styleBits)
        : family(familyName)
        , style(styleBits)
    {
    }
    bool operator<(const FontRef& other) const
    {
        const int order = family.compare(other.family);
        return order != 0 ? order < 0 : style < other.style;
    }
    bool operator==(const FontRef& other) const { return style == other.style && family == other.family; }
};

struct OSFont
{
    std::string path;
    int index; // face in the file
};

typedef std::map<FontRef, OSFont> OSFontMap;
// Null until the first lookup; deleted at Font class clean-up.
extern OSFontMap* gOSFontMap;

namespace GetFontsManager
{
void StaticInitialize();
void StaticDestroy();
} // namespace GetFontsManager

// The font files of the font folders (extension "ttf", "ttc", "otf" or "dfont", in any case), in
// folder order.
void GetFontPaths(std::vector<std::string>& paths);
// Opens face faceIndex of the file: the face count always when the file opens; the names and
// flags, and true, when the face has a family name.
bool GetFontMetadata(const std::string& path, std::string& family, std::string& styleName,
                     unsigned& styleFlags, unsigned& faceFlags, int faceIndex, int* faceCount);
// Builds gOSFontMap; only while it is null.
void ReadFontFiles();
// The installed face of exactly that family and style, building the map first; null when none.
const OSFont* FindOSFont(const FontRef& ref);
// The family names tried when a font and its names lack a character, filled on first use.
const std::vector<std::string>& GetFallbacks();
// A face's style bits from FreeType's style flags (italic 1 and bold 2 swap places).
int StyleFromFreeTypeFlags(unsigned styleFlags);
