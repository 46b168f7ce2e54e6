/*
 * Holds the global GUIState and moves its contents between owners. A pass runs from BeginOnGUI to
 * EndOnGUI, and in between controls draw their IDs from the running script's IDList and may pick
 * up a pending name. Windows and names have one owner at a time: the manager's GUIKeyboardState
 * lends them to the GUIState for a dispatch and takes them back, and a pushed state takes them
 * over until it is popped.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IDList.h"
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
GUIState* s_GUIState = nullptr;               // main thread
EternalGUIState* s_EternalGUIState = nullptr; // made on first use, never freed

const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

template <class T> void Free(T*& pointer)
{
    delete pointer;
    pointer = nullptr;
}

// Hands ownership over: what the destination held is deleted and the source ends up null. A null
// source therefore empties the destination. The comparison keeps a pointer both sides already
// share from being deleted.
template <class T> void MovePointer(T*& from, T*& to)
{
    if (to != from)
        delete to;
    to = from;
    from = nullptr;
}
} // namespace

EternalGUIState* GetEternalGUIState()
{
    if (s_EternalGUIState == nullptr)
        s_EternalGUIState = new EternalGUIState();
    return s_EternalGUIState;
}

// ---------------------------------------------------------------------------------------------
// Named controls

void NamedKeyControlList::AddNamedControl(const std::string& name, int id, int windowID)
{
    // Example: ID 7 is named "a" and now gets "b"; "a" is erased first, then "b" maps to 7. If "b"
    // belonged to another ID, that ID loses its name. The erased iterator is not used again, hence
    // the break.
    for (auto it = m_NamedControls.begin(); it != m_NamedControls.end(); ++it)
        if (it->second.ID == id)
        {
            m_NamedControls.erase(it);
            break;
        }
    NamedControl& control = m_NamedControls[name];
    control.ID = id;
    control.windowID = windowID;
}

// The result points into the map, so it is good only until that entry is erased or the list is
// freed.
const NamedControl* NamedKeyControlList::GetControlNamed(const std::string& name) const
{
    auto it = m_NamedControls.find(name);
    return it != m_NamedControls.end() ? &it->second : nullptr;
}

std::string NamedKeyControlList::GetNameOfControl(int id) const
{
    for (const auto& entry : m_NamedControls)
        if (entry.second.ID == id)
            return entry.first;
    return std::string();
}

const NamedControl* MultiFrameGUIState::GetControlNamed(const std::string& name) const
{
    return m_NamedControls != nullptr ? m_NamedControls->GetControlNamed(name) : nullptr;
}

void MultiFrameGUIState::AddNamedControl(const std::string& name, int id, int windowID)
{
    if (m_NamedControls == nullptr)
        m_NamedControls = new NamedKeyControlList();
    m_NamedControls->AddNamedControl(name, id, windowID);
}

void MultiFrameGUIState::ClearNamedControls()
{
    Free(m_NamedControls);
}

void MultiFrameGUIState::Reset()
{
    Free(m_Windows);
    Free(m_NamedControls);
}

// ---------------------------------------------------------------------------------------------
// Per-pass settings

OnGUIState::OnGUIState()
    : m_Color(kWhite)
    , m_BackgroundColor(kWhite)
    , m_ContentColor(kWhite)
    , m_Enabled(1)
    , m_Changed(0)
    , m_Depth(0)
    , m_ShowKeyboardControl(1)
    , m_NameOfNextKeyboardControl(nullptr)
    , m_MouseTooltip(nullptr)
    , m_KeyTooltip(nullptr)
{
}

OnGUIState::~OnGUIState()
{
    EndOnGUI();
}

// m_ShowKeyboardControl is left out because it outlasts a pass: GUIKeyboardState loads and saves
// it around each dispatch. The depth starts at 1 here, although a newly built state has 0.
void OnGUIState::BeginOnGUI()
{
    m_Color = m_BackgroundColor = m_ContentColor = kWhite;
    m_Enabled = 1;
    m_Changed = 0;
    m_Depth = 1;
}

// Colours, m_Changed and m_Depth keep their last values. The manager depends on that for the
// depth, which it reads after the script's pass to sort the scripts.
void OnGUIState::EndOnGUI()
{
    ClearNameOfNextKeyboardControl();
    Free(m_MouseTooltip);
    Free(m_KeyTooltip);
}

void OnGUIState::SetNameOfNextKeyboardControl(const std::string& name)
{
    ClearNameOfNextKeyboardControl();
    m_NameOfNextKeyboardControl = new std::string(name);
}

void OnGUIState::ClearNameOfNextKeyboardControl()
{
    Free(m_NameOfNextKeyboardControl);
}

// The copy is made before the old string is freed, so the argument may be the stored tooltip
// itself.
void OnGUIState::SetMouseTooltip(const UTF16String& tooltip)
{
    UTF16String* copy = new UTF16String(tooltip);
    Free(m_MouseTooltip);
    m_MouseTooltip = copy;
}

void OnGUIState::SetKeyTooltip(const UTF16String& tooltip)
{
    UTF16String* copy = new UTF16String(tooltip);
    Free(m_KeyTooltip);
    m_KeyTooltip = copy;
}

void OnGUIState::MoveTo(OnGUIState& other)
{
    other.m_Color = m_Color;
    other.m_BackgroundColor = m_BackgroundColor;
    other.m_ContentColor = m_ContentColor;
    other.m_Enabled = m_Enabled;
    other.m_Changed = m_Changed;
    other.m_Depth = m_Depth;
    other.m_ShowKeyboardControl = m_ShowKeyboardControl;
    MovePointer(m_NameOfNextKeyboardControl, other.m_NameOfNextKeyboardControl);
    MovePointer(m_MouseTooltip, other.m_MouseTooltip);
    MovePointer(m_KeyTooltip, other.m_KeyTooltip);
}

// ---------------------------------------------------------------------------------------------
// The state

GUIState::GUIState()
    : m_ObjectGUIState(nullptr)
    , m_MouseUsed(0)
    , m_EternalGUIState(GetEternalGUIState())
    , m_CurrentEvent(nullptr)
    , m_OnGUIDepth(0)
    , m_OwnedEvent(nullptr)
{
}

// Only the state's own record is deleted. m_CurrentEvent may point at a managed record, and the
// EternalGUIState is shared.
GUIState::~GUIState()
{
    delete m_OwnedEvent;
}

void InitGUIState()
{
    if (s_GUIState != nullptr)
        return;
    s_GUIState = new GUIState();
    s_GUIState->m_OwnedEvent = new InputEvent();
    s_GUIState->m_CurrentEvent = s_GUIState->m_OwnedEvent;
}

void CleanupGUIState()
{
    Free(s_GUIState);
}

GUIState* GetGUIStatePtr()
{
    return s_GUIState;
}

GUIState& GetGUIState()
{
    return *s_GUIState;
}

// Without this, m_CurrentEvent would point at freed memory and the next SetEvent would write
// there. If another record is current, nothing changes.
void ReleaseManagedGUIEvent(InputEvent* event)
{
    if (s_GUIState != nullptr && s_GUIState->m_CurrentEvent == event)
        s_GUIState->m_CurrentEvent = s_GUIState->m_OwnedEvent;
}

// The order matters: the managed call may change which record is current, and the event must land
// in that one. Without a scripting manager or the method, it goes into the record already current.
void GUIState::SetEvent(const InputEvent& event)
{
    ScriptingManager* scripting = GetScriptingManagerPtr();
    if (scripting != nullptr && scripting->GetCommonClasses().makeMasterEventCurrent.method != nullptr)
    {
        ScriptingInvocation invocation(scripting->GetCommonClasses().makeMasterEventCurrent);
        invocation.Invoke();
    }
    *m_CurrentEvent = event;
}

void GUIState::Internal_SetManagedEvent(void* event)
{
    m_CurrentEvent = event != nullptr ? static_cast<InputEvent*>(event) : m_OwnedEvent;
}

void GUIState::BeginOnGUI(ObjectGUIState& state)
{
    m_ObjectGUIState = &state;
    m_OnGUIState.BeginOnGUI();
    state.m_IDList.BeginOnGUI();
    ++m_OnGUIDepth;
}

void GUIState::EndOnGUI()
{
    m_OnGUIState.EndOnGUI();
    m_ObjectGUIState = nullptr;
    --m_OnGUIDepth;
}

int GUIState::GetControlID(int hint, int focusType, const Rectf& rect)
{
    return GetControlIDInternal(hint, focusType, &rect);
}

int GUIState::GetControlIDInternal(int hint, int focusType, const Rectf* rect)
{
    if (m_ObjectGUIState == nullptr)
        return m_EternalGUIState->GetNextUniqueID();
    IDList& list = m_ObjectGUIState->m_IDList;
    // A null rect selects the GetNext overload without a rectangle; GetControlID with a rectangle
    // passes its address.
    const int id =
        rect != nullptr ? list.GetNext(*this, hint, focusType, *rect) : list.GetNext(*this, hint, focusType);
    // A used pass hands out -1: the pending name waits for a real ID rather than moving another
    // control's name onto -1.
    if (focusType != kNative && m_OnGUIState.m_NameOfNextKeyboardControl != nullptr && id != -1)
    {
        const int windowID = -1; // the window whose function runs comes with the windows
        // The name is passed by reference to the string that the next line frees, so it has to be
        // stored first. Clearing it keeps the following control from taking it as well.
        m_MultiFrameGUIState.AddNamedControl(*m_OnGUIState.m_NameOfNextKeyboardControl, id, windowID);
        m_OnGUIState.ClearNameOfNextKeyboardControl();
    }
    return id;
}

int GUIState::GetIDOfNamedControl(const std::string& name) const
{
    const NamedControl* control = m_MultiFrameGUIState.GetControlNamed(name);
    return control != nullptr ? control->ID : 0;
}

std::string GUIState::GetNameOfFocusedControl() const
{
    const NamedKeyControlList* names = m_MultiFrameGUIState.m_NamedControls;
    return names != nullptr ? names->GetNameOfControl(m_MultiFrameGUIState.m_KeyboardControl) : std::string();
}

// An unknown name is not ignored: it takes the focus away from the current control and passes -1
// to FocusWindow.
void GUIState::FocusKeyboardControl(const std::string& name)
{
    if (const NamedControl* control = m_MultiFrameGUIState.GetControlNamed(name))
    {
        m_MultiFrameGUIState.m_KeyboardControl = control->ID;
        IMGUI::FocusWindow(*this, control->windowID);
        return;
    }
    m_MultiFrameGUIState.m_KeyboardControl = 0;
    IMGUI::FocusWindow(*this, -1);
}

// In the lists, -1 means that there is no such control. The neighbour inside the list that holds
// the focus comes first, then the other lists in a circle, and that list itself last.
int GUIState::GetNextKeyboardControlID(const std::vector<IDList*>& lists, bool forward) const
{
    const int count = (int)lists.size();
    if (count == 0)
        return 0;
    int owner = -1;
    for (int i = 0; i < count && owner == -1; ++i)
        if (lists[(size_t)i]->m_HasKeyboardControl)
            owner = i;
    if (forward)
    {
        if (owner != -1 && lists[(size_t)owner]->m_NextKeyboardControl != -1)
            return lists[(size_t)owner]->m_NextKeyboardControl;
        // With three lists and the focus in list 1, the search goes 2, 0, 1. Without a focus it
        // starts at list 0.
        const int start = owner != -1 ? (owner + 1) % count : 0;
        for (int step = 0; step < count; ++step)
        {
            const int id = lists[(size_t)((start + step) % count)]->m_FirstKeyboardControl;
            if (id != -1)
                return id;
        }
        return 0;
    }
    if (owner != -1 && lists[(size_t)owner]->m_PreviousKeyboardControl != -1)
        return lists[(size_t)owner]->m_PreviousKeyboardControl;
    // Adding count keeps the remainder from going negative. With three lists and the focus in list
    // 1, start is 0 and the search goes 0, 2, 1; without a focus it starts at the last list.
    const int start = owner != -1 ? (owner + count - 1) % count : count - 1;
    for (int step = 0; step < count; ++step)
    {
        const int id = lists[(size_t)((start - step + count) % count)]->m_LastKeyboardControl;
        if (id != -1)
            return id;
    }
    return 0;
}

void GUIState::CycleKeyboardFocus(const std::vector<IDList*>& lists, bool forward)
{
    m_MultiFrameGUIState.m_KeyboardControl = GetNextKeyboardControlID(lists, forward);
}

// Saving copies the event's values into m_BackupEvent and shares the record itself; restoring
// writes those values into whatever record the destination has current, leaving its pointer alone.
// m_OnGUIDepth and m_OwnedEvent stay behind, so each state goes on owning its own record.
void GUIState::MoveAllDataTo(GUIState& destination, bool saving)
{
    MultiFrameGUIState& from = m_MultiFrameGUIState;
    MultiFrameGUIState& to = destination.m_MultiFrameGUIState;
    to.m_KeyboardControl = from.m_KeyboardControl;
    MovePointer(from.m_NamedControls, to.m_NamedControls);
    MovePointer(from.m_Windows, to.m_Windows);
    m_OnGUIState.MoveTo(destination.m_OnGUIState);
    destination.m_ObjectGUIState = m_ObjectGUIState;
    m_ClipState.MoveTo(destination.m_ClipState);
    destination.m_MouseUsed = m_MouseUsed;
    destination.m_EternalGUIState = m_EternalGUIState;
    if (saving)
    {
        destination.m_BackupEvent = *m_CurrentEvent;
        destination.m_CurrentEvent = m_CurrentEvent;
    }
    else
        *destination.m_CurrentEvent = m_BackupEvent;
}

// The global state is left without its windows, names and tooltips until the result goes to
// PopAndDelete, which is also what frees it.
GUIState* GUIState::GetPushState()
{
    GUIState* pushed = new GUIState();
    GetGUIState().MoveAllDataTo(*pushed, true);
    return pushed;
}

void GUIState::PopAndDelete(GUIState* pushed)
{
    if (pushed == nullptr)
        return;
    pushed->MoveAllDataTo(GetGUIState(), false);
    delete pushed;
}

// ---------------------------------------------------------------------------------------------
// The manager's keyboard state

void GUIKeyboardState::LoadIntoGUIState(GUIState& state)
{
    MultiFrameGUIState& target = state.m_MultiFrameGUIState;
    target.m_KeyboardControl = m_KeyboardControl;
    state.m_OnGUIState.m_ShowKeyboardControl = m_ShowKeyboardControl;
    // The names move rather than being shared: a pass that clears them cannot leave this state
    // holding a freed list.
    MovePointer(m_NamedControls, target.m_NamedControls);
    MovePointer(m_Windows, target.m_Windows);
}

// The counterpart of LoadIntoGUIState. Windows or names made during the dispatch come along, and
// if a pass cleared the names, the null moves over too and the manager ends up with none.
void GUIKeyboardState::SaveFromGUIState(GUIState& state)
{
    MultiFrameGUIState& source = state.m_MultiFrameGUIState;
    m_KeyboardControl = source.m_KeyboardControl;
    m_ShowKeyboardControl = state.m_OnGUIState.m_ShowKeyboardControl;
    MovePointer(source.m_NamedControls, m_NamedControls);
    MovePointer(source.m_Windows, m_Windows);
}

// m_ShowKeyboardControl keeps its value.
void GUIKeyboardState::Reset()
{
    m_KeyboardControl = 0;
    Free(m_Windows);
    Free(m_NamedControls);
}

// Finds windows only after SaveFromGUIState has moved them back here. The window state itself is
// kept for the next dispatch.
void GUIKeyboardState::EndFrame()
{
    if (m_Windows != nullptr)
        m_Windows->ReleaseScriptingObjects();
}
