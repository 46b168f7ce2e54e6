/*
 * Turns a key event into inserted text or a command and gives access to the input method in use,
 * falling back to a static plain one when none is set.
 */
#include "PlatformDependent/Linux/AppKit/TextInput.h"

#include "PlatformDependent/Linux/AppKit/AppKit.h"

namespace
{
PlainInputManager s_Plain;
NSInputManager* s_Current = nullptr;

bool IsText(char16_t unit)
{
    return unit >= 32 && unit != 127 && !(unit >= 0xF700 && unit <= 0xF8FF);
}
} // namespace

NSTextInputClient::~NSTextInputClient()
{
    // The derived client is already destroyed here, so a manager may use the reference only as an
    // identity.
    NSCurrentInputManager().ForgetClient(*this);
}

void PlainInputManager::InterpretKeyEvent(const NSEvent& event, NSTextInputClient& client)
{
    std::u16string text;
    for (char16_t unit : event.characters)
        if (IsText(unit))
            text.push_back(unit);
    // Command or Control makes even a printable key a command: Command with "a" yields "noop:".
    if (!text.empty() && !(event.modifierFlags & (NSCommandKeyMask | NSControlKeyMask)))
        client.insertText(text);
    else
        client.doCommandBySelector("noop:");
}

NSInputManager& NSCurrentInputManager()
{
    return s_Current ? *s_Current : s_Plain;
}

void NSSetCurrentInputManager(NSInputManager* manager)
{
    s_Current = manager;
}
