#pragma once

// The text input view: key presses, dead keys and input methods become the GUI's key events and
// the input manager's composition string. A plain key gives a key-code event followed by a
// character event; while an input method composes, the text lives in m_CompositionString, and
// committed text becomes one key down per UTF-16 unit.

#include "PlatformDependent/Linux/AppKit/AppKit.h"
#include "PlatformDependent/Linux/AppKit/TextInput.h"

struct InputEvent;

class UnicodeInputView : public NSView, public NSTextInputClient
{
  public:
    UnicodeInputView();
    ~UnicodeInputView() override;

    static void setCurrentEventInputView(UnicodeInputView* view);
    static UnicodeInputView* getCurrentEventInputView();

    // Queues a copy in the GUI event queue; true when queued.
    bool sendInputEvent(const InputEvent& event);
    // Splits a key down with both a key code and a character into two events.
    bool handleInputEventLikeWindows(InputEvent& event);
    // Commits the marked text, tells the input method, unmarks.
    void abandonMarkedText();
    void windowDidResignKey() { abandonMarkedText(); }
    bool resignFirstResponder();
    bool acceptsFirstResponder() const { return true; }
    bool becomeFirstResponder();

    virtual void keyDown(NSEvent& event);
    // False when nobody took the key up (it goes on to the next responder).
    virtual bool keyUp(NSEvent& event);

    // The text-input protocol.
    void insertText(const std::u16string& text) override;
    void setMarkedText(const std::u16string& text) override;
    void unmarkText() override;
    bool hasMarkedText() const override;
    void doCommandBySelector(const char* selector) override;
    NSRange markedRange() const override;
    NSRange selectedRange() const override;
    unsigned long characterIndexForPoint(NSPoint point) const override;
    const std::u16string* attributedSubstringFromRange(NSRange range) const override;
    std::vector<std::string> validAttributesForMarkedText() const override;
    const void* conversationIdentifier() const override;
    // A 0 x 0 rectangle at the composition cursor (window coordinates): where the candidate
    // window goes.
    NSRect firstRectForCharacterRange(NSRange range) const override;

    // The first responder of m_TextInputForwardingWindow when it takes text (a native text field);
    // every text-input call then goes to it. Null otherwise.
    NSTextInputClient* getTextInputResponder() const;

    bool m_KeyEventNotHandledByInputManager;
    bool m_DidGenerateKeyEvent;
    bool m_PassEventDown;
    int m_KeyCode;
    std::u16string* m_MarkedText; // owned; null without marked text
    NSWindow* m_TextInputForwardingWindow;
};

// Set while an input method turned the current key into marked text; set when the browser
// plug-in's text path already delivered the current key.
extern bool gKeyEventHandledByInputManager;
extern bool gKeyEventHandledByCarbon;
