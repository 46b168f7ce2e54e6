#pragma once

// The immediate-mode GUI's one global state, which every pass of a script's or window's GUI
// function reads and writes: the current event, per-pass settings, keyboard control, named
// controls, tooltips, the clip stack and the window state. Main thread only.

#include "Runtime/IMGUI/GUIClipState.h"
#include "Runtime/IMGUI/IDList.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/InputEvent.h"

#include <map>
#include <string>
#include <vector>

struct GUIWindowState;
struct UTF16String;

// Lives for the whole process, shared by every GUIState.
struct EternalGUIState
{
    int m_NextControlID = 1; // every new ID anywhere is taken from here
    int m_HotControl = 0;    // the control that owns the mouse, 0 none
    int m_HoverEnabled = 1;  // whether styles may draw hover looks

    int GetNextUniqueID() { return m_NextControlID++; }
};
EternalGUIState* GetEternalGUIState();

struct NamedControl
{
    int ID = 0;
    int windowID = -1; // -1: not in a window
};

// Control names to IDs, ordered byte-wise by name.
class NamedKeyControlList
{
  public:
    // An ID's old name goes first, so an ID has at most one name.
    void AddNamedControl(const std::string& name, int id, int windowID);
    const NamedControl* GetControlNamed(const std::string& name) const;
    // The first name (in name order) of the ID; "" for none.
    std::string GetNameOfControl(int id) const;

  private:
    std::map<std::string, NamedControl> m_NamedControls;
};

// The part of the state the GUI manager carries from frame to frame.
struct MultiFrameGUIState
{
    MultiFrameGUIState() {}
    ~MultiFrameGUIState() { Reset(); }
    MultiFrameGUIState(const MultiFrameGUIState&) = delete;
    MultiFrameGUIState& operator=(const MultiFrameGUIState&) = delete;

    const NamedControl* GetControlNamed(const std::string& name) const;
    // windowID -1 outside windows; the list is made on demand.
    void AddNamedControl(const std::string& name, int id, int windowID);
    void ClearNamedControls();
    // Frees the window state and the names.
    void Reset();

    int m_KeyboardControl = 0;
    NamedKeyControlList* m_NamedControls = nullptr; // owned, made on demand
    GUIWindowState* m_Windows = nullptr;            // owned, made on demand
};

// Settings of one pass.
struct OnGUIState
{
    OnGUIState();
    ~OnGUIState();
    OnGUIState(const OnGUIState&) = delete;
    OnGUIState& operator=(const OnGUIState&) = delete;

    void BeginOnGUI();
    // Frees the pending name and the tooltips.
    void EndOnGUI();
    void SetNameOfNextKeyboardControl(const std::string& name);
    void ClearNameOfNextKeyboardControl();
    void SetMouseTooltip(const UTF16String& tooltip);
    void SetKeyTooltip(const UTF16String& tooltip);
    // The mouse tooltip when set, else the key tooltip; null for none.
    const UTF16String* GetTooltip() const
    {
        return m_MouseTooltip != nullptr ? m_MouseTooltip : m_KeyTooltip;
    }
    // Moves every field to other; the owned strings change hands.
    void MoveTo(OnGUIState& other);

    ColorRGBAf m_Color, m_BackgroundColor, m_ContentColor;
    int m_Enabled;
    int m_Changed;
    int m_Depth;
    int m_ShowKeyboardControl;
    std::string* m_NameOfNextKeyboardControl; // owned, null for none
    UTF16String* m_MouseTooltip;              // owned
    UTF16String* m_KeyTooltip;                // owned
};

class GUIState
{
  public:
    GUIState();
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    // Makes the managed master event current (which points m_CurrentEvent at its record), then
    // assigns the event to it.
    void SetEvent(const InputEvent& event);
    void Internal_SetManagedEvent(void* event);
    void BeginFrame() {}
    void EndFrame() {}

    void BeginOnGUI(ObjectGUIState& state);
    void EndOnGUI();

