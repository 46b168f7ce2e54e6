#include "PlatformDependent/Common/WebPluginInputEvents.h"

#include "PlatformDependent/Linux/UserDefaults/UserDefaults.h"

#include "PlatformDependent/Common/CocoaInputEvent.h"
#include "PlatformDependent/Common/GetInput.h"
#include "PlatformDependent/Common/UnicodeInputView.h"
#include "PlatformDependent/Linux/KeyboardLayout/KeyboardLayout.h"
#include "PlatformDependent/Linux/NPAPI/NPCocoaEvent.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/UTF8.h"

#include <cmath>
#include <string>

namespace
{
const int kMouseButton0 = 323;

UnicodeEventConverter* s_Converter = nullptr; // main thread

// Click tracking of event records.
Point lastClickPos = {0, 0};
UInt32 lastClickTime = 0;
int lastClickCount = 1;
bool gGotMouseDown = false;
Point gLastMouseEventPosition = {0, 0};

RegisterRuntimeInitializeAndCleanup s_UnicodeEventConverterCallbacks(InitializeUnicodeEventConverter,
                                                                     CleanupUnicodeEventConverter);

int ModifierWordToOrvexModifiers(UInt32 word)
{
    int modifiers = 0;
    if (word & kModifierCommand)
        modifiers |= InputEvent::kCommand;
    if (word & (kModifierShift | kModifierRightShift))
        modifiers |= InputEvent::kShift;
    if (word & (kModifierOption | kModifierRightOption))
        modifiers |= InputEvent::kAlt;
    if (word & (kModifierControl | kModifierRightControl))
        modifiers |= InputEvent::kControl;
    if (word & kModifierCapsLock)
        modifiers |= InputEvent::kCapsLock;
    return modifiers;
}

UInt16 NormaliseCharacter(UInt16 c)
{
    if (c == 3 || c == 13)
        return 10;
    if (c == 127)
        return 8;
    return c;
}

bool IsFunctionKeyCode(int code)
{
    return code == 8 || code == 127 || (code >= 273 && code <= 322);
}

// Sets the function-key bit for keys without a character and for the editing and function keys
// (which then lose their character), then splits the event.
void FinishKeyEvent(InputEvent& event)
{
    if (event.character != 0 && IsFunctionKeyCode(event.keyCode))
    {
        event.modifiers |= InputEvent::kFunctionKey;
        event.character = 0;
    }
    else if (event.character == 0)
        event.modifiers |= InputEvent::kFunctionKey;
    HandleKeyEventsLikeWindows(event);
}

void QueueGUIEvent(const InputEvent& event)
{
    if (GUIEventManager* manager = GetGUIEventManager())
        manager->QueueEvent(event);
}

// Each unit becomes a key down with that character, queued, except the last, which stays in event.
void DeliverUnitsAsKeyDowns(InputEvent& event, const std::u16string& units)
{
    for (size_t i = 0; i < units.size(); ++i)
    {
        event.character = units[i];
        SanitizeKeyEvent(event);
        if (i + 1 < units.size())
            QueueGUIEvent(event);
    }
}

Vector2f KeyEventPosition()
{
    const Vector2f mouse = GetMousePositionFromInputManager();
    const ScreenManager* screen = GetScreenManagerPtr();
    return Vector2f(mouse.x, (float)(screen != nullptr ? screen->GetHeight() : 0) - mouse.y);
}

std::string UTF16ToUTF8(const std::u16string& units)
{
    dynamic_array<UInt16> utf16;
    for (char16_t unit : units)
        utf16.push_back((UInt16)unit);
    std::string utf8;
    ConvertUTF16toUTF8(utf16, utf8);
    return utf8;
}

void InitKeyboardEventFromRef(InputEvent& event, EventRef ref)
{
    if (ref->kind == kKindKeyDown || ref->kind == kKindKeyRepeat)
        event.type = InputEvent::kKeyDown;
    else if (ref->kind == kKindKeyUp)
        event.type = InputEvent::kKeyUp;
    else
        return;
    event.keyCode = (unsigned short)MapCocoaScancodeToSDL(ref->hasKeyCode ? (int)ref->keyCode : 0);
    event.character = ref->hasMacCharCode ? NormaliseCharacter((UInt8)ref->macCharCode) : 0;
    FinishKeyEvent(event);
}

void InitTextEventFromRef(InputEvent& event, EventRef ref)
{
    if (ref->kind == kKindTextForKey)
    {
        event.type = InputEvent::kKeyDown;
        if (EventRef raw = ref->rawKeyboardEvent)
        {
            event.keyCode = (unsigned short)MapCocoaScancodeToSDL(raw->hasKeyCode ? (int)raw->keyCode : 0);
            event.modifiers = CarbonEventModifiersToOrvexModifiers(raw);
        }
        SanitizeKeyEvent(event);
        if ((event.modifiers & InputEvent::kCommand) == 0)
        {
            QueueGUIEvent(event);
            event.keyCode = 0;
            if (ref->hasText)
                DeliverUnitsAsKeyDowns(event, ref->text);
        }
        gKeyEventHandledByCarbon = true;
    }
    else if (ref->kind == kKindTextUpdateInputArea)
    {
        InputManager* input = GetInputManagerPtr();
        if (input != nullptr)
            input->m_CompositionString.clear();
        gKeyEventHandledByInputManager = true;
        const std::u16string text = ref->hasText ? ref->text : std::u16string();
        // A fixed length outside the text counts as all of it.
        const SInt32 fixed = ref->hasFixLength ? ref->fixLength : -1;
        const size_t committed = fixed < 0 || (size_t)fixed > text.size() ? text.size() : (size_t)fixed;
        if (committed > 0)
        {
            event.type = InputEvent::kKeyDown;
            DeliverUnitsAsKeyDowns(event, text.substr(0, committed));
        }
        if (input != nullptr)
            input->m_CompositionString = UTF16ToUTF8(text.substr(committed));
    }
}

void InitMouseEventFromRef(InputEvent& event, EventRef ref)
{
    switch (ref->kind)
    {
    case kKindMouseDown:
        event.type = InputEvent::kMouseDown;
        break;
    case kKindMouseUp:
        event.type = InputEvent::kMouseUp;
        break;
    case kKindMouseMoved:
        event.type = InputEvent::kMouseMove;
        break;
    case kKindMouseDragged:
        event.type = InputEvent::kMouseDrag;
        break;
    default:
        return;
    }
    event.button = (ref->hasMouseButton ? (int)ref->mouseButton : 1) - 1;
    if (ref->hasMouseLocation)
    {
        const Vector2f rounded(std::floor(ref->mouseLocation.x + 0.5f),
                               std::floor(ref->mouseLocation.y + 0.5f));
        event.mousePosition = MacOSLocalPointToMousePos(rounded);
    }
    if (ref->kind == kKindMouseDown)
        event.clickCount = ref->hasClickCount ? (int)ref->clickCount : 1;
    else if (ref->kind == kKindMouseUp)
        event.clickCount = 1;
    else if (ref->hasMouseDelta)
        event.delta = Vector2f(ref->mouseDelta.x * 0.25f, ref->mouseDelta.y * 0.25f);
}
} // namespace

