#pragma once

// The scripts with an OnGUI function and the delivery of GUI events to them: once a frame the
// queued input events, once a rendered frame a repaint. Each event gets a Layout pass over the
// layout scripts, which sorts them by GUI depth, then goes to them front to back (input, until
// used) or back to front (repaint). One instance, from engine start to clean-up; main thread only.

#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstddef>
#include <list>

class VudiDoverezor;
struct ObjectGUIState;

// A script as dispatch calls it: its GUI pass (layout type and argument; true when the event
// ended used) and its control-ID state.
struct GUIObjectWrapper
{
    typedef bool (*GUICallback)(VudiDoverezor* script, int layoutType, int argument);
    typedef ObjectGUIState* (*StateCallback)(VudiDoverezor* script);

    explicit GUIObjectWrapper(VudiDoverezor* script);
    bool DoGUI(int layoutType, int argument) const { return guiCallback(script, layoutType, argument); }
    ObjectGUIState* GetObjectGUIState() const { return stateCallback(script); }

    VudiDoverezor* script;
    GUICallback guiCallback;
    StateCallback stateCallback;
};

struct SortedScript
{
    int depth;
    GUIObjectWrapper wrapper;
};

// The list nodes come from one pool of node-sized blocks ("mempoolalloc").
template <class T> struct GUIListNodeAllocator
{
    typedef T value_type;
    GUIListNodeAllocator() {}
    template <class U> GUIListNodeAllocator(const GUIListNodeAllocator<U>&) {}
    T* allocate(size_t count);
    void deallocate(T* block, size_t count);
    template <class U> bool operator==(const GUIListNodeAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const GUIListNodeAllocator<U>&) const { return false; }
};

class GUIManager
{
  public:
    typedef List<ListNode<VudiDoverezor>> GUIScriptList;

    GUIManager();
    // Scripts that outlive the manager are let go of.
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // Appends the node, unlinking it first; removal is unlinking. The list head itself is ignored.
    void AddGUIScript(ListNode<VudiDoverezor>& node);
    GUIScriptList& GetGUIScripts() { return m_GUIScripts; }

    // Sends the queued input events; the used ones leave the queue.
    void SendQueuedEvents();
    // Repaints with the newest queued event's values.
    void Repaint();
    // On return the event's type is the one the current event ended with.
    void DoGUIEvent(InputEvent& event, bool isInputEvent);

    // The GUI took the mouse this frame: scripts' mouse events are told so.
    bool GetMouseUsed() const { return m_MouseUsed; }
    void SetMouseUsed(bool used) { m_MouseUsed = used; }
    bool GetDidGUIWindowsEatLastEvent() const { return m_DidGUIWindowsEatLastEvent; }
    void SetDidGUIWindowsEatLastEvent(bool eaten) { m_DidGUIWindowsEatLastEvent = eaten; }
    // Mouse downs and ups and key downs restart the text cursor's blink.
    void ProcessEventForCursorFlash(const InputEvent& event);
    void ResetCursorFlash();
    float GetCursorFlashOffset() const { return m_CursorFlashOffset; }
    GUIKeyboardState& GetMasterGUIState() { return m_MasterGUIState; }

  private:
    typedef std::list<SortedScript, GUIListNodeAllocator<SortedScript>> SortedScripts;

    GUIScriptList m_GUIScripts;
    bool m_MouseUsed;
    bool m_DidGUIWindowsEatLastEvent;
    SortedScripts m_SortedScripts; // the layout scripts of the current event by depth
    // Nodes of earlier events' sorted lists, spliced back in rather than freed and allocated again
    // for every event.
    SortedScripts m_SpareSortedScripts;
    // The layout scripts of the current event, kept for the next event's; a dispatch from within
    // a dispatch takes an array of its own.
    dynamic_array<GUIObjectWrapper> m_LayoutScripts;
    int m_DispatchDepth;
    float m_CursorFlashOffset;     // real time of the last press
    InputEvent m_LastInputEvent;   // the newest queued event, the template of repaints
    GUIKeyboardState m_MasterGUIState;
};

void InitGUIManager();
void CleanupGUIManager();
GUIManager& GetGUIManager();
// Null outside InitGUIManager .. CleanupGUIManager.
GUIManager* GetGUIManagerPtr();
// Hands the player's start-up, frame and clean-up the GUI manager.
void InstallPlayerGUIServices();
