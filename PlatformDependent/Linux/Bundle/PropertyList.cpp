/*
 * Parses XML property lists into a tree of PropertyList nodes by recursive descent.
 * ReadPropertyListFile loads a bounded file and passes it to ParsePropertyList, which runs a
 * Reader over the text. The Reader keeps one cursor, m_At, that its helpers move forward past what
 * they accept; Value calls itself for array items and dictionary entries. A failure at any level
 * returns null and drops the partly built tree, so callers get a whole list or nothing.
 */
#include "PlatformDependent/Linux/Bundle/PropertyList.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const size_t kMaxFileBytes = 4 * 1024 * 1024;
const int kMaxDepth = 64;

// Holds a reference to the text, not a copy, so the string must outlive the Reader. The cursor
// stays at or below the text's size, which keeps the compare calls from throwing. After a failure
// the cursor may stand anywhere, and parsing is not resumed.
class Reader
{
  public:
    explicit Reader(const std::string& text)
        : m_Text(text)
    {
    }

    // Accepts one plist element holding exactly one value. A second value makes Close fail, and
    // text after the closing tag makes the final position test fail.
    std::unique_ptr<PropertyList> Document()
    {
        SkipMisc();
        if (!Open("plist"))
            return nullptr;
        SkipMisc();
        std::unique_ptr<PropertyList> value = Value(0);
        SkipMisc();
        if (value == nullptr || !Close("plist"))
            return nullptr;
        SkipMisc();
        return m_At == m_Text.size() ? std::move(value) : nullptr;
    }

  private:
    const std::string& m_Text;
    size_t m_At = 0;