void ResetWebplayerClickState()
{
    lastClickPos = Point{0, 0};
    lastClickTime = 0;
    lastClickCount = 1;
    gGotMouseDown = false;
    gLastMouseEventPosition = Point{0, 0};
}

int GetDoubleClickTreshold()
{
    // The user's interval in seconds, read once; anything that is no sensible interval keeps 30.
    static int result = -1;
    if (result >= 0)
        return result;
    result = 30;
    UserDefaultsValue value;
    if (CopyGlobalDomainValue("com.apple.mouse.doubleClickThreshold", value) && (value.type == 'f' || value.type == 'i'))
    {
        const double ticks = (value.type == 'f' ? (double)value.floatValue : (double)value.intValue) * 60.0;
        if (ticks >= 0.0 && ticks <= 60.0 * 60.0)
            result = (int)ticks;
    }
    return result;
}

void HandleKeyEventsLikeWindows(InputEvent& event)
{
    if (event.type == InputEvent::kKeyDown && (event.modifiers & InputEvent::kCommand))
    {
        event.character = 0;
        return;
    }
    if (event.keyCode == 0 || event.character == 0)
        return;
    if (event.type == InputEvent::kKeyDown)
    {
        InputEvent keyOnly = event;
        keyOnly.character = 0;
        QueueGUIEvent(keyOnly);
        event.keyCode = 0;
    }
    else
        event.character = 0;
}

