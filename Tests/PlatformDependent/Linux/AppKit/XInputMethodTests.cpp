#include "PlatformDependent/Linux/AppKit/XInputMethod.h"

#include "PlatformDependent/Linux/AppKit/AppKit.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST(XInputMethodText, MalformedUTF8LosesOnlyTheBadBytes)
{
    struct Case
    {
        const char* bytes;     // what the input method sent
        const char16_t* units; // what reaches the view
    } cases[] = {
        {"ka", u"ka"},
        {"\xC3\xA9", u"\u00E9"},                       // two bytes
        {"\xE3\x81\x8B\xE3\x82\x93", u"\u304B\u3093"}, // three bytes each
        {"\xF0\x9F\x98\x80", u"\U0001F600"},           // four bytes: a surrogate pair
        {"a\xFFz", u"az"},                             // never a UTF-8 byte
        {"a\x80\xBFz", u"az"},                         // stray continuation bytes
        {"\xE3\x81x", u"x"},                           // a truncated sequence, then ASCII
        {"x\xE3\x81", u"x"},                           // truncated at the end
        {"\xC0\xAFq", u"q"},                           // overlong
        {"\xED\xA0\x80r", u"r"},                       // an encoded surrogate
        {"\xF4\x90\x80\x80s", u"s"},                   // past U+10FFFF
        {"\xC3\xC3\xA9", u"\u00E9"},                   // a lead without its tail before a good one
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string(c.units), UTF16FromInputMethodUTF8(c.bytes, std::strlen(c.bytes)))
            << c.bytes;
    EXPECT_EQ(u"", UTF16FromInputMethodUTF8(nullptr, 4));
}

// The text input client's side as the input method drives it.
class RecordingClient : public NSTextInputClient
{
  public:
    void insertText(const std::u16string& text) override { m_Inserted += text; }
    void setMarkedText(const std::u16string& text) override { m_Marked = text, m_IsMarked = true; }
    void unmarkText() override { m_Marked.clear(), m_IsMarked = false, ++m_Unmarks; }
    bool hasMarkedText() const override { return m_IsMarked; }
    void doCommandBySelector(const char*) override { ++m_Commands; }
    std::u16string m_Inserted, m_Marked;
    bool m_IsMarked = false;
    int m_Unmarks = 0, m_Commands = 0;
};

class ResettingInputManager : public XIMInputManager
{
  public:
    int m_Resets = 0;

  protected:
    void ResetContext() override { ++m_Resets; }
};

TEST(XInputMethodPreedit, DrawsAreAppliedAndClampedThenDone)
{
    ResettingInputManager method;
    RecordingClient client;
    method.PreeditDraw(0, 0, U"x"); // no client yet: only kept
    NSEvent key;
    key.type = NSKeyDown;
    key.characters = u"a";
    method.InterpretKeyEvent(key, client); // a key the method let through is plain
    EXPECT_EQ(u"a", client.m_Inserted);

    method.PreeditStart();
    EXPECT_TRUE(method.Preedit().empty());
    struct Step
    {
        int first, length;      // the change the method draws
        const char32_t* text;   // what replaces it
        const char16_t* marked; // the client's marked text afterwards
    } steps[] = {
        {0, 0, U"\u304B", u"\u304B"},
        {1, 0, U"\u3093", u"\u304B\u3093"},
        {0, 1, U"\u6F22", u"\u6F22\u3093"},               // replaces the first character
        {9, 4, U"\U0001F600", u"\u6F22\u3093\U0001F600"}, // past the end: appended
        {-3, 1, U"", u"\u3093\U0001F600"},                // a negative start is the start
        {1, 99, U"", u"\u3093"},                          // a length past the end stops there
    };
    for (const Step& step : steps)
    {
        method.PreeditDraw(step.first, step.length, step.text);
        EXPECT_EQ(std::u16string(step.marked), client.m_Marked) << step.first;
    }
    method.PreeditDraw(0, 1, U""); // all deleted: unmarked
    EXPECT_FALSE(client.m_IsMarked);
    method.PreeditDraw(0, 0, U"k");
    method.PreeditDone();
    EXPECT_FALSE(client.m_IsMarked);
    EXPECT_EQ(0, method.m_Resets);

    method.PreeditDraw(0, 0, U"k");
    method.MarkedTextAbandoned(client); // the client committed it: the context drops it
    EXPECT_EQ(1, method.m_Resets);
    EXPECT_TRUE(method.Preedit().empty());
}

TEST(XInputMethodPreedit, AGoneClientIsForgotten)
{
    ResettingInputManager method;
    NSSetCurrentInputManager(&method);
    {
        RecordingClient client;
        NSEvent key;
        method.InterpretKeyEvent(key, client);
    }
    method.PreeditDraw(0, 0, U"k"); // would reach the destroyed client
    method.PreeditDone();
    NSSetCurrentInputManager(nullptr);
    EXPECT_TRUE(method.Preedit().empty());
}
} // namespace
