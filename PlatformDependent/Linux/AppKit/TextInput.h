#pragma once

// Stands for the text-input side of AppKit: a view that takes text (the text-input protocol)
// and the input method that interprets its key events. The plain method (no composition)
// inserts a key's characters, or names a command for keys without printable text; a scripted
// method lets tests compose text as an input method would. Under X the back end's input method
// (XIM) is the current one when it opens.

#include "PlatformDependent/Linux/AppKit/AppKit.h"

#include <string>
#include <vector>

struct NSRange
{
    unsigned long location;
    unsigned long length;
};
const unsigned long NSNotFound = 0x7FFFFFFF;

class NSTextInputClient
{
  public:
    // The current input method forgets a client that goes.
    virtual ~NSTextInputClient();
    virtual void insertText(const std::u16string& text) = 0;
    virtual void setMarkedText(const std::u16string& text) = 0;
    virtual void unmarkText() = 0;
    virtual bool hasMarkedText() const = 0;
    virtual void doCommandBySelector(const char* selector) = 0;
    // The rest of the protocol; a client without a text store answers "nothing": no ranges, no
    // characters, no attributes.
    virtual NSRange markedRange() const { return NSRange{NSNotFound, 0}; }
    virtual NSRange selectedRange() const { return NSRange{NSNotFound, 0}; }
    virtual unsigned long characterIndexForPoint(NSPoint) const { return NSNotFound; }
    // The characters of the range, null for none.
    virtual const std::u16string* attributedSubstringFromRange(NSRange) const { return nullptr; }
    virtual std::vector<std::string> validAttributesForMarkedText() const { return std::vector<std::string>(); }
    // What identifies the conversation with the input method.
    virtual const void* conversationIdentifier() const { return this; }
    // Where the candidate window goes, in screen coordinates.
    virtual NSRect firstRectForCharacterRange(NSRange) const { return NSRect(); }
};

class NSInputManager
{
  public:
    virtual ~NSInputManager() {}
    // interpretKeyEvents: the client hears of the key through the protocol.
    virtual void InterpretKeyEvent(const NSEvent& event, NSTextInputClient& client) = 0;
    // The client gave up its marked text (it was committed).
    virtual void MarkedTextAbandoned(NSTextInputClient&) {}
    // The client is going; a method that talks to it later must forget it.
    virtual void ForgetClient(const NSTextInputClient&) {}
};

// The plain method: characters of 32 and up (not the private-use function keys) are inserted;
// other keys become "noop:" commands.
class PlainInputManager : public NSInputManager
{
  public:
    void InterpretKeyEvent(const NSEvent& event, NSTextInputClient& client) override;
};

// The current input method; the plain one unless set (null restores it).
NSInputManager& NSCurrentInputManager();
void NSSetCurrentInputManager(NSInputManager* manager);