int CarbonEventModifiersToOrvexModifiers(EventRef ref)
{
    return ref != nullptr && ref->hasModifiers ? ModifierWordToOrvexModifiers(ref->modifiers) : 0;
}

UnicodeEventConverter::UnicodeEventConverter()
    : m_DeadKeyState(0)
    , m_Layout(nullptr)
{
    Reset();
}

UnicodeEventConverter::~UnicodeEventConverter()
{
    KeyboardLayoutRelease(m_Layout);
}

void UnicodeEventConverter::Reset()
{
    m_DeadKeyState = 0;
    KeyboardLayoutRelease(m_Layout);
    m_Layout = KeyboardLayoutCopyCurrentASCIICapable();
}

UInt16 UnicodeEventConverter::ProcessEvent(const EventRecord* record)
{
    const UInt16 character = (UInt16)(record->message & 0xFF);
    if (m_Layout == nullptr)
        return character;
    const int virtualKey = (int)((record->message >> 8) & 0xFF);
    const unsigned modifiers = (record->modifiers >> 8) & 0xFF;
    // Key releases produce nothing new and must not consume a pending dead key.
    if (record->what == kRecordKeyUp)
        return character;
    std::u16string units;
    if (!KeyboardLayoutTranslateWithModifiers(m_Layout, virtualKey, modifiers, &m_DeadKeyState, &units) ||
        units.empty())
        return m_DeadKeyState != 0 ? 0 : character;
    return (UInt16)units[0];
}

void InitializeUnicodeEventConverter()
{
    if (s_Converter == nullptr)
        s_Converter = ORVEX_NEW(UnicodeEventConverter, kMemDefault)();
}

void CleanupUnicodeEventConverter()
{
    if (s_Converter != nullptr)
        ORVEX_DELETE(s_Converter, kMemDefault);
}

void InitWebplayerInputEvent(InputEvent& event, EventRecord* record)
{
    EventRef current = GetCurrentEvent();
    if (current != nullptr && current->eventClass == kEventClassPointer)
    {
        const bool matches = (record->what == kRecordMouseDown && current->kind == kKindMouseDown) ||
                             (record->what == kRecordMouseUp && current->kind == kKindMouseUp) ||
                             (record->what == kRecordNull && current->kind == kKindMouseDragged);
        if (matches)
        {
            InitEventFromEventRef(event, current);
            return;
        }
    }
    InitEventFromEventRecord(event, record);
}

void InitEventFromEventRecord(InputEvent& event, EventRecord* record)
{
    event.Init();
    event.mousePosition = MacOSGlobalPointToLocal(record->where);
    event.modifiers = ModifierWordToOrvexModifiers(record->modifiers);
    const bool control = (record->modifiers & kModifierControl) != 0;
    switch (record->what)
    {
    case kRecordKeyDown:
    case kRecordAutoKey:
    case kRecordKeyUp:
    {
        event.type = record->what == kRecordKeyUp ? InputEvent::kKeyUp : InputEvent::kKeyDown;
        const UInt16 c =
            s_Converter != nullptr ? s_Converter->ProcessEvent(record) : (UInt16)(record->message & 0xFF);
        event.character = NormaliseCharacter(c);
        event.keyCode = (unsigned short)MapCocoaScancodeToSDL((int)((record->message >> 8) & 0xFF));
        FinishKeyEvent(event);
        break;
    }
    case kRecordMouseDown:
    {
        event.type = InputEvent::kMouseDown;
        gGotMouseDown = true;
        event.button = control ? 1 : 0;
        gLastMouseEventPosition = record->where;
        const bool samePoint = record->where.h == lastClickPos.h && record->where.v == lastClickPos.v;
        // Unsigned, so a tick counter that wrapped still measures the gap.
        const bool soon = (UInt32)(record->when - lastClickTime) <= (UInt32)GetDoubleClickTreshold();
        lastClickCount = samePoint && soon ? lastClickCount + 1 : 1;
        lastClickPos = record->where;
        lastClickTime = record->when;
        event.clickCount = lastClickCount;
        break;
    }
    case kRecordMouseUp:
    {
        event.type = InputEvent::kMouseUp;
        gGotMouseDown = false;
        event.button = control ? 1 : 0;
        if (InputManager* input = GetInputManagerPtr())
        {
            const bool left = input->GetKey(kMouseButton0);
            const bool right = input->GetKey(kMouseButton0 + 1);
            if (right && !left && !control)
                event.button = 1;
            else if (left && !right && control)
                event.button = 0;
        }
        gLastMouseEventPosition = record->where;
        event.clickCount = 1;
        break;
    }
    case kRecordNull:
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        if (screen != nullptr && screen->IsFullScreen())
            break;
        if (record->where.h != gLastMouseEventPosition.h || record->where.v != gLastMouseEventPosition.v)
        {
            event.delta = Vector2f((float)(record->where.h - gLastMouseEventPosition.h),
                                   (float)(record->where.v - gLastMouseEventPosition.v));
            gLastMouseEventPosition = record->where;
            event.type = gGotMouseDown ? InputEvent::kMouseDrag : InputEvent::kMouseMove;
        }
        break;
    }
    default:
        break;
    }
}

