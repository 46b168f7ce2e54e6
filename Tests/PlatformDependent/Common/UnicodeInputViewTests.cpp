#include "PlatformDependent/Common/UnicodeInputView.h"

#include "PlatformDependent/Common/GetInput.h"
#include "PlatformDependent/Linux/AppKit/XInputMethod.h"
#include "PlatformDependent/Linux/AppKit/XKeyMap.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Tests/Runtime/Input/InputManagerTestFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
// An input method that composes: letters extend the marked text, the space bar commits it, the
// backspace shortens it; other keys are plain.
class ComposingInputManager : public NSInputManager
{
  public:
    void InterpretKeyEvent(const NSEvent& event, NSTextInputClient& client) override
    {
        const char16_t c = event.characters.empty() ? 0 : event.characters[0];
        if (c >= u'a' && c <= u'z')
            client.setMarkedText(m_Marked += c);
        else if (c == u' ' && !m_Marked.empty())
        {
            client.insertText(m_Marked + u"!");
            m_Marked.clear();
        }
        else if (event.keyCode == 51 && !m_Marked.empty())
        {
            m_Marked.pop_back();
            client.setMarkedText(m_Marked);
        }
        else
            m_Plain.InterpretKeyEvent(event, client);
    }
    void MarkedTextAbandoned(NSTextInputClient&) override { m_Marked.clear(); }

  private:
    std::u16string m_Marked;
    PlainInputManager m_Plain;
};

class UnicodeInputViewTest : public InputManagerTest
{
  protected:
    void SetUp() override
    {
        InputManagerTest::SetUp();
        InitGUIEventManager();
        GetGUIEventManager()->ClearEvents();
        m_View.frame.height = 300;
    }
    void TearDown() override
    {
        NSSetCurrentInputManager(nullptr);
        GetGUIEventManager()->ClearEvents();
        InputManagerTest::TearDown();
    }
    void Press(unsigned short keyCode, const char16_t* characters, unsigned flags = 0)
    {
        NSEvent event;
        event.type = NSKeyDown;
        event.keyCode = keyCode;
        event.characters = characters;
        event.modifierFlags = flags;
        m_View.keyDown(event);
    }
    // The queued key events as (key code, character), oldest first; the queue is emptied.
    std::vector<std::pair<int, int>> Take()
    {
        std::vector<std::pair<int, int>> keys;
        InputEvent event;
        while (GetGUIEventManager()->PopEvent(event))
            keys.push_back({event.keyCode, event.character});
        return keys;
    }
    typedef std::vector<std::pair<int, int>> Keys;
    // Composition on, through a fresh composing input method.
    void UseComposingInputMethod()
    {
        m_Method = ComposingInputManager();
        NSSetCurrentInputManager(&m_Method);
        Input().m_IMECompositionMode = 1;
    }

    ComposingInputManager m_Method;

    UnicodeInputView m_View;
};

TEST_F(UnicodeInputViewTest, PlainKeysWithoutComposition)
{
    Input().m_IMECompositionMode = 2; // off
    Press(0, u"a");
    EXPECT_EQ((Keys{{97, 0}, {0, 97}}), Take());
    Press(8, u"c", NSCommandKeyMask);
    EXPECT_EQ((Keys{{99, 0}}), Take());
    Press(123, u"\uF702", NSFunctionKeyMask); // left arrow: a key code only
    EXPECT_EQ((Keys{{276, 0}}), Take());
}

TEST_F(UnicodeInputViewTest, PlainKeysThroughThePlainInputMethod)
{
    Input().m_IMECompositionMode = 1;
    Press(0, u"a");
    EXPECT_EQ((Keys{{97, 0}, {0, 97}}), Take());
    Press(53, u"\x1b"); // escape: a command, then the plain path (it has a character too)
    EXPECT_EQ((Keys{{27, 0}, {0, 27}}), Take());
}

TEST_F(UnicodeInputViewTest, CompositionUpdatesTheStringThenCommits)
{
    UseComposingInputMethod();
    // A composing key is queued by its key code only; its text waits in the composition.
    Press(40, u"k");
    Press(34, u"i");
    EXPECT_EQ((Keys{{'k', 0}, {'i', 0}}), Take());
    EXPECT_EQ("ki", Input().m_CompositionString);
    EXPECT_TRUE(m_View.hasMarkedText());

    Press(51, u"\x7f"); // the backspace edits the marked text and is queued without its code
    EXPECT_EQ("k", Input().m_CompositionString);
    EXPECT_EQ((Keys{{0, 0}}), Take());

    Press(49, u" ");
    EXPECT_EQ((Keys{{32, 0}, {0, 'k'}, {0, '!'}}), Take());
    EXPECT_EQ("", Input().m_CompositionString);
    EXPECT_FALSE(m_View.hasMarkedText());
}