    // The next control's ID; fresh and unrecorded when no pass runs. A pending name goes to it.
    inline int GetControlID(int hint, int focusType);
    int GetControlID(int hint, int focusType, const Rectf& rect);
    int GetIDOfNamedControl(const std::string& name) const;
    std::string GetNameOfFocusedControl() const;
    void FocusKeyboardControl(const std::string& name);
    // lists: the focused window's list alone, or one per script in dispatch order. 0 when none
    // has a focusable control.
    int GetNextKeyboardControlID(const std::vector<IDList*>& lists, bool forward) const;
    void CycleKeyboardFocus(const std::vector<IDList*>& lists, bool forward);

    // For hosts that nest GUI states (the player's frame does not).
    static GUIState* GetPushState();
    static void PopAndDelete(GUIState* pushed);
    void MoveAllDataTo(GUIState& destination, bool saving);

    MultiFrameGUIState m_MultiFrameGUIState;
    OnGUIState m_OnGUIState;
    ObjectGUIState* m_ObjectGUIState; // the running pass's owner, null between passes
    GUIClipState m_ClipState;
    int m_MouseUsed;
    EternalGUIState* m_EternalGUIState;
    InputEvent* m_CurrentEvent; // the record of the managed master event once it made itself current
    InputEvent m_BackupEvent;
    int m_OnGUIDepth; // passes in progress

  private:
    int GetControlIDInternal(int hint, int focusType, const Rectf* rect);
    InputEvent* m_OwnedEvent; // the state's own record, current until the managed one is
    friend void InitGUIState();
    friend void CleanupGUIState();
    friend void ReleaseManagedGUIEvent(InputEvent* event);
};

// Held by the GUI manager between dispatches.
struct GUIKeyboardState
{
    GUIKeyboardState() {}
    ~GUIKeyboardState() { Reset(); }
    GUIKeyboardState(const GUIKeyboardState&) = delete;
    GUIKeyboardState& operator=(const GUIKeyboardState&) = delete;

    void LoadIntoGUIState(GUIState& state);
    void SaveFromGUIState(GUIState& state);
    void Reset();
    // The windows drop their managed references.
    void EndFrame();

    int m_KeyboardControl = 0;
    int m_ShowKeyboardControl = 1;
    GUIWindowState* m_Windows = nullptr;            // owned
    NamedKeyControlList* m_NamedControls = nullptr; // owned
};

// Controls ask for IDs many times a pass: the common road is inline.
inline int IDList::GetNext(GUIState& state, int hint, int focusType)
{
    const int type = state.m_CurrentEvent->type;
    if (__builtin_expect(type == InputEvent::kUsed, 0))
        return -1;
    const bool focusable = ShouldBeKeyboardControl(focusType);
    const int id = NextFromHint(state, hint, focusable);
    if (type == InputEvent::kKeyDown && focusable)
        RecordTabStop(state, id);
    return id;
}

inline int GUIState::GetControlID(int hint, int focusType)
{
    // The common road: a pass runs, no name is pending, the event is not used and the entry at
    // the cursor matches. Everything else takes the general request (one call for all of it),
    // which asks the same again.
    ObjectGUIState* object = m_ObjectGUIState;
    if (__builtin_expect(object != nullptr && m_OnGUIState.m_NameOfNextKeyboardControl == nullptr, 1))
    {
        IDList& list = object->m_IDList;
        const int type = m_CurrentEvent->type;
        if (__builtin_expect(type != InputEvent::kUsed, 1))
            if (const IDList::Entry* entry = list.MatchAtCursor(hint))
            {
                ++list.m_Cursor;
                const int id = entry->id;
                if (type == InputEvent::kKeyDown && IDList::ShouldBeKeyboardControl(focusType))
                    list.RecordTabStop(*this, id);
                return id;
            }
    }
    return GetControlIDInternal(hint, focusType, nullptr);
}

void InitGUIState();
void CleanupGUIState();
// Null outside InitGUIState .. CleanupGUIState.
GUIState* GetGUIStatePtr();
GUIState& GetGUIState();
// A managed event record about to be freed: the state falls back to its own record.
void ReleaseManagedGUIEvent(InputEvent* event);