    bool StartsWith(const char* text) const { return m_Text.compare(m_At, strlen(text), text) == 0; }
    void SkipSpace()
    {
        while (m_At < m_Text.size() && strchr(" \t\r\n", m_Text[m_At]) != nullptr)
            ++m_At;
    }
    // Blanks, the declaration, the document type and comments.
    void SkipMisc()
    {
        for (;;)
        {
            SkipSpace();
            // The comment test must come before the plain "<!" test: a comment may contain '>',
            // and would otherwise be cut off there.
            const char* end = StartsWith("<?")     ? "?>"
                              : StartsWith("<!--") ? "-->"
                              : StartsWith("<!")   ? ">"
                                                   : nullptr;
            if (end == nullptr)
                return;
            const size_t found = m_Text.find(end, m_At);
            // An unterminated construct moves the cursor to the end, where the next Open or Close
            // fails.
            m_At = found == std::string::npos ? m_Text.size() : found + strlen(end);
        }
    }
    // "<name ...>" (attributes skipped); an empty element "<name/>" sets empty.
    bool Open(const char* name, bool* empty = nullptr)
    {
        const size_t length = strlen(name);
        if (!StartsWith("<") || m_Text.compare(m_At + 1, length, name) != 0)
            return false;
        // The character after the name must end it, so that "<dictionary>" is not taken for
        // "<dict>".
        const size_t after = m_At + 1 + length;
        if (after >= m_Text.size() || strchr(" \t\r\n/>", m_Text[after]) == nullptr)
            return false;
        const size_t close = m_Text.find('>', after);
        if (close == std::string::npos)
            return false;
        const bool isEmpty = m_Text[close - 1] == '/';
        // A caller that passes no empty flag needs content, so "<plist/>" and "<key/>" are
        // refused.
        if (isEmpty && empty == nullptr)
            return false;
        if (empty != nullptr)
            *empty = isEmpty;
        m_At = close + 1;
        return true;
    }
    // The tag must match exactly; blanks inside it, as in "</dict >", are not accepted.
    bool Close(const char* name)
    {
        SkipMisc();
        const std::string tag = std::string("</") + name + ">";
        if (!StartsWith(tag.c_str()))
            return false;
        m_At += tag.size();
        return true;
    }
    // Character data up to the closing tag, with the predefined entities and character references.
    bool Text(const char* name, std::string& out)
    {
        const std::string tag = std::string("</") + name + ">";
        // The closing tag is located first and bounds the decoding loop. The cursor moves past it
        // only once all the text has been decoded.
        const size_t end = m_Text.find(tag, m_At);
        if (end == std::string::npos)
            return false;
        out.clear();
        for (size_t i = m_At; i < end; ++i)
        {
            const char c = m_Text[i];
            // A '<' before the closing tag means a nested element, a comment or a CDATA section,
            // none of which is taken as text.
            if (c == '<')
                return false;
            if (c != '&')
            {
                out += c;
                continue;
            }
            const size_t semicolon = m_Text.find(';', i);
            // The reference has to end before the closing tag; a semicolon found further on
            // belongs to other text.
            if (semicolon == std::string::npos || semicolon > end)
                return false;
            const std::string entity = m_Text.substr(i + 1, semicolon - i - 1);
            if (entity == "amp")
                out += '&';
            else if (entity == "lt")
                out += '<';
            else if (entity == "gt")
                out += '>';
            else if (entity == "quot")
                out += '"';
            else if (entity == "apos")
                out += '\'';
            else if (entity.size() > 1 && entity[0] == '#')
            {
                // "&#x41;" skips "#x" and reads 41 in base 16, "&#65;" skips "#" and reads 65 in
                // base 10; both give 'A'.
                const bool hex = entity[1] == 'x';
                char* stop = nullptr;
                const unsigned long code = strtoul(entity.c_str() + (hex ? 2 : 1), &stop, hex ? 16 : 10);
                // Leftover characters, zero, surrogates and values above U+10FFFF are refused, so
                // AppendUTF8 gets just code points it can encode. "&#x;" has no digits, converts
                // to 0 and fails here too.
                if (stop == nullptr || *stop != '\0' || code == 0 || code > 0x10FFFF ||
                    (code >= 0xD800 && code <= 0xDFFF))
                    return false;
                AppendUTF8((unsigned)code, out);
            }
            else
                return false;
            i = semicolon;
        }
        m_At = end + tag.size();
        return true;
    }
    // Picks the shortest form for the code point. U+20AC falls in the three-byte range and becomes
    // E2 82 AC: the top 4 bits, then two groups of 6.
    static void AppendUTF8(unsigned code, std::string& out)
    {
        if (code < 0x80)
            out += (char)code;
        else if (code < 0x800)
        {
            out += (char)(0xC0 | (code >> 6));
            out += (char)(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            out += (char)(0xE0 | (code >> 12));
            out += (char)(0x80 | ((code >> 6) & 0x3F));
            out += (char)(0x80 | (code & 0x3F));
        }
        else
        {
            out += (char)(0xF0 | (code >> 18));
            out += (char)(0x80 | ((code >> 12) & 0x3F));
            out += (char)(0x80 | ((code >> 6) & 0x3F));
            out += (char)(0x80 | (code & 0x3F));
        }
    }
    // The text of an element that may also be written empty.
    bool TextOrEmpty(const char* name, std::string& out)
    {
        bool empty = false;
        if (!Open(name, &empty))
            return false;
        if (empty)
        {
            out.clear();
            return true;
        }
        return Text(name, out);
    }

    // Reads one value of whatever kind comes next and leaves the cursor behind its closing tag.
    // The outermost value has depth 0 and each container adds one; the limit bounds the recursion,
    // and so the stack a hostile nesting could use.
    std::unique_ptr<PropertyList> Value(int depth)
    {
        if (depth > kMaxDepth)
            return nullptr;
        SkipMisc();
        std::unique_ptr<PropertyList> value(new PropertyList);
        std::string text;
        bool empty = false;
        // The prefixes merely choose the branch; Open then checks the full element name.
        if (StartsWith("<string") || StartsWith("<date") || StartsWith("<data"))
        {
            const char* name = StartsWith("<string") ? "string" : StartsWith("<date") ? "date" : "data";
            if (!TextOrEmpty(name, value->string))
                return nullptr;
            value->type = PropertyList::kString;
        }
        else if (StartsWith("<integer"))
        {
            if (!TextOrEmpty("integer", text))
                return nullptr;
            // strtoll reports overflow through errno but does not clear it on success, so a stale
            // value would reject a good number.
            errno = 0;
            char* end = nullptr;
            const char* start = text.c_str();
            // Blanks are skipped by hand so that the "0x" test sees the first digit.
            while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r')
                ++start;
            // The base is chosen explicitly rather than left to strtoll: "0x1F" is 31, while "010"
            // stays 10 and is not read as octal.
            const bool hex = start[0] == '0' && (start[1] == 'x' || start[1] == 'X');
            value->integer = strtoll(start, &end, hex ? 16 : 10);
            // An empty element converts nothing, leaves end at start and is refused, as is a
            // number running into other characters, such as "12abc".
            if (errno != 0 || end == start || (*end != '\0' && strchr(" \t\r\n", *end) == nullptr))
                return nullptr;
            value->type = PropertyList::kInteger;
        }
        else if (StartsWith("<real"))
        {
            if (!TextOrEmpty("real", text))
                return nullptr;
            char* end = nullptr;
            value->real = strtod(text.c_str(), &end);
            if (end == text.c_str())
                return nullptr;
            value->type = PropertyList::kReal;
        }
        else if (StartsWith("<true") || StartsWith("<false"))
        {
            // Both "<true/>" and "<true></true>" are accepted.
            value->boolean = StartsWith("<true");
            if (!Open(value->boolean ? "true" : "false", &empty) ||
                (!empty && !Close(value->boolean ? "true" : "false")))
                return nullptr;
            value->type = PropertyList::kBoolean;
        }
        else if (StartsWith("<array"))
        {
            value->type = PropertyList::kArray;
            if (!Open("array", &empty))
                return nullptr;
            if (empty)
                return value;
            // At the end of the text Value finds no element and returns null, so a missing closing
            // tag ends the loop with a failure.
            for (SkipMisc(); !StartsWith("</array>"); SkipMisc())
            {
                std::unique_ptr<PropertyList> item = Value(depth + 1);
                if (item == nullptr)
                    return nullptr;
                value->array.push_back(std::move(item));
            }
            if (!Close("array"))
                return nullptr;
        }
        else if (StartsWith("<dict"))
        {
            value->type = PropertyList::kDictionary;
            if (!Open("dict", &empty))
                return nullptr;
            if (empty)
                return value;
            for (SkipMisc(); !StartsWith("</dict>"); SkipMisc())
            {
                std::string key;
                // Entries are strict pairs: a value without a key before it, or a key without a
                // value after it, rejects the whole list.
                if (!Open("key") || !Text("key", key))
                    return nullptr;
                std::unique_ptr<PropertyList> item = Value(depth + 1);
                if (item == nullptr)
                    return nullptr;
                value->dictionary[key] = std::move(item); // a repeated key: the last one counts
            }
            if (!Close("dict"))
                return nullptr;
        }
        else
            return nullptr;
        return value;
    }
};
} // namespace

// The entry stays owned by this dictionary, so the pointer is good only while the list lives and
// the entry is not replaced.
const PropertyList* PropertyList::Find(const std::string& key) const
{
    if (type != kDictionary)
        return nullptr;
    const auto found = dictionary.find(key);
    return found != dictionary.end() ? found->second.get() : nullptr;
}

std::unique_ptr<PropertyList> ParsePropertyList(const std::string& xml)
{
    return Reader(xml).Document();
}

std::unique_ptr<PropertyList> ReadPropertyListFile(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return nullptr;
    // Asks for one byte more than allowed: if that byte arrives, the file is too large and is
    // refused instead of being parsed cut short.
    std::string text(kMaxFileBytes + 1, '\0');
    text.resize(fread(&text[0], 1, text.size(), file));
    fclose(file);
    if (text.size() > kMaxFileBytes)
        return nullptr;
    return ParsePropertyList(text);
}