// A native text field of another window: records what the protocol hands it.
class UnicodeInputViewTextField : public NSResponder, public NSTextInputClient
{
  public:
    void insertText(const std::u16string& text) override { inserted += text; }
    void setMarkedText(const std::u16string& text) override { marked = text; }
    void unmarkText() override { marked.clear(); }
    bool hasMarkedText() const override { return !marked.empty(); }
    void doCommandBySelector(const char* selector) override { commands += selector; }
    NSRange selectedRange() const override { return NSRange{2, 1}; }
    std::u16string inserted, marked;
    std::string commands;
};

TEST_F(UnicodeInputViewTest, WithoutATextStoreTheProtocolAnswersNothing)
{
    EXPECT_EQ(NSNotFound, m_View.markedRange().location);
    EXPECT_EQ(0u, m_View.selectedRange().length);
    EXPECT_EQ(NSNotFound, m_View.characterIndexForPoint(NSPoint{3, 4}));
    EXPECT_EQ(nullptr, m_View.attributedSubstringFromRange(NSRange{0, 1}));
    EXPECT_TRUE(m_View.validAttributesForMarkedText().empty());
    EXPECT_EQ(&m_View, m_View.conversationIdentifier());
    Input().m_CompositionCursorPos = Vector2f(10, 20);
    const NSRect rect = m_View.firstRectForCharacterRange(NSRange{0, 0});
    EXPECT_EQ(10.0, rect.origin.x);
    EXPECT_EQ(300.0 - 15.0 - 20.0, rect.origin.y);
    EXPECT_EQ(0.0, rect.width);
}

// With a forwarding window the text goes to its text field instead of the GUI.
TEST_F(UnicodeInputViewTest, ForwardingWindowTakesTheTextInput)
{
    Input().m_IMECompositionMode = 2; // off: the forwarding alone runs the input method
    NSWindow other;
    UnicodeInputViewTextField field;
    other.firstResponder = &field;
    m_View.m_TextInputForwardingWindow = &other;
    EXPECT_EQ(&field, m_View.getTextInputResponder());
    Press(0, u"a");
    EXPECT_EQ(u"a", field.inserted);
    EXPECT_TRUE(Take().empty());
    m_View.setMarkedText(u"ka");
    EXPECT_TRUE(m_View.hasMarkedText());
    EXPECT_EQ("", Input().m_CompositionString);
    EXPECT_EQ(2u, m_View.selectedRange().location);
    EXPECT_EQ(static_cast<const NSTextInputClient*>(&field), m_View.conversationIdentifier());
    m_View.unmarkText();
    EXPECT_FALSE(m_View.hasMarkedText());

    // A window whose first responder takes no text forwards nothing.
    NSResponder plain;
    other.firstResponder = &plain;
    EXPECT_EQ(nullptr, m_View.getTextInputResponder());
    m_View.m_TextInputForwardingWindow = nullptr;
}

TEST_F(UnicodeInputViewTest, EscapeCommitsMarkedTextFirst)
{
    UseComposingInputMethod();
    Press(40, u"k");
    Take();
    Press(53, u"\x1b");
    EXPECT_EQ((Keys{{27, 0}, {0, 'k'}, {27, 0}, {0, 27}}), Take());
    EXPECT_EQ("", Input().m_CompositionString);

    // Another path's composition string counts as marked text too; ending it types it.
    Input().m_CompositionString = "x";
    EXPECT_TRUE(m_View.hasMarkedText());
    ResetUnicodeInput();
    EXPECT_EQ((Keys{{0, 'x'}}), Take());
}

// The X input method's preedit is the composition string; its commit is a key event of its own
// (no key) carrying the text; escape while composing commits and resets the method.
TEST_F(UnicodeInputViewTest, XInputMethodPreeditAndCommit)
{
    XIMInputManager method;
    NSSetCurrentInputManager(&method);
    Input().m_IMECompositionMode = 1;
    Press(0, u"a"); // let through by the method: a plain key, and the view becomes its client
    EXPECT_EQ((Keys{{97, 0}, {0, 97}}), Take());

    method.PreeditStart();
    method.PreeditDraw(0, 0, U"\u304B\u3093");
    EXPECT_EQ("\xE3\x81\x8B\xE3\x82\x93", Input().m_CompositionString);
    EXPECT_TRUE(m_View.hasMarkedText());
    method.PreeditDraw(0, 2, U"\u6F22");
    EXPECT_EQ("\xE6\xBC\xA2", Input().m_CompositionString);
    EXPECT_TRUE(Take().empty()); // composing queues nothing
    method.PreeditDone();
    EXPECT_FALSE(m_View.hasMarkedText());
    Press(kNoVirtualKeyCode, u"\u6F22");
    EXPECT_EQ((Keys{{0, 0}, {0, 0x6F22}}), Take());

    method.PreeditDraw(0, 0, U"k");
    Press(53, u"\x1b");
    EXPECT_EQ((Keys{{27, 0}, {0, 'k'}, {27, 0}, {0, 27}}), Take());
    EXPECT_TRUE(method.Preedit().empty());
    EXPECT_EQ("", Input().m_CompositionString);
}
} // namespace
