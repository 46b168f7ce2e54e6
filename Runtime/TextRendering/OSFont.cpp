/*
 * Indexes the machine's font files by family and style so that a face can be found by name. The
 * first FindOSFont call lists the font folders, reads the metadata of every face through g_ftLib
 * and fills gOSFontMap; later calls just search the map. g_ftLib must exist before that first
 * call, because without it each face is refused and the empty map is kept. The folder and fallback
 * lists are created on demand and last until StaticDestroy.
 */
#include "Runtime/TextRendering/OSFont.h"

#include "PlatformDependent/Linux/Fonts/FontFolders.h"
#include "Runtime/Allocator/MemoryMacros.h"

#include <ft2build.h>
#include FT_FREETYPE_H

OSFontMap* gOSFontMap = nullptr;

namespace
{
std::vector<std::string>* gFontDirs = nullptr;
std::vector<std::string>* gFontFallbacks = nullptr;

bool IsFontFileExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "fonts.d/readme" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return extension == "ttf" || extension == "ttc" || extension == "otf" || extension == "dfont";
}

const char* CanonicalStyleName(int style)
{
    static const char* const kNames[4] = {"Regular", "Bold", "Italic", "Bold Italic"};
    // The mask keeps the index inside the four names whatever other bits are set; 3 gives "Bold
    // Italic".
    return kNames[style & 3];
}
} // namespace

namespace GetFontsManager
{
// Can be called repeatedly: a list that exists is kept, which lets each user call it first.
void StaticInitialize()
{
    if (gFontDirs == nullptr)
        gFontDirs = ORVEX_NEW(std::vector<std::string>, kMemFont)();
    if (gFontFallbacks == nullptr)
        gFontFallbacks = ORVEX_NEW(std::vector<std::string>, kMemFont)();
}

void StaticDestroy()
{
    ORVEX_DELETE(gFontDirs, kMemFont);
    ORVEX_DELETE(gFontFallbacks, kMemFont);
    // Null pointers let a later StaticInitialize create the lists afresh. gOSFontMap is not
    // touched here.
    gFontDirs = nullptr;
    gFontFallbacks = nullptr;
}
} // namespace GetFontsManager

int StyleFromFreeTypeFlags(unsigned styleFlags)
{
    return ((styleFlags & FT_STYLE_FLAG_BOLD) ? 1 : 0) | ((styleFlags & FT_STYLE_FLAG_ITALIC) ? 2 : 0);
}

void GetFontPaths(std::vector<std::string>& paths)
{
    paths.clear();
    GetFontsManager::StaticInitialize();
    *gFontDirs = GetFontFolders();
    std::vector<std::string> files;
    ListFilesInFontFolders(*gFontDirs, files);
    for (const std::string& file : files)
        if (IsFontFileExtension(file))
            paths.push_back(file);
}

bool GetFontMetadata(const std::string& path, std::string& family, std::string& styleName,
                     unsigned& styleFlags, unsigned& faceFlags, int faceIndex, int* faceCount)
{
    if (g_ftLib == nullptr)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(g_ftLib, path.c_str(), faceIndex, &face) != 0)
        return false;
    *faceCount = (int)face->num_faces;
    bool named = false;
    if (face->family_name != nullptr)
    {
        // The names belong to the face, so they are copied before FT_Done_Face releases it.
        family = face->family_name;
        styleName = face->style_name != nullptr ? face->style_name : "";
        styleFlags = (unsigned)face->style_flags;
        faceFlags = (unsigned)face->face_flags;
        named = true;
    }
    FT_Done_Face(face);
    return named;
}

void ReadFontFiles()
{
    gOSFontMap = ORVEX_NEW(OSFontMap, kMemFont)();
    std::vector<std::string> paths;
    GetFontPaths(paths);
    for (const std::string& path : paths)
    {
        // Starts at 1 so that face 0 is tried; opening it then sets the real count. A file with
        // three faces goes on to 1 and 2, while one that cannot be opened ends after a single try.
        int faceCount = 1;
        for (int j = 0; j < faceCount; ++j)
        {
            std::string family, styleName;
            unsigned styleFlags = 0, faceFlags = 0;
            if (!GetFontMetadata(path, family, styleName, styleFlags, faceFlags, j, &faceCount))
                continue;
            // Faces that hold bitmaps alone are left out.
            if ((faceFlags & FT_FACE_FLAG_SCALABLE) == 0)
                continue;
            const FontRef key(family, StyleFromFreeTypeFlags(styleFlags));
            const OSFont value = {path, j};
            // Several faces can share a key, since "Light" and "Regular" both have style 0. The
            // first one found is kept until a face whose style name is the plain one for that
            // style arrives: "Regular" replaces "Light", but a later "Light" does not replace
            // "Regular".
            OSFontMap::iterator found = gOSFontMap->find(key);
            if (found == gOSFontMap->end())
                gOSFontMap->insert(std::make_pair(key, value));
            else if ((found->second.path != path || found->second.index != j) &&
                     styleName == CanonicalStyleName(key.style))
                found->second = value;
        }
    }
}

const OSFont* FindOSFont(const FontRef& ref)
{
    if (gOSFontMap == nullptr)
        ReadFontFiles();
    // The result points into the map, and so is valid until the map is deleted.
    OSFontMap::const_iterator found = gOSFontMap->find(ref);
    return found != gOSFontMap->end() ? &found->second : nullptr;
}

const std::vector<std::string>& GetFallbacks()
{
    GetFontsManager::StaticInitialize();
    // An empty list means not yet filled, so the names are added once and again after a
    // StaticDestroy.
    if (gFontFallbacks->empty())
    {
        static const char* const kFallbacks[] = {"Arial", "Arial Unicode MS", "Microsoft Sans Serif",
                                                 "Microsoft YaHei", "Gulim", "MS Gothic", "LastResort",
                                                 // This machine's own fonts end the list.
                                                 "DejaVu Sans"};
        for (const char* name : kFallbacks)
            gFontFallbacks->push_back(name);
    }
    return *gFontFallbacks;
}
