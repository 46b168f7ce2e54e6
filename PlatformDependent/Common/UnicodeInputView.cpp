#include "PlatformDependent/Common/UnicodeInputView.h"

#include "Runtime/Misc/InputEvent.h"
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
    event.keyCode = (unsigned short)keyCode;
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
    if (event.character != 0 && event.keyCode != 0 && event.type == InputEvent::kKeyDown &&
        !(event.modifiers & InputEvent::kCommand))
    {
        InputEvent keyOnly = event;
        keyOnly.character = 0;
        queued = sendInputEvent(keyOnly);
        event.keyCode = 0;
    }
    else if (event.keyCode != 0)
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
    m_KeyCode = keyEvent.keyCode;
    gKeyEventHandledByInputManager = false;
    m_DidGenerateKeyEvent = false;
    m_PassEventDown = false;
    gKeyEventHandledByCarbon = false;

    InputManager* input = GetInputManagerPtr();
    if ((input != nullptr && input->GetEnableIMEComposition()) || getTextInputResponder() != nullptr)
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
                               ((keyEvent.modifiers & InputEvent::kFunctionKey) && keyEvent.keyCode != 8);
        if (keyEvent.keyCode == 8 && gKeyEventHandledByInputManager)
            keyEvent.keyCode = 0;
        keyEvent.character = 0; // text arrives through insertText only
        if (delivered)
            return;
    }
    if (keyEvent.keyCode == 8 || keyEvent.keyCode == 27)
        abandonMarkedText();
    m_PassEventDown = !handleInputEventLikeWindows(keyEvent);
}

bool UnicodeInputView::keyUp(NSEvent& event)
{
    InputEvent keyEvent(&event, this, true);
    return handleInputEventLikeWindows(keyEvent);
}

NSTextInputClient* UnicodeInputView::getTextInputResponder() const
{
    if (m_TextInputForwardingWindow == nullptr)
        return nullptr;
    NSTextInputClient* responder = dynamic_cast<NSTextInputClient*>(m_TextInputForwardingWindow->firstResponder);
    return responder != this ? responder : nullptr;
}

void UnicodeInputView::insertText(const std::u16string& text)
{
    if (NSTextInputClient* responder = getTextInputResponder())
    {
        m_DidGenerateKeyEvent = true;
        responder->insertText(text);
        return;
    }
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
    if (NSTextInputClient* responder = getTextInputResponder())
    {
        responder->setMarkedText(text);
        return;
    }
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
    if (NSTextInputClient* responder = getTextInputResponder())
    {
        responder->unmarkText();
        return;
    }
    if (InputManager* input = GetInputManagerPtr())
        input->m_CompositionString.clear();
    delete m_MarkedText;
    m_MarkedText = nullptr;
}

bool UnicodeInputView::hasMarkedText() const
{
    if (NSTextInputClient* responder = getTextInputResponder())
        return responder->hasMarkedText();
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && !input->m_CompositionString.empty();
}

void UnicodeInputView::doCommandBySelector(const char* selector)
{
    if (NSTextInputClient* responder = getTextInputResponder())
    {
        m_DidGenerateKeyEvent = true;
        responder->doCommandBySelector(selector);
        return;
    }
    m_KeyEventNotHandledByInputManager = true;
}

NSRange UnicodeInputView::markedRange() const
{
    if (NSTextInputClient* responder = getTextInputResponder())
        return responder->markedRange();
    return NSRange{NSNotFound, 0};
}

NSRange UnicodeInputView::selectedRange() const
{
    if (NSTextInputClient* responder = getTextInputResponder())
        return responder->selectedRange();
    return NSRange{NSNotFound, 0};
}

unsigned long UnicodeInputView::characterIndexForPoint(NSPoint point) const
{
    if (NSTextInputClient* responder = getTextInputResponder())
        return responder->characterIndexForPoint(point);
    return NSNotFound;
}

const std::u16string* UnicodeInputView::attributedSubstringFromRange(NSRange range) const
{
    if (NSTextInputClient* responder = getTextInputResponder())
        return responder->attributedSubstringFromRange(range);
    return nullptr;
}

std::vector<std::string> UnicodeInputView::validAttributesForMarkedText() const
{
    if (NSTextInputClient* responder = getTextInputResponder())
        return responder->validAttributesForMarkedText();
    return std::vector<std::string>();
}

const void* UnicodeInputView::conversationIdentifier() const
{
    if (NSTextInputClient* responder = getTextInputResponder())
        return responder->conversationIdentifier();
    return this;
}

NSRect UnicodeInputView::firstRectForCharacterRange(NSRange range) const
{
    if (NSTextInputClient* responder = getTextInputResponder())
        return responder->firstRectForCharacterRange(range);
    InputManager* input = GetInputManagerPtr();
    const Vector2f cursor = input ? input->m_CompositionCursorPos : Vector2f(0, 0);
    // 15 below the text line, so the candidate window does not cover it. The window's place is
    // kept top-down here while this point is bottom-up: it stays in window coordinates.
    NSRect rect;
    rect.origin = NSPoint{frame.origin.x + cursor.x, frame.origin.y + frame.height - 15.0 - cursor.y};
    return rect;
}
