// The Event calls: the managed Event owns or borrows one native InputEvent through its m_Ptr.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/GUIScriptingHooks.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/NativeClassWrapper.h"

#include <cstdint>

namespace
{
// A borrowed record (InitPtr) carries this bit in m_Ptr, so that Cleanup only forgets it; the
// records are pointer-aligned and every call reads m_Ptr through EventPointer.
const uintptr_t kBorrowedBit = 1;

InputEvent* EventPointer(void* stored)
{
    return reinterpret_cast<InputEvent*>(reinterpret_cast<uintptr_t>(stored) & ~kBorrowedBit);
}

InputEvent& Self(MonoObject* self)
{
    void** slot = NativeWrapperPointerSlot(self);
    if (slot == nullptr || *slot == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *EventPointer(*slot);
}

InputEvent* NewEvent(const InputEvent* source)
{
    InputEvent* event = ORVEX_NEW(InputEvent, kMemDefault)();
    if (event != nullptr && source != nullptr)
        *event = *source;
    return event;
}

void Event_CUSTOM_Init(MonoObject* self)
{
    if (void** slot = NativeWrapperPointerSlot(self))
        *slot = NewEvent(nullptr);
}

void Event_CUSTOM_Cleanup(MonoObject* self)
{
    void** slot = NativeWrapperPointerSlot(self);
    if (slot == nullptr || *slot == nullptr)
        return;
    const bool borrowed = (reinterpret_cast<uintptr_t>(*slot) & kBorrowedBit) != 0;
    InputEvent* event = EventPointer(*slot);
    *slot = nullptr;
    if (borrowed)
        return;
    // A freed record must not stay the GUI's current event.
    if (g_GUIScriptingHooks.releaseManagedEvent != nullptr)
        g_GUIScriptingHooks.releaseManagedEvent(event);
    ORVEX_DELETE(event, kMemDefault);
}

void Event_CUSTOM_InitCopy(MonoObject* self, MonoObject* other)
{
    const InputEvent& source = Self(other);
    if (void** slot = NativeWrapperPointerSlot(self))
        *slot = NewEvent(&source);
}

void Event_CUSTOM_InitPtr(MonoObject* self, void* pointer)
{
    if (void** slot = NativeWrapperPointerSlot(self))
        *slot = pointer != nullptr
                    ? reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(pointer) | kBorrowedBit)
                    : nullptr;
}

int Event_Get_Custom_PropRawType(MonoObject* self)
{
    return Self(self).type;
}

int Event_Get_Custom_PropType(MonoObject* self)
{
    const InputEvent& event = Self(self);
    return g_GUIScriptingHooks.getEventType != nullptr ? g_GUIScriptingHooks.getEventType(event) : event.type;
}

void Event_Set_Custom_PropType(MonoObject* self, int type)
{
    Self(self).type = type;
}

int Event_CUSTOM_GetTypeForControl(MonoObject* self, int controlID)
{
    const InputEvent& event = Self(self);
    return g_GUIScriptingHooks.getEventTypeForControl != nullptr
               ? g_GUIScriptingHooks.getEventTypeForControl(event, controlID)
               : event.type;
}

void Event_CUSTOM_INTERNAL_CALL_Internal_SetMousePosition(MonoObject* self, const Vector2f& value)
{
    Self(self).mousePosition = value;
}

void Event_CUSTOM_Internal_GetMousePosition(MonoObject* self, Vector2f* value)
{
    *value = Self(self).mousePosition;
}

void Event_CUSTOM_INTERNAL_CALL_Internal_SetMouseDelta(MonoObject* self, const Vector2f& value)
{
    Self(self).delta = value;
}

void Event_CUSTOM_Internal_GetMouseDelta(MonoObject* self, Vector2f* value)
{
    *value = Self(self).delta;
}

int Event_Get_Custom_PropButton(MonoObject* self)
{
    return Self(self).button;
}

void Event_Set_Custom_PropButton(MonoObject* self, int value)
{
    Self(self).button = value;
}

int Event_Get_Custom_PropModifiers(MonoObject* self)
{
    return Self(self).modifiers;
}

void Event_Set_Custom_PropModifiers(MonoObject* self, int value)
{
    Self(self).modifiers = value;
}

float Event_Get_Custom_PropPressure(MonoObject* self)
{
    return Self(self).pressure;
}

void Event_Set_Custom_PropPressure(MonoObject* self, float value)
{
    Self(self).pressure = value;
}

int Event_Get_Custom_PropClickCount(MonoObject* self)
{
    return Self(self).clickCount;
}

void Event_Set_Custom_PropClickCount(MonoObject* self, int value)
{
    Self(self).clickCount = value;
}

UInt16 Event_Get_Custom_PropCharacter(MonoObject* self)
{
    return Self(self).character;
}

void Event_Set_Custom_PropCharacter(MonoObject* self, UInt16 value)
{
    Self(self).character = value;
}

MonoString* Event_Get_Custom_PropCommandName(MonoObject* self)
{
    const InputEvent& event = Self(self);
    return MonoStringNew(event.commandName != nullptr ? event.commandName : "");
}

void Event_Set_Custom_PropCommandName(MonoObject* self, MonoString* value)
{
    InputEvent& event = Self(self);
    // A null name clears it; the getter reads that as "".
    if (value == nullptr)
        event.SetCommandName(nullptr);
    else
        event.SetCommandName(ICallString(value).AsUTF8().c_str());
}

int Event_Get_Custom_PropKeyCode(MonoObject* self)
{
    return Self(self).keyCode;
}

void Event_Set_Custom_PropKeyCode(MonoObject* self, int value)
{
    Self(self).keyCode = (UInt16)value;
}

void Event_CUSTOM_Internal_SetNativeEvent(void* pointer)
{
    if (g_GUIScriptingHooks.setManagedEvent != nullptr)
        g_GUIScriptingHooks.setManagedEvent(EventPointer(pointer));
}

void Event_CUSTOM_Use(MonoObject* self)
{
    Self(self).type = InputEvent::kUsed;
}

bool Event_CUSTOM_PopEvent(MonoObject* outEvent)
{
    InputEvent& event = Self(outEvent);
    GUIEventManager* queue = GetGUIEventManager();
    return queue != nullptr && queue->PopEvent(event);
}

int Event_CUSTOM_GetEventCount()
{
    GUIEventManager* queue = GetGUIEventManager();
    return queue != nullptr ? queue->GetEventCount() : 0;
}

struct EventCall
{
    const char* name;
    const void* function;
};
const EventCall s_EventBindings_IcallNames[] = {
    {"OrvexEngine.Event::Init", (const void*)&Event_CUSTOM_Init},
    {"OrvexEngine.Event::Cleanup", (const void*)&Event_CUSTOM_Cleanup},
    {"OrvexEngine.Event::InitCopy", (const void*)&Event_CUSTOM_InitCopy},
    {"OrvexEngine.Event::InitPtr", (const void*)&Event_CUSTOM_InitPtr},
    {"OrvexEngine.Event::get_rawType", (const void*)&Event_Get_Custom_PropRawType},
    {"OrvexEngine.Event::get_type", (const void*)&Event_Get_Custom_PropType},
    {"OrvexEngine.Event::set_type", (const void*)&Event_Set_Custom_PropType},
    {"OrvexEngine.Event::GetTypeForControl", (const void*)&Event_CUSTOM_GetTypeForControl},
    {"OrvexEngine.Event::INTERNAL_CALL_Internal_SetMousePosition",
     (const void*)&Event_CUSTOM_INTERNAL_CALL_Internal_SetMousePosition},
    {"OrvexEngine.Event::Internal_GetMousePosition", (const void*)&Event_CUSTOM_Internal_GetMousePosition},
    {"OrvexEngine.Event::INTERNAL_CALL_Internal_SetMouseDelta",
     (const void*)&Event_CUSTOM_INTERNAL_CALL_Internal_SetMouseDelta},
    {"OrvexEngine.Event::Internal_GetMouseDelta", (const void*)&Event_CUSTOM_Internal_GetMouseDelta},
    {"OrvexEngine.Event::get_button", (const void*)&Event_Get_Custom_PropButton},
    {"OrvexEngine.Event::set_button", (const void*)&Event_Set_Custom_PropButton},
    {"OrvexEngine.Event::get_modifiers", (const void*)&Event_Get_Custom_PropModifiers},
    {"OrvexEngine.Event::set_modifiers", (const void*)&Event_Set_Custom_PropModifiers},
    {"OrvexEngine.Event::get_pressure", (const void*)&Event_Get_Custom_PropPressure},
    {"OrvexEngine.Event::set_pressure", (const void*)&Event_Set_Custom_PropPressure},
    {"OrvexEngine.Event::get_clickCount", (const void*)&Event_Get_Custom_PropClickCount},
    {"OrvexEngine.Event::set_clickCount", (const void*)&Event_Set_Custom_PropClickCount},
    {"OrvexEngine.Event::get_character", (const void*)&Event_Get_Custom_PropCharacter},
    {"OrvexEngine.Event::set_character", (const void*)&Event_Set_Custom_PropCharacter},
    {"OrvexEngine.Event::get_commandName", (const void*)&Event_Get_Custom_PropCommandName},
    {"OrvexEngine.Event::set_commandName", (const void*)&Event_Set_Custom_PropCommandName},
    {"OrvexEngine.Event::get_keyCode", (const void*)&Event_Get_Custom_PropKeyCode},
    {"OrvexEngine.Event::set_keyCode", (const void*)&Event_Set_Custom_PropKeyCode},
    {"OrvexEngine.Event::Internal_SetNativeEvent", (const void*)&Event_CUSTOM_Internal_SetNativeEvent},
    {"OrvexEngine.Event::Use", (const void*)&Event_CUSTOM_Use},
    {"OrvexEngine.Event::PopEvent", (const void*)&Event_CUSTOM_PopEvent},
    {"OrvexEngine.Event::GetEventCount", (const void*)&Event_CUSTOM_GetEventCount},
};
} // namespace

void ExportEventBindings()
{
    for (const EventCall& call : s_EventBindings_IcallNames)
        RegisterInternalCall(call.name, call.function);
}
