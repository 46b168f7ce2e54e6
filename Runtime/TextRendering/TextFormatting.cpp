/*
 * Turns the inline tags of a UTF-16 string into a flat list of format changes and applies such
 * changes to a stack of formats. GetFormatString drives the parsing: GetTag recognises a tag and
 * leaves the position behind its name, and the parameter readers carry on from there to the
 * closing ">". ValidateFormat then accepts or rejects the list as a whole, so one badly nested tag
 * turns off formatting for the entire string. Consumers later feed the accepted changes to
 * PushFormat in order.
 */
#include "Runtime/TextRendering/TextFormatting.h"

#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// The index in this table is the tag id. kFormattingTagFlags runs in the same order and the kTag
// constants name positions in it, so the three must change together.
const char* const kFormattingTagStrings[] = {"b",    "i", "color", "size",  "material",
                                             "quad", "x", "y",     "width", "height"};
const int kTagCount = 10;
const UInt32 kFormattingTagFlags[] = {
    kFormatBold, kFormatItalic, kFormatColor, kFormatSize, kFormatMaterial, kFormatImage, 0, 0, 0, 0};
enum
{
    kTagColor = 2,
    kTagSize = 3,
    kTagMaterial = 4,
    kTagQuad = 5,
    kTagX = 6,
};

const char* const kFormattingHTMLColorStrings[] = {
    "red",     "cyan",  "blue",   "darkblue", "lightblue", "purple", "yellow", "lime",
    "fuchsia", "white", "silver", "grey",     "black",     "orange", "brown",  "maroon",
    "green",   "olive", "navy",   "teal",     "aqua",      "magenta"};
const UInt8 kFormattingHTMLColorValues[][3] = {
    {255, 0, 0},   {0, 255, 255}, {0, 0, 255},   {0, 0, 160},     {173, 216, 230}, {128, 0, 128},
    {255, 255, 0}, {0, 255, 0},   {255, 0, 255}, {255, 255, 255}, {192, 192, 192}, {128, 128, 128},
    {0, 0, 0},     {255, 165, 0}, {165, 42, 42}, {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
    {0, 0, 128},   {0, 128, 128}, {0, 255, 255}, {255, 0, 255}};
static_assert(sizeof(kFormattingHTMLColorStrings) / sizeof(kFormattingHTMLColorStrings[0]) ==
                  sizeof(kFormattingHTMLColorValues) / sizeof(kFormattingHTMLColorValues[0]),
              "every colour name has a value");

// Sizes from text are outside input: kept within what a glyph texture can hold.
const int kMaxFormatSize = 4096;

inline char LowByte(UInt16 unit)
{
    return (char)(unit & 0xFF);
}

inline char FoldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c;
}

// Whether name stands at pos (case-folded low bytes), all of it inside the text.
bool MatchesAt(const UTF16String& text, int pos, const char* name)
{
    const int n = (int)strlen(name);
    if (pos < 0 || pos + n > text.length)
        return false;
    for (int i = 0; i < n; ++i)
        if (FoldCase(LowByte(text.text[pos + i])) != name[i])
            return false;
    return true;
}

// Negative sizes become 0, which stands for the font's own size.
int ClampedSize(int value)
{
    return std::min(std::max(value, 0), kMaxFormatSize);
}

// Leaves out as it was when the text is not a number. "inf" and "nan" do parse, which is why
// ParseImageParameters checks its rectangle afterwards.
void ReadFloat(const std::string& value, float& out)
{
    float read = 0.0f;
    if (sscanf(value.c_str(), "%f", &read) == 1)
        out = read;
}
} // namespace

// Opening changes push a copy of the current format with only the flagged fields replaced, so
// closing a tag is a plain pop. Style bits add up: italic inside bold gives 1 | 2 = 3.
void FormatStack::PushFormat(const TextFormatChange& change)
{
    if (change.flags & kFormatPop)
    {
        // A list that passed validation never pops the base; a stray close keeps it.
        if (size() > 1)
            pop_back();
        return;
    }
    TextFormat format = back();
    if (change.flags & kFormatBold)
        format.style |= 1;
    if (change.flags & kFormatItalic)
        format.style |= 2;
    if (change.flags & kFormatColor)
        format.color = change.color;
    if (change.flags & kFormatSize)
        format.size = change.size;
    if (change.flags & kFormatMaterial)
        format.material = change.material;
    push_back(format);
}

