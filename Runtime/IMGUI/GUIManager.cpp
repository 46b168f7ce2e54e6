/*
 * Routes each GUI event through the scripts in phases. The event becomes current in the global
 * GUIState and the window and keyboard state moves in from m_MasterGUIState; scripts without
 * automatic layout run, the others get a Layout pass that records their depth, and then the input
 * or repaint passes walk m_SortedScripts. At the end the state moves back to the manager. The
 * scripting host and the player come in through function tables; the functions there that need the
 * globals test them for null first.
 */
#include "Runtime/IMGUI/GUIManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IDList.h"
#include "Runtime/IMGUI/IMGUIUtils.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/GUIScriptingHooks.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"

#include <vector>

namespace
{
GUIManager* s_GUIManager = nullptr; // main thread

// The first call fixes the block size and later calls get the same pool whatever they pass, so
// single allocations must all be for one node type, as with the two SortedScripts lists.
MemoryPool* GetGUIListNodePool(int blockSize)
{
    static MemoryPool* s_Pool = nullptr;
    if (s_Pool == nullptr)
    {
        s_Pool =
            ORVEX_NEW(MemoryPool, kMemPoolAlloc)(false, "mempoolalloc", blockSize, 32 * 1024, kMemPoolAlloc);
        MemoryPool::RegisterStaticMemoryPool(s_Pool);
    }
    return s_Pool;
}

bool VudiDoverezorDoGUI(VudiDoverezor* script, int layoutType, int argument)
{
    return script->DoGUI(layoutType, argument);
}

ObjectGUIState* VudiDoverezorGetObjectGUIState(VudiDoverezor* script)
{
    return script->GetObjectGUIState();
}

float RealTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? (float)time->GetRealtime() : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// What the scripting host and the input manager reach through their slots

void AddScriptToManager(ListNode<VudiDoverezor>& node)
{
    if (s_GUIManager != nullptr)
        s_GUIManager->AddGUIScript(node);
}

ObjectGUIState* NewObjectGUIState()
{
    return new ObjectGUIState();
}

void DeleteObjectGUIState(ObjectGUIState* state)
{
    delete state;
}

void BeginScriptPass(ObjectGUIState& objectState)
{
    if (GUIState* state = GetGUIStatePtr())
    {
        state->m_ClipState.BeginOnGUI(*state->m_CurrentEvent);
        state->BeginOnGUI(objectState);
    }
}

void EndScriptPass()
{
    if (GUIState* state = GetGUIStatePtr())
    {
        state->EndOnGUI();
        state->m_ClipState.EndOnGUI(*state->m_CurrentEvent);
    }
}

// The clip state ends first here, not last as in EndScriptPass. EndOnGUI must still run: it frees
// the pending name and tooltips and lowers the m_OnGUIDepth that BeginScriptPass raised.
void EndScriptPassThroughException()
{
    if (GUIState* state = GetGUIStatePtr())
    {
        state->m_ClipState.EndThroughException();
        state->EndOnGUI();
    }
}

int CurrentEventType()
{
    GUIState* state = GetGUIStatePtr();
    return state != nullptr ? state->m_CurrentEvent->type : (int)InputEvent::kIgnore;
}

int EventType(const InputEvent& event)
{
    GUIState* state = GetGUIStatePtr();
    return state != nullptr ? IMGUI::GetEventType(*state, event) : event.type;
}

int EventTypeForControl(const InputEvent& event, int controlID)
{
    GUIState* state = GetGUIStatePtr();
    return state != nullptr ? IMGUI::GetEventTypeForControl(*state, event, controlID) : event.type;
}

void SetManagedEvent(InputEvent* event)
{
    if (GUIState* state = GetGUIStatePtr())
        state->Internal_SetManagedEvent(event);
}

bool HasModalWindow()
{
    GUIState* state = GetGUIStatePtr();
    return state != nullptr && state->m_MultiFrameGUIState.m_Windows != nullptr &&
           state->m_MultiFrameGUIState.m_Windows->m_ModalWindow;
}

void SendQueuedEventsOfManager()
{
    if (s_GUIManager != nullptr)
        s_GUIManager->SendQueuedEvents();
}

void RepaintManager()
{
    if (s_GUIManager != nullptr)
        s_GUIManager->Repaint();
}

bool ManagerMouseUsed()
{
    return s_GUIManager != nullptr && s_GUIManager->GetMouseUsed();
}
} // namespace

