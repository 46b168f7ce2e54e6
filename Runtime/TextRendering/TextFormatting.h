#pragma once

// Rich text: inline tags that change style, colour, size and material of the text after them, and
// inline images (quads). The tags stay in the string; consumers walk the change list with a
// FormatStack and skip each tag's code units. Main thread only.

#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/Types.h"

#include <string>
#include <vector>

struct UTF16String;

enum
{
    kFormatBold = 1,
    kFormatItalic = 2,
    kFormatColor = 4,
    kFormatSize = 8,
    kFormatMaterial = 16,
    kFormatImage = 32,
    kFormatPop = 0x8000, // ends the innermost open change
};

// One recognised tag.
struct TextFormatChange
{
    int startIndex = 0; // the tag's "<"
    int length = 0;     // code units the tag occupies; a quad's closing copy has 0
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int size = 0;
    int material = 0;
    float imageRect[4] = {0.0f, 0.0f, 1.0f, 1.0f}; // x, y, width, height in the texture
    UInt32 flags = 0;
};
static_assert(sizeof(TextFormatChange) == 40, "a format change is 40 bytes");

// The format in force at a position.
struct TextFormat
{
    int style = 0; // bit 0 bold, bit 1 italic
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int size = 0; // 0: the font's own
    int material = 0;
    float imageRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

// The bottom entry is the owner's base format and is never popped.
class FormatStack : public std::vector<TextFormat>
{
  public:
    explicit FormatStack(const TextFormat& base) { push_back(base); }
    void PushFormat(const TextFormatChange& change);
    const TextFormat& Current() const { return back(); }
};

// Appends the changes of text in string order; scale multiplies size tags. An unbalanced list is
// emptied.
void GetFormatString(const UTF16String& text, std::vector<TextFormatChange>& changes, float scale);
// The tag id (0 to 9) of a tag at pos, or -1; on success pos is on the code unit after the name.
int GetTag(const UTF16String& text, int& pos, bool& closing);
// The value after an "=" at pos; pos ends on the code unit that ended it.
std::string GetParameter(const UTF16String& text, int& pos, bool stopAtSpace);
ColorRGBA32 ParseHTMLColor(std::string value);
// A quad's parameters; pos ends on its ">" or the text's end.
void ParseImageParameters(const UTF16String& text, int& pos, TextFormatChange& change);
bool ValidateFormat(const std::vector<TextFormatChange>& changes);
