#include "PlatformDependent/Common/UnicodeInputView.h"

#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/UTF8.h"

bool gKeyEventHandledByInputManager = false;
bool gKeyEventHandledByCarbon = false;

namespace
{
UnicodeInputView* g_EventCurrentInputView = nullptr;

InputEvent KeyDownEvent(int keyCode, char16_t character)
{
    InputEvent event;
    event.Init();
    event.type = InputEvent::kKeyDown;
    event.keycode = (unsigned short)keyCode;
    event.character = character;
    return event;
}
} // namespace

UnicodeInputView::UnicodeInputView()
    : m_KeyEventNotHandledByInputManager(false)
    , m_DidGenerateKeyEvent(false)
    , m_PassEventDown(false)
    , m_KeyCode(0)
    , m_MarkedText(nullptr)
    , m_TextInputForwardingWindow(nullptr)
{
}

UnicodeInputView::~UnicodeInputView()
{
    delete m_MarkedText;
    if (g_EventCurrentInputView == this)
        g_EventCurrentInputView = nullptr;
}

void UnicodeInputView::setCurrentEventInputView(UnicodeInputView* view)
{
    g_EventCurrentInputView = view;
}

UnicodeInputView* UnicodeInputView::getCurrentEventInputView()
{
    return g_EventCurrentInputView;
}

bool UnicodeInputView::sendInputEvent(const InputEvent& event)
{
    GUIEventManager* events = GetGUIEventManager();
    if (events == nullptr)
        return false;
    events->QueueEvent(event);
    return true;
}

bool UnicodeInputView::handleInputEventLikeWindows(InputEvent& event)
{
    bool queued = false;
    if (event.character != 0 && event.keycode != 0 && event.type == InputEvent::kKeyDown &&
        !(event.modifiers & InputEvent::kCommand))
    {
        InputEvent keyOnly = event;
        keyOnly.character = 0;
        queued = sendInputEvent(keyOnly);
        event.keycode = 0;
    }
    else if (event.keycode != 0)
        event.character = 0;
    return sendInputEvent(event) || queued;
}

void UnicodeInputView::abandonMarkedText()
{
    if (m_MarkedText != nullptr)
    {
        const std::u16string text = *m_MarkedText;
        insertText(text);
    }
    NSCurrentInputManager().MarkedTextAbandoned(*this);
    unmarkText();
}

bool UnicodeInputView::resignFirstResponder()
{
    abandonMarkedText();
    return true;
}

bool UnicodeInputView::becomeFirstResponder()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    return true;
}

void UnicodeInputView::keyDown(NSEvent& event)
{
    InputEvent keyEvent(&event, this, true);
    m_KeyCode = keyEvent.keycode;
    gKeyEventHandledByInputManager = false;
    m_DidGenerateKeyEvent = false;
    m_PassEventDown = false;
    gKeyEventHandledByCarbon = false;

    InputManager* input = GetInputManagerPtr();
    if (input != nullptr && input->GetEnableIMEComposition())
    {
        m_KeyEventNotHandledByInputManager = false;
        NSCurrentInputManager().InterpretKeyEvent(event, *this);
    }
    else
        m_KeyEventNotHandledByInputManager = true;
    if (gKeyEventHandledByCarbon)
        return;

    if (!m_KeyEventNotHandledByInputManager)
    {
        const bool delivered = m_DidGenerateKeyEvent ||
                               ((keyEvent.modifiers & InputEvent::kFunctionKey) && keyEvent.keycode != 8);
        if (keyEvent.keycode == 8 && gKeyEventHandledByInputManager)
            keyEvent.keycode = 0;
        keyEvent.character = 0; // text arrives through insertText only
        if (delivered)
            return;
    }
    if (keyEvent.keycode == 8 || keyEvent.keycode == 27)
        abandonMarkedText();
    m_PassEventDown = !handleInputEventLikeWindows(keyEvent);
}

bool UnicodeInputView::keyUp(NSEvent& event)
{
    InputEvent keyEvent(&event, this, true);
    return handleInputEventLikeWindows(keyEvent);
}

void UnicodeInputView::insertText(const std::u16string& text)
{
    bool queued = sendInputEvent(KeyDownEvent(m_KeyCode, 0));
    for (char16_t unit : text)
    {
        m_DidGenerateKeyEvent = true;
        queued = sendInputEvent(KeyDownEvent(0, unit)) || queued;
    }
    m_PassEventDown = !queued;
    unmarkText();
}

void UnicodeInputView::setMarkedText(const std::u16string& text)
{
    gKeyEventHandledByInputManager = true;
    std::string utf8;
    dynamic_array<UInt16> units(kMemTempAlloc);
    for (char16_t unit : text)
        units.push_back((UInt16)unit);
    if (InputManager* input = GetInputManagerPtr())
    {
        // Text that is not valid UTF-16 keeps only its valid part.
        if (ConvertUTF16toUTF8(units, utf8))
            input->m_CompositionString = utf8;
    }
    delete m_MarkedText;
    m_MarkedText = new std::u16string(text);
}

void UnicodeInputView::unmarkText()
{
    if (InputManager* input = GetInputManagerPtr())
        input->m_CompositionString.clear();
    delete m_MarkedText;
    m_MarkedText = nullptr;
}

bool UnicodeInputView::hasMarkedText() const
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && !input->m_CompositionString.empty();
}

void UnicodeInputView::doCommandBySelector(const char*)
{
    m_KeyEventNotHandledByInputManager = true;
}

NSPoint UnicodeInputView::firstRectForCharacterRange() const
{
    InputManager* input = GetInputManagerPtr();
    const Vector2f cursor = input ? input->m_CompositionCursorPos : Vector2f(0, 0);
    // 15 below the text line, so the candidate window does not cover it.
    NSPoint point{frame.origin.x + cursor.x, frame.origin.y + frame.height - 15.0 - cursor.y};
    return point;
}