// A single node comes from the pool, any other count from the general allocator. deallocate
// chooses by count too, so a block must go back with the count it was requested with.
template <class T> T* GUIListNodeAllocator<T>::allocate(size_t count)
{
    if (count == 1)
        return static_cast<T*>(GetGUIListNodePool((int)sizeof(T))->Allocate());
    return static_cast<T*>(ORVEX_MALLOC_ALIGNED(kMemPoolAlloc, count * sizeof(T), alignof(T)));
}

template <class T> void GUIListNodeAllocator<T>::deallocate(T* block, size_t count)
{
    if (count == 1)
        GetGUIListNodePool((int)sizeof(T))->Deallocate(block);
    else
        ORVEX_FREE(kMemPoolAlloc, block);
}

GUIObjectWrapper::GUIObjectWrapper(VudiDoverezor* behaviour)
    : script(behaviour)
    , guiCallback(VudiDoverezorDoGUI)
    , stateCallback(VudiDoverezorGetObjectGUIState)
{
}

GUIManager::GUIManager()
    : m_MouseUsed(false)
    , m_DidGUIWindowsEatLastEvent(false)
    , m_LayoutScripts(kMemManager)
    , m_DispatchDepth(0)
    , m_CursorFlashOffset(0.0f)
{
}

GUIManager::~GUIManager()
{
    while (!m_GUIScripts.empty())
        m_GUIScripts.begin_node()->RemoveFromList();
}

// Unlinking first turns a second registration into a move to the end. The head has another type
// than a script node, so the addresses are compared as void pointers.
void GUIManager::AddGUIScript(ListNode<VudiDoverezor>& node)
{
    if (reinterpret_cast<const void*>(&node) == reinterpret_cast<const void*>(m_GUIScripts.end_node()))
        return;
    node.RemoveFromList();
    m_GUIScripts.push_back(node);
}

void GUIManager::ProcessEventForCursorFlash(const InputEvent& event)
{
    if (event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp ||
        event.type == InputEvent::kKeyDown)
        m_CursorFlashOffset = RealTime();
}

void GUIManager::ResetCursorFlash()
{
    m_CursorFlashOffset = RealTime();
}

void GUIManager::SendQueuedEvents()
{
    GUIEventManager* queue = GetGUIEventManager();
    if (queue == nullptr)
        return;
    // Taken whatever its type, so a mouse move, which the loop below skips, can still give Repaint
    // its position. An empty queue keeps the earlier event.
    if (queue->GetEventCount() > 0)
        m_LastInputEvent = queue->GetEventAtIndex(queue->GetEventCount() - 1);
    dynamic_array<int> used(kMemTempAlloc);
    // The count is read again every step: events queued while dispatching are sent too.
    for (int i = 0; i < queue->GetEventCount(); ++i)
    {
        InputEvent event = queue->GetEventAtIndex(i);
        if (event.type == InputEvent::kMouseMove)
            continue;
        ProcessEventForCursorFlash(event);
        DoGUIEvent(event, true);
        if (event.type == InputEvent::kUsed)
            used.push_back(i);
    }
    // Back to front, because a removal shifts the later indices. With events 1 and 3 used,
    // removing 1 first would move the other to index 2.
    for (size_t k = used.size(); k-- > 0;)
        queue->RemoveEventAtIndex(used[k]);
}

void GUIManager::Repaint()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    InputEvent event = m_LastInputEvent;
    event.type = InputEvent::kRepaint;
    DoGUIEvent(event, false);
}

