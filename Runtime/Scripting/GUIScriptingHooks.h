#pragma once

// What script components and the Event calls need of the immediate-mode GUI, which sits above the
// scripting host: the GUI manager fills these when it starts. Empty slots: a script joins no GUI
// list, its passes run without the GUI state's bracket, and the Event calls see raw types.

struct InputEvent;
struct ObjectGUIState;
class VudiDoverezor;
template <class T> class ListNode;

struct GUIScriptingHooks
{
    // GUIManager::AddGUIScript.
    void (*addGUIScript)(ListNode<VudiDoverezor>& node);
    // A script's control-ID state: made on its first pass, destroyed with the script.
    ObjectGUIState* (*newObjectGUIState)();
    void (*deleteObjectGUIState)(ObjectGUIState* state);
    // The pass bracket around a script's OnGUI: the clip state's and the GUI state's BeginOnGUI,
    // their EndOnGUI, or after a throw the clip state's EndThroughException and the state's EndOnGUI.
    void (*beginOnGUI)(ObjectGUIState& state);
    void (*endOnGUI)();
    void (*endOnGUIThroughException)();
    // The type of the GUI state's current event.
    int (*currentEventType)();
    // IMGUI::GetEventType and GetEventTypeForControl with the current GUI state.
    int (*getEventType)(const InputEvent& event);
    int (*getEventTypeForControl)(const InputEvent& event, int controlID);
    // GUIState::Internal_SetManagedEvent; release: a record about to be freed stops being current.
    void (*setManagedEvent)(InputEvent* event);
    void (*releaseManagedEvent)(InputEvent* event);
};
inline GUIScriptingHooks g_GUIScriptingHooks = {};
