#pragma once

// The X input method's side of text input, free of X types so that it can be driven directly:
// the input context's preedit (started, drawn piecewise, done) becomes the marked text of the
// text input client that last interpreted a key, and committed text arrives in key events'
// characters as the plain method's does. The X back end opens the method and feeds this.

#include "PlatformDependent/Linux/AppKit/TextInput.h"

#include <cstddef>
#include <string>

// Text from the input method, in UTF-8; a malformed byte is dropped and decoding resumes at the
// next byte, so only the bad bytes are lost.
std::u32string CodePointsFromInputMethodUTF8(const char* bytes, size_t length);
std::u16string UTF16FromInputMethodUTF8(const char* bytes, size_t length);
std::u16string UTF16FromCodePoints(const std::u32string& codePoints);

class XIMInputManager : public PlainInputManager
{
  public:
    // Keys the method let through are plain keys; it remembers the client for the preedit.
    void InterpretKeyEvent(const NSEvent& event, NSTextInputClient& client) override;
    // The client committed its marked text itself: the method's composition is reset.
    void MarkedTextAbandoned(NSTextInputClient& client) override;
    void ForgetClient(const NSTextInputClient& client) override;

    void PreeditStart();
    // Replaces changeLength characters at changeFirst by text; the method's numbers are clamped
    // to the preedit it has drawn.
    void PreeditDraw(int changeFirst, int changeLength, const std::u32string& text);
    void PreeditDone();
    const std::u32string& Preedit() const { return m_Preedit; }

  protected:
    // Tells the input context to drop its composition.
    virtual void ResetContext() {}

  private:
    void ShowPreedit();
    NSTextInputClient* m_Client = nullptr; // not owned; forgotten when it goes
    std::u32string m_Preedit;
};