void InitEventFromEventRef(InputEvent& event, EventRef ref)
{
    event.Init();
    if (ref == nullptr)
        return;
    if (ref->eventClass != kEventClassKeys && ref->eventClass != kEventClassPointer &&
        ref->eventClass != kEventClassText)
        return;
    event.modifiers = CarbonEventModifiersToOrvexModifiers(ref);
    if (ref->eventClass == kEventClassKeys)
        InitKeyboardEventFromRef(event, ref);
    else if (ref->eventClass == kEventClassText)
        InitTextEventFromRef(event, ref);
    else
        InitMouseEventFromRef(event, ref);
}

void InitWebplayerInputEventCocoa(InputEvent& event, NPCocoaEvent* npEvent, bool textInputEventsSeparate)
{
    event.Init();
    switch (npEvent->type)
    {
    case kPluginEventMouseDown:
    case kPluginEventMouseUp:
    case kPluginEventMouseMoved:
    case kPluginEventMouseDragged:
    case kPluginEventScrollWheel:
    {
        const bool scroll = npEvent->type == kPluginEventScrollWheel;
        event.type = npEvent->type == kPluginEventMouseDown      ? InputEvent::kMouseDown
                     : npEvent->type == kPluginEventMouseUp      ? InputEvent::kMouseUp
                     : npEvent->type == kPluginEventMouseMoved   ? InputEvent::kMouseMove
                     : npEvent->type == kPluginEventMouseDragged ? InputEvent::kMouseDrag
                                                                 : InputEvent::kScrollWheel;
        event.modifiers = ConvertCocoaModifierFlags(npEvent->mouse.modifierFlags);
        event.button = npEvent->mouse.buttonNumber;
        event.mousePosition = Vector2f((float)npEvent->mouse.pluginX, (float)npEvent->mouse.pluginY);
        event.clickCount = npEvent->type == kPluginEventMouseDown ? npEvent->mouse.clickCount
                           : npEvent->type == kPluginEventMouseUp ? 1
                                                                  : 0;
        const float sign = scroll ? -1.0f : 1.0f;
        event.delta = Vector2f(sign * (float)npEvent->mouse.deltaX, sign * (float)npEvent->mouse.deltaY);
        break;
    }
    case kPluginEventKeyDown:
    case kPluginEventKeyUp:
        event.type = npEvent->type == kPluginEventKeyDown ? InputEvent::kKeyDown : InputEvent::kKeyUp;
        event.modifiers = ConvertCocoaModifierFlags(npEvent->key.modifierFlags);
        event.mousePosition = KeyEventPosition();
        ProcessCocoaKeyInput(event, npEvent->key.characters, npEvent->key.keyCode);
        if (textInputEventsSeparate)
            event.character = 0;
        else
            HandleKeyEventsLikeWindows(event);
        break;
    case kPluginEventTextInput:
        event.type = InputEvent::kKeyDown;
        event.mousePosition = KeyEventPosition();
        DeliverUnitsAsKeyDowns(event, npEvent->text.text);
        break;
    default:
        event.type = InputEvent::kIgnore;
        break;
    }
}