// Recognises the name only; pos moves only on success, so the caller can step on from the same "<"
// after a failure.
int GetTag(const UTF16String& text, int& pos, bool& closing)
{
    if (pos < 0 || pos >= text.length - 1 || LowByte(text.text[pos]) != '<')
        return -1;
    int nameStart = pos + 1;
    closing = LowByte(text.text[nameStart]) == '/';
    if (closing)
        ++nameStart;
    for (int id = 0; id < kTagCount; ++id)
    {
        const char* name = kFormattingTagStrings[id];
        if (!MatchesAt(text, nameStart, name))
            continue;
        const int after = nameStart + (int)strlen(name);
        if (after >= text.length)
            continue;
        const char c = LowByte(text.text[after]);
        // The unit after the name decides. "=" needs an opening tag, a space is accepted only
        // after "quad", and ">" always is; "<bold>" fails because "o" follows the "b".
        if ((c == '=' && !closing) || (c == ' ' && id == kTagQuad) || c == '>')
        {
            pos = after;
            return id;
        }
    }
    return -1;
}

std::string GetParameter(const UTF16String& text, int& pos, bool stopAtSpace)
{
    std::string value;
    if (pos < 0 || pos >= text.length || LowByte(text.text[pos]) != '=')
        return value;
    ++pos;
    while (pos < text.length)
    {
        const char c = LowByte(text.text[pos]);
        if (c == '>' || (stopAtSpace && c == ' '))
            break;
        value.push_back(c);
        ++pos;
    }
    // Matching quotes are removed only around at least one character, so a bare pair of quotes
    // stays as it is.
    if (value.size() >= 3 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
        value = value.substr(1, value.size() - 2);
    return value;
}

// Accepts a colour name in any case or "#" with 3, 4, 6 or 8 digits. Unknown names and other
// lengths give opaque white.
ColorRGBA32 ParseHTMLColor(std::string value)
{
    ColorRGBA32 color(255, 255, 255, 255);
    if (value.empty() || value[0] != '#')
    {
        std::string folded = value;
        for (char& c : folded)
            c = FoldCase(c);
        for (size_t i = 0; i < sizeof(kFormattingHTMLColorStrings) / sizeof(kFormattingHTMLColorStrings[0]);
             ++i)
            if (folded == kFormattingHTMLColorStrings[i])
                return ColorRGBA32(kFormattingHTMLColorValues[i][0], kFormattingHTMLColorValues[i][1],
                                   kFormattingHTMLColorValues[i][2], 255);
        return color;
    }
    // Short forms double each digit: "#f80" becomes "#ff8800", which is 255, 136, 0 with alpha
    // 255.
    if (value.size() == 4 || value.size() == 5)
    {
        std::string doubled = "#";
        for (size_t i = 1; i < value.size(); ++i)
            doubled.append(2, value[i]);
        value = doubled;
    }
    if (value.size() != 7 && value.size() != 9)
        return color;
    UInt8 bytes[4] = {255, 255, 255, 255};
    HexStringToBytes(value.c_str() + 1, (value.size() - 1) / 2, bytes);
    return ColorRGBA32(bytes[0], bytes[1], bytes[2], value.size() == 9 ? bytes[3] : 255);
}

// Scans for "name=" at each position and steps over what it does not know, so parameters may come
// in any order. Values end at a space, even inside quotes.
void ParseImageParameters(const UTF16String& text, int& pos, TextFormatChange& change)
{
    while (pos < text.length && LowByte(text.text[pos]) != '>')
    {
        int id = 0;
        for (; id < kTagCount; ++id)
        {
            const char* name = kFormattingTagStrings[id];
            const int n = (int)strlen(name);
            if (MatchesAt(text, pos, name) && pos + n < text.length && LowByte(text.text[pos + n]) == '=')
                break;
        }
        if (id == kTagCount)
        {
            ++pos;
            continue;
        }
        pos += (int)strlen(kFormattingTagStrings[id]);
        const std::string value = GetParameter(text, pos, true);
        switch (id)
        {
        case kTagColor:
            change.flags |= kFormatColor;
            change.color = ParseHTMLColor(value);
            break;
        case kTagSize:
            change.flags |= kFormatSize;
            change.size = ClampedSize(StringToInt(value.c_str()));
            break;
        case kTagMaterial:
            change.flags |= kFormatMaterial;
            change.material = StringToInt(value.c_str());
            break;
        case kTagX:
        case kTagX + 1:
        case kTagX + 2:
        case kTagX + 3:
            // The ids of x, y, width and height are consecutive, so width, id 8, lands in
            // imageRect[2].
            ReadFloat(value, change.imageRect[id - kTagX]);
            break;
        default:
            break;
        }
    }
    // The rectangle places an image: values that would divide by zero or spread NaN fall back.
    bool usable = change.imageRect[3] != 0.0f;
    for (float v : change.imageRect)
        usable = usable && std::isfinite(v);
    if (!usable)
    {
        change.imageRect[0] = change.imageRect[1] = 0.0f;
        change.imageRect[2] = change.imageRect[3] = 1.0f;
    }
}

// Checks strict nesting: a close must carry the same flags as the innermost open change.
// "<b><i></b></i>" fails at "</b>", and a tag left open fails at the end.
bool ValidateFormat(const std::vector<TextFormatChange>& changes)
{
    std::vector<UInt32> open;
    for (const TextFormatChange& change : changes)
    {
        if (change.flags & kFormatPop)
        {
            if (open.empty() || open.back() != (change.flags & ~(UInt32)kFormatPop))
                return false;
            open.pop_back();
        }
        else
            open.push_back(change.flags);
    }
    return open.empty();
}

void GetFormatString(const UTF16String& text, std::vector<TextFormatChange>& changes, float scale)
{
    int pos = 0;
    while (pos < text.length)
    {
        const int start = pos;
        bool closing = false;
        const int id = GetTag(text, pos, closing);
        if (id < 0)
        {
            pos = start + 1;
            continue;
        }
        TextFormatChange change;
        change.startIndex = start;
        if (closing)
            change.flags = kFormatPop | kFormattingTagFlags[id];
        else
            change.flags = id >= kTagX ? (UInt32)kFormatPop : kFormattingTagFlags[id];
        if (!closing)
        {
            switch (id)
            {
            case kTagColor:
                change.color = ParseHTMLColor(GetParameter(text, pos, false));
                break;
            case kTagSize:
            {
                // Rounds to the nearest whole size: 13 at scale 1.5 is 19.5 and becomes 20. The
                // self-comparison is false only for NaN, which gives 0.
                const float scaled = std::floor(
                    (float)ClampedSize(StringToInt(GetParameter(text, pos, false).c_str())) * scale + 0.5f);
                // The scale is the caller's; the result stays an int whatever it is.
                change.size = scaled == scaled ? (int)std::min(std::max(scaled, -1.0e9f), 1.0e9f) : 0;
                break;
            }
            case kTagMaterial:
                change.material = StringToInt(GetParameter(text, pos, false).c_str());
                break;
            case kTagQuad:
                ParseImageParameters(text, pos, change);
                break;
            default:
                break;
            }
        }
        // Counts both the "<" and the ">": "<b>" at 0 leaves pos on 2 and has length 3. A quad cut
        // off by the text's end gets a length one past it, so consumers have to clamp.
        change.length = pos - start + 1;
        changes.push_back(change);
        if (id == kTagQuad)
        {
            // A quad has no closing tag, so its close is added here. It copies the flags because
            // parameters such as a colour may have added to them, and validation compares them
            // all.
            TextFormatChange closer = change;
            closer.flags |= kFormatPop;
            closer.length = 0;
            changes.push_back(closer);
        }
        pos = pos + 1;
    }
    // The whole list is judged, including entries it held before the call.
    if (!ValidateFormat(changes))
        changes.clear();
}