void GUIManager::DoGUIEvent(InputEvent& event, bool isInputEvent)
{
    GUIState& state = GetGUIState();
    state.SetEvent(event);
    // Bound only after SetEvent, which can point m_CurrentEvent at another record.
    InputEvent& current = *state.m_CurrentEvent;

    VudiDoverezor* dialog = GetUserAuthorizationManager().GetAuthorizationDialog();
    if (m_GUIScripts.empty() && dialog == nullptr)
    {
        m_MouseUsed = false;
        return;
    }
    // Moves the windows and names out of m_MasterGUIState. SaveFromGUIState at the end brings them
    // back, so a return added in between would strand them.
    m_MasterGUIState.LoadIntoGUIState(state);
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr && screen->GetLockCursor() == 1)
        current.mousePosition = Vector2f(-10000.0f, -10000.0f);

    // Noted before a script can change the event. The shift modifier alone sets the direction:
    // character 9 with shift gives -1, character 25 without it gives 1.
    int tabDirection = 0;
    if (current.type == InputEvent::kKeyDown && (current.character == 9 || current.character == 25))
        tabDirection = (current.modifiers & InputEvent::kShift) ? -1 : 1;
    const int incomingType = current.type;

    // Scripts without automatic layout run at once; the others wait for the Layout pass.
    dynamic_array<GUIObjectWrapper> nestedLayoutScripts(kMemTempAlloc);
    // A nested dispatch that cleared m_LayoutScripts would pull it from under the outer loop over
    // it. The array is chosen before the depth goes up, so the outermost dispatch sees 0.
    dynamic_array<GUIObjectWrapper>& layoutScripts = m_DispatchDepth == 0 ? m_LayoutScripts : nestedLayoutScripts;
    layoutScripts.clear();
    struct DispatchDepth
    {
        explicit DispatchDepth(int& depth) : m_Depth(depth) { ++m_Depth; }
        ~DispatchDepth() { --m_Depth; }
        int& m_Depth;
    } dispatching(m_DispatchDepth);
    bool used = false;
    if (dialog != nullptr)
        layoutScripts.push_back(GUIObjectWrapper(dialog));
    else
    {
        // Each node goes to the end before its script runs: scripts that join or leave the list
        // meanwhile are safe, and none is visited twice.
        GUIScriptList pending;
        // Example: with A, B and C registered and A's pass adding D, m_GUIScripts grows as A, D,
        // B, C. D was never in pending, so this event passes it by.
        pending.swap(m_GUIScripts);
        while (!pending.empty())
        {
            ListNode<VudiDoverezor>* node = pending.begin_node();
            m_GUIScripts.push_back(*node);
            VudiDoverezor* script = node->GetData();
            // Layout scripts are collected even after the event was used, so they still get their
            // Layout pass. The others stop running once one of them has used it.
            if (script->GetUseGUILayout())
                layoutScripts.push_back(GUIObjectWrapper(script));
            else if (!used)
                used = GUIObjectWrapper(script).DoGUI(kGUILayoutNone, 0);
        }
    }

    GUIWindowState* windows = state.m_MultiFrameGUIState.m_Windows;
    const bool modal = windows != nullptr && windows->m_ModalWindow;
    // Done outside the condition below: with no layout scripts, the later loops must not find the
    // previous event's entries.
    m_SpareSortedScripts.splice(m_SpareSortedScripts.end(), m_SortedScripts);
    if (!layoutScripts.empty())
    {
        current.type = InputEvent::kLayout;
        IMGUI::BeginWindows(state, true, !modal);
        for (const GUIObjectWrapper& wrapper : layoutScripts)
        {
            // A pass starts at depth 1 and EndOnGUI leaves m_Depth alone, so the depth the
            // script's function set can be read right after the call.
            wrapper.DoGUI(kGUILayoutAutomatic, 0);
            // Sorted as they come: after every script of the same or a lower depth (a stable
            // ascending sort, without the list sort's temporaries for a handful of scripts).
            const SortedScript sorted = {state.m_OnGUIState.m_Depth, wrapper};
            // Searches from the back. Depths arriving as A=1, B=0, C=1 end up as B, A, C: B moves
            // ahead of A, while C stays behind its equal.
            SortedScripts::iterator at = m_SortedScripts.end();
            while (at != m_SortedScripts.begin() && std::prev(at)->depth > sorted.depth)
                --at;
            if (m_SpareSortedScripts.empty())
                m_SortedScripts.insert(at, sorted);
            else
            {
                m_SpareSortedScripts.front() = sorted;
                m_SortedScripts.splice(at, m_SpareSortedScripts, m_SpareSortedScripts.begin());
            }
        }
        state.m_ClipState.BeginOnGUI(current);
        IMGUI::EndWindows(state, !modal);
        state.m_ClipState.EndOnGUI(current);
        current.type = incomingType;
    }

    if (isInputEvent)
    {
        // Starts from what earlier events since the last repaint left, so a used click still
        // counts after a later event that no script used.
        state.m_MouseUsed = m_MouseUsed;
        // The windows run around one script: the first with a modal window, else the first in
        // front of depth 0, else the last.
        SortedScripts::iterator windowScript = m_SortedScripts.begin();
        if (!modal)
        {
            // The list runs from the lowest depth up. Depths -1, 0, 2, 5 pick the script at 2;
            // with only -1 and 0, the last one, at 0, is taken.
            windowScript = m_SortedScripts.end();
            for (auto it = m_SortedScripts.begin();
                 it != m_SortedScripts.end() && windowScript == m_SortedScripts.end(); ++it)
                if (it->depth > 0)
                    windowScript = it;
            if (windowScript == m_SortedScripts.end() && !m_SortedScripts.empty())
                windowScript = std::prev(m_SortedScripts.end());
        }
        // Ends at the first script that reports the event used. If that comes ahead of
        // windowScript, BeginWindows and EndWindows are not called for this input pass.
        for (auto it = m_SortedScripts.begin(); it != m_SortedScripts.end() && !used; ++it)
        {
            const bool aroundThis = it == windowScript;
            if (aroundThis)
                IMGUI::BeginWindows(state, true, !modal);
            used = it->wrapper.DoGUI(kGUILayoutAutomatic, 0);
            if (aroundThis)
                IMGUI::EndWindows(state, !modal);
        }
        if (incomingType == InputEvent::kMouseDown)
        {
            // A click on nothing takes the keyboard focus away.
            if (!used)
                state.m_MultiFrameGUIState.m_KeyboardControl = 0;
            state.m_MouseUsed |= used;
        }
        else if (incomingType == InputEvent::kMouseUp)
            state.m_MouseUsed |= used;
    }
    else
    {
        // Both copies are cleared, because the state's flag is copied into m_MouseUsed at the end
        // of the dispatch.
        state.m_MouseUsed = 0;
        m_MouseUsed = false;
        IMGUI::BeginWindows(state, true, !modal);
        bool windowsPainted = false;
        for (auto it = m_SortedScripts.rbegin(); it != m_SortedScripts.rend(); ++it)
        {
            it->wrapper.DoGUI(kGUILayoutAutomatic, 0);
            auto next = std::next(it);
            // The windows go between the scripts above depth 0 and the rest: depths -1, 2, 5 paint
            // as 5, 2, windows, -1. With none above 0 they follow the first script painted.
            if (!windowsPainted && (next == m_SortedScripts.rend() || next->depth <= 0))
            {
                windowsPainted = true;
                state.m_ClipState.BeginOnGUI(current);
                IMGUI::EndWindows(state, !modal);
                state.m_ClipState.EndOnGUI(current);
            }
        }
        if (modal)
        {
            state.m_ClipState.BeginOnGUI(current);
            IMGUI::RepaintModalWindow(state);
            state.m_ClipState.EndOnGUI(current);
        }
    }

    if (tabDirection != 0 && !used && !m_SortedScripts.empty())
    {
        // With a focused window, Tab stays among its controls. Otherwise the scripts' lists go in
        // by ascending depth, and Tab can pass from one script to the next.
        std::vector<IDList*> lists;
        if (IDList* focused = IMGUI::GetFocusedWindow(state))
            lists.push_back(focused);
        else
            for (const SortedScript& sorted : m_SortedScripts)
                if (ObjectGUIState* objectState = sorted.wrapper.GetObjectGUIState())
                    lists.push_back(&objectState->m_IDList);
        state.CycleKeyboardFocus(lists, tabDirection == 1);
    }

    // The save must come before EndFrame, which looks for the windows in m_MasterGUIState and
    // finds none while they are still in the GUIState.
    m_MasterGUIState.SaveFromGUIState(state);
    m_MasterGUIState.EndFrame();
    m_MouseUsed = state.m_MouseUsed != 0;
    event.type = current.type;
}

