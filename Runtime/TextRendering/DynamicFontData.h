#pragma once

// The FreeType faces one dynamic font has opened, by family and style. A null face records an
// open that failed, never retried. Faces of the font's own bytes read them in place, so the
// font's data outlives this record. Main thread only.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/TextRendering/OSFont.h"

#include <map>
#include <string>
#include <vector>

struct FT_FaceRec_;
typedef struct FT_FaceRec_* FT_Face;

namespace TextRenderingPrivate
{
class Font;

class DynamicFontData
{
  public:
    typedef std::map<FontRef, FT_Face> FaceMap;

    DynamicFontData() {}
    ~DynamicFontData();
    DynamicFontData(const DynamicFontData&) = delete;
    DynamicFontData& operator=(const DynamicFontData&) = delete;

    // Exactly that family and style: this font's map, the fallback fonts' maps, then the
    // installed fonts (opened into this map).
    FT_Face GetFaceForFontRef(const FontRef& ref, const std::vector<PPtr<Font>>& fallbackFonts);
    // A face of the family with the character: the style asked, else the regular one.
    FT_Face GetFaceForCharacterIfAvailableInFont(const FontRef& ref,
                                                 const std::vector<PPtr<Font>>& fallbackFonts, unsigned ch);
    // The names in order (" Bold" and " Italic" taken as style), then the fallback families.
    FT_Face GetFaceForCharacter(const std::vector<std::string>& names,
                                const std::vector<PPtr<Font>>& fallbackFonts, unsigned style, unsigned ch);
    // Ascent and line spacing at the pixel size from the first named family found.
    bool GetFontMetricsForFace(std::vector<std::string> names, int size,
                               const std::vector<PPtr<Font>>& fallbackFonts, float& ascent,
                               float& lineSpacing);

    FaceMap& GetFaces() { return m_Faces; }
    const FaceMap& GetFaces() const { return m_Faces; }

  private:
    FaceMap m_Faces;
};

// The object of the instance ID when it is loaded or can be loaded and is a T; else null.
template <class T> T* ResolveFontObject(int instanceID)
{
    Object* object = PPtr<Object>(instanceID);
    return object != nullptr && Object::IsDerivedFromClassID(object->GetClassID(), T::GetClassIDStatic())
               ? static_cast<T*>(object)
               : nullptr;
}

// FreeType's load flags for a rendering mode (0-3) at a pixel size.
int GetLoadTarget(int size, int renderingMode);
} // namespace TextRenderingPrivate