void InitGUIManager()
{
    if (s_GUIManager != nullptr)
        return;
    s_GUIManager = new GUIManager();
    InitGUIState();
    // Filled by position, so the order must follow the fields of GUIScriptingHooks. EndScriptPass
    // and EndScriptPassThroughException share a signature, so swapping them would still compile.
    const GUIScriptingHooks hooks = {AddScriptToManager,    NewObjectGUIState,
                                     DeleteObjectGUIState,  BeginScriptPass,
                                     EndScriptPass,         EndScriptPassThroughException,
                                     CurrentEventType,      EventType,
                                     EventTypeForControl,   SetManagedEvent,
                                     ReleaseManagedGUIEvent};
    g_GUIScriptingHooks = hooks;
    g_GUIHasModalWindow = HasModalWindow;
}

// The hook table stays installed; functions in it that use the manager or the state find null
// afterwards and do nothing or return a default.
void CleanupGUIManager()
{
    CleanupGUIContentTemp();
    CleanupGUIState();
    delete s_GUIManager;
    s_GUIManager = nullptr;
}

GUIManager& GetGUIManager()
{
    return *s_GUIManager;
}

GUIManager* GetGUIManagerPtr()
{
    return s_GUIManager;
}

void InstallPlayerGUIServices()
{
    const PlayerGUIServices services = {InitGUIManager, CleanupGUIManager, SendQueuedEventsOfManager,
                                        RepaintManager, ManagerMouseUsed};
    SetPlayerGUIServices(&services);
}
