/*
 * Runs the GUI windows: keeps the window list and the modal window, picks which window gets an
 * input event, and calls each window's managed function. In one event pass BeginWindows comes
 * first, then DoWindow registers or refreshes each window, then EndWindows finishes, with
 * RepaintModalWindow after it for a modal window in charge. Layout passes drop windows that
 * DoWindow did not renew; repaint passes draw from back to front. List index 0 is the front
 * window, and a sort makes m_Depth equal to that index. Managed objects are held by GC handles
 * from DoWindow until a later release.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIUtils.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
// Grab offset and window size taken when a drag starts. One pair is enough for all windows, as a
// drag runs only while its control is the hot one.
Vector2f s_DragStartPos(0.0f, 0.0f);
Vector2f s_DragStartSize(0.0f, 0.0f);

// Left and top edges count as inside, right and bottom do not: with x 10 and width 20, values from
// 10 up to but not including 30 match. An empty rectangle contains no point.
bool WindowContains(const Rectf& r, const Vector2f& p)
{
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

// Zero means no handle. Resetting to zero lets this run twice on the same handle, as happens when
// a window is destroyed after its objects were already released.
void ReleaseHandle(ScriptingGCHandle& handle)
{
    if (handle != 0)
        scripting_gchandle_free(handle);
    handle = 0;
}

ScriptingGCHandle Hold(MonoObject* object)
{
    return object != nullptr ? scripting_gchandle_new(object) : 0;
}

MonoObject* HandleTarget(ScriptingGCHandle handle)
{
    return handle != 0 ? scripting_gchandle_get_target(handle) : nullptr;
}

bool HotControlSet(const GUIState& state)
{
    return state.m_EternalGUIState->m_HotControl != 0;
}

// Transforms a 2D point with z taken as 0 and without a perspective divide.
Vector2f AffinePoint(const Matrix4x4f& m, const Vector2f& p)
{
    return Vector2f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3));
}

// The destructor frees the GC handles. Null is accepted, as delete ignores it, so an empty modal
// slot needs no check.
void DestroyWindow(GUIWindow* window)
{
    delete window;
}
} // namespace

GUIWindow::GUIWindow()
    : m_Rect(0.0f, 0.0f, 0.0f, 0.0f)
    , m_Color(1.0f, 1.0f, 1.0f, 1.0f)
    , m_BackgroundColor(1.0f, 1.0f, 1.0f, 1.0f)
    , m_ContentColor(1.0f, 1.0f, 1.0f, 1.0f)
    , m_Matrix(Matrix4x4f::identity)
{
}

GUIWindow::~GUIWindow()
{
    ReleaseScriptingObjects();
}

void GUIWindow::ReleaseScriptingObjects()
{
    ReleaseHandle(m_Delegate);
    ReleaseHandle(m_Skin);
    ReleaseHandle(m_Style);
}

// Runs the window's function for the current event. The colours, enabled flag and matrix saved by
// DoWindow are written into the pass and left there, so callers wrap the call in a
// GUIStatePropertiesCache. The outer object state, the clip, the current-window pointer and the
// keyboard flag are put back here.
void GUIWindow::OnGUI(GUIState& state)
{
    GUIWindowState& windows = *state.m_MultiFrameGUIState.m_Windows;
    OnGUIState& pass = state.m_OnGUIState;
    pass.m_Color = m_Color;
    pass.m_BackgroundColor = m_BackgroundColor;
    pass.m_ContentColor = m_ContentColor;
    pass.m_Enabled = m_Enabled ? 1 : 0;
    InputEvent& event = *state.m_CurrentEvent;
    state.m_ClipState.SetMatrix(event, m_Matrix);
    // While this is set, DoWindow refuses to open windows and DragWindow knows which one to move.
    windows.m_CurrentWindow = this;
    // Tested after SetMatrix, because m_Rect is expressed under the window's own matrix.
    const bool mouseInside = WindowContains(m_Rect, event.mousePosition);
    if (event.type == InputEvent::kRepaint && mouseInside)
        state.m_MouseUsed = 1;
    const bool focused = windows.m_FocusedWindow == m_ID;
    const int showKeyboardControl = pass.m_ShowKeyboardControl;
    pass.m_ShowKeyboardControl = showKeyboardControl != 0 && focused ? 1 : 0;
    MonoObject* style = HandleTarget(m_Style);
    if (style != nullptr && event.type == InputEvent::kRepaint)
        if (GUIStyle* native = GetNativeWrapperPointer<GUIStyle>(style))
            native->Draw(state, m_Rect, m_Title, mouseInside, false, focused, false);
    state.m_ClipState.Push(event, m_Rect, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
    ObjectGUIState* outer = state.m_ObjectGUIState;
    state.BeginOnGUI(m_ObjectGUIState);
    state.m_OnGUIState.m_ShowKeyboardControl = focused ? 1 : 0;
    int id = m_ID;
    int forceRect = m_ForceRect ? 1 : 0;
    float width = m_Rect.width, height = m_Rect.height;
    // Mono's calling convention: objects are passed as the pointer itself, value types by their
    // address. The order has to match the parameters of the managed CallWindowDelegate.
    void* arguments[] = {HandleTarget(m_Delegate), &id, HandleTarget(m_Skin), &forceRect, &width, &height, style};
    MonoException* exception = nullptr;
    CallStaticMonoMethod("GUI", "CallWindowDelegate", arguments, &exception);
    // The managed handler decides whether the exception needs reporting. It is logged only if the
    // handler returns false or throws itself; the steps below run in either case, so the clip and
    // object state stay balanced.
    if (exception != nullptr)
    {
        void* endArguments[] = {exception};
        MonoException* endException = nullptr;
        MonoObject* handled = CallStaticMonoMethod("GUIUtility", "EndGUIFromException", endArguments, &endException);
        if (endException != nullptr || !MonoObjectToBool(handled))
            Scripting::LogException(exception, 0, "");
    }
    state.EndOnGUI();
    state.m_ObjectGUIState = outer;
    state.m_ClipState.Pop(*state.m_CurrentEvent);
    windows.m_CurrentWindow = nullptr;
    state.m_OnGUIState.m_ShowKeyboardControl = showKeyboardControl;
}

GUIWindowState::~GUIWindowState()
{
    // The list and the modal slot do not share a window, since DoWindow moves it from one to the
    // other, so nothing is deleted twice.
    for (GUIWindow* window : m_WindowList)
        DestroyWindow(window);
    m_WindowList.clear();
    DestroyWindow(m_ModalWindow);
    m_ModalWindow = nullptr;
}

// The smallest depth goes to the front, then depths are renumbered from 0. With depths 0, 1, 2 and
// the last one set to -1, the order becomes last, first, second, numbered 0, 1, 2 again. The
// stable sort keeps windows of equal depth in their order.
void GUIWindowState::SortWindows()
{
    std::stable_sort(m_WindowList.begin(), m_WindowList.end(), IMGUI::SortTwoWindows);
    for (size_t i = 0; i < m_WindowList.size(); ++i)
        m_WindowList[i]->m_Depth = (int)i;
    m_NeedsSorting = false;
}

GUIWindow* GUIWindowState::GetWindow(int id)
{
    for (GUIWindow* window : m_WindowList)
        if (window->m_ID == id)
            return window;
    return m_ModalWindow != nullptr && m_ModalWindow->m_ID == id ? m_ModalWindow : nullptr;
}

// Returns the first hit, which is the front-most one only if the list is sorted. Each window is
// tested under its own matrix, on a copy of the event so that the current one keeps its mouse
// position. The clip state's matrix is left at that of the last window tested.
GUIWindow* GUIWindowState::FindWindowUnderMouse(GUIState& state)
{
    InputEvent copy = *state.m_CurrentEvent;
    if (m_ModalWindow != nullptr && WindowContains(m_ModalWindow->m_Rect, copy.mousePosition))
        return m_ModalWindow;
    for (GUIWindow* window : m_WindowList)
    {
        state.m_ClipState.SetMatrix(copy, window->m_Matrix);
        if (WindowContains(window->m_Rect, copy.mousePosition))
            return window;
    }
    return nullptr;
}

void GUIWindowState::ReleaseScriptingObjects()
{
    for (GUIWindow* window : m_WindowList)
        window->ReleaseScriptingObjects();
    if (m_ModalWindow != nullptr)
        m_ModalWindow->ReleaseScriptingObjects();
}

// Saves what GUIWindow::OnGUI overwrites without putting back; the restore belongs after the last
// window has run.
void GUIStatePropertiesCache::CacheGUIStateProperties(GUIState& state)
{
    m_Matrix = state.m_ClipState.GetMatrix();
    m_Color = state.m_OnGUIState.m_Color;
    m_ContentColor = state.m_OnGUIState.m_ContentColor;
    m_BackgroundColor = state.m_OnGUIState.m_BackgroundColor;
    m_Enabled = state.m_OnGUIState.m_Enabled;
}

void GUIStatePropertiesCache::RestoreGUIStateProperties(GUIState& state)
{
    state.m_ClipState.SetMatrix(*state.m_CurrentEvent, m_Matrix);
    state.m_OnGUIState.m_Color = m_Color;
    state.m_OnGUIState.m_ContentColor = m_ContentColor;
    state.m_OnGUIState.m_BackgroundColor = m_BackgroundColor;
    state.m_OnGUIState.m_Enabled = m_Enabled;
}

namespace IMGUI
{
bool SortTwoWindows(const GUIWindow* a, const GUIWindow* b)
{
    return a->m_Depth < b->m_Depth;
}

bool HasModalWindow(const GUIState& state)
{
    const GUIWindowState* windows = state.m_MultiFrameGUIState.m_Windows;
    return windows != nullptr && windows->m_ModalWindow != nullptr;
}

// Registers a window or refreshes it for this pass and returns the rectangle in force. The
// function is not called here; BeginWindows and EndWindows do that from the handles and settings
// stored below.
Rectf DoWindow(GUIState& state, int id, const Rectf& rect, MonoObject* function, GUIContent& title, MonoObject* style,
               MonoObject* skin, bool forceRect, bool isModal)
{
    GUIWindowState*& windows = state.m_MultiFrameGUIState.m_Windows;
    if (windows == nullptr)
        windows = new GUIWindowState();
    if (windows->m_CurrentWindow != nullptr)
    {
        ErrorString("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a "
                    "OnGUI code path.");
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    GUIWindow* window = windows->GetWindow(id);
    if (window == nullptr)
    {
        if (isModal && windows->m_ModalWindow != nullptr)
        {
            ErrorString("You cannot show two modal windows at once");
            return rect;
        }
        window = new GUIWindow();
        window->m_ID = id;
        window->m_Rect = rect;
        if (isModal)
            windows->m_ModalWindow = window;
        else
        {
            windows->m_WindowList.push_back(window);
            windows->m_NeedsSorting = true;
        }
    }
    else if (isModal && window != windows->m_ModalWindow)
    {
        if (windows->m_ModalWindow == nullptr)
        {
            // An existing window turns modal: it has to leave the list, or it would have two
            // owners and be deleted twice.
            windows->m_ModalWindow = window;
            dynamic_array<GUIWindow*>& list = windows->m_WindowList;
            list.erase(std::remove(list.begin(), list.end(), window), list.end());
            windows->m_NeedsSorting = true;
        }
        else
            ErrorString("Attempting to show modal windows at once; the newer windows will not be modal");
    }
    // A drag or layout move wins over the caller's rect for one call. A window dragged from x 100
    // to 140 returns 140 here even if the script still passes 100; the next call takes the
    // script's value again.
    if (window->m_Moved)
        window->m_Moved = false;
    else
        window->m_Rect = rect;
    window->m_Title.m_Text.CopyString(title.m_Text);
    window->m_Title.m_Tooltip.CopyString(title.m_Tooltip);
    window->m_Title.m_Image = title.m_Image;
    // Old handles are freed before new ones are stored; overwriting them would leak the handles
    // and keep their objects alive.
    window->ReleaseScriptingObjects();
    window->m_Delegate = Hold(function);
    window->m_Skin = Hold(skin);
    window->m_Style = Hold(style);
    window->m_Used = true;
    const OnGUIState& pass = state.m_OnGUIState;
    window->m_Enabled = pass.m_Enabled != 0;
    window->m_Color = pass.m_Color;
    window->m_BackgroundColor = pass.m_BackgroundColor;
    window->m_ContentColor = pass.m_ContentColor;
    window->m_Matrix = state.m_ClipState.GetMatrix();
    window->m_ForceRect = forceRect;
    return window->m_Rect;
}

// Offers an input event to at most one window, chosen by event type. With a modal window in
// charge, that window is the target wherever the mouse is.
void BeginWindows(GUIState& state, bool setupClip, bool ignoreModalWindow)
{
    GUIWindowState* windows = state.m_MultiFrameGUIState.m_Windows;
    if (windows == nullptr)
        return;
    const bool modalInCharge = windows->m_ModalWindow != nullptr && !ignoreModalWindow;
    GUIStatePropertiesCache cache;
    cache.CacheGUIStateProperties(state);
    InputEvent& event = *state.m_CurrentEvent;
    if (setupClip)
        state.m_ClipState.BeginOnGUI(event);
    // FindWindowUnderMouse takes the first hit, so a pending sort has to happen before a target is
    // picked.
    if (windows->m_NeedsSorting)
        windows->SortWindows();
    GUIWindow* target = nullptr;
    switch (event.type)
    {
    case InputEvent::kMouseDown:
        // A click outside all windows leaves -1, meaning that none has focus.
        windows->m_FocusedWindow = -1;
        target = modalInCharge ? windows->m_ModalWindow : windows->FindWindowUnderMouse(state);
        if (target != nullptr)
        {
            // Depth -1 lies ahead of the renumbered depths, which start at 0, so the sort puts the
            // clicked window in front.
            target->m_Depth = -1;
            windows->m_FocusedWindow = target->m_ID;
            windows->SortWindows();
        }
        break;
    case InputEvent::kMouseUp:
    case InputEvent::kMouseMove:
    case InputEvent::kMouseDrag:
        // While a control is hot the focused window keeps getting these events, so that a drag
        // goes on when the pointer leaves the window.
        if (modalInCharge)
            target = windows->m_ModalWindow;
        else if (HotControlSet(state))
            target = windows->GetWindow(windows->m_FocusedWindow);
        else
            target = windows->FindWindowUnderMouse(state);
        break;
    case InputEvent::kScrollWheel:
    case InputEvent::kDragUpdated:
    case InputEvent::kDragPerform:
    case InputEvent::kContextClick:
        target = modalInCharge ? windows->m_ModalWindow : windows->FindWindowUnderMouse(state);
        break;
    case InputEvent::kRepaint:
        // Painting is left to EndWindows. This settles whether controls outside the windows may
        // show hover: not if a window lies under the mouse or a modal one is in charge.
        state.m_EternalGUIState->m_HoverEnabled =
            modalInCharge ? 0 : (windows->FindWindowUnderMouse(state) == nullptr ? 1 : 0);
        return;
    case InputEvent::kLayout:
        // Cleared here, set by DoWindow and checked in EndWindows, which is how a window the
        // script no longer asks for disappears.
        for (GUIWindow* window : windows->m_WindowList)
            window->m_Used = false;
        if (modalInCharge)
            windows->m_ModalWindow->m_Used = false;
        break;
    default:
        target = modalInCharge ? windows->m_ModalWindow : windows->GetWindow(windows->m_FocusedWindow);
        break;
    }
    if (target != nullptr && target->m_Delegate != 0)
    {
        target->OnGUI(state);
        // Hides mouse input the modal window did not use from the GUI behind it. Mouse up, move
        // and drag still pass while a control is hot, so a control that was holding the mouse can
        // see the release.
        if (modalInCharge)
        {
            const int type = state.m_CurrentEvent->type;
            if (type == InputEvent::kMouseDown || type == InputEvent::kScrollWheel ||
                ((type == InputEvent::kMouseUp || type == InputEvent::kMouseMove || type == InputEvent::kMouseDrag) &&
                 !HotControlSet(state)))
                state.m_CurrentEvent->type = InputEvent::kIgnore;
        }
    }
    cache.RestoreGUIStateProperties(state);
    if (setupClip)
        state.m_ClipState.EndOnGUI(*state.m_CurrentEvent);
}

void EndWindows(GUIState& state, bool ignoreModalWindow)
{
    GUIWindowState* windows = state.m_MultiFrameGUIState.m_Windows;
    if (windows == nullptr)
        return;
    const bool modalInCharge = windows->m_ModalWindow != nullptr && !ignoreModalWindow;
    GUIStatePropertiesCache cache;
    cache.CacheGUIStateProperties(state);
    const int type = state.m_CurrentEvent->type;
    if (type == InputEvent::kRepaint)
    {
        GUIWindow* hit = windows->m_ModalWindow != nullptr ? windows->m_ModalWindow : windows->FindWindowUnderMouse(state);
        // The front window has index 0, so counting down paints it last, over the others.
        for (size_t i = windows->m_WindowList.size(); i-- > 0;)
        {
            GUIWindow* window = windows->m_WindowList[i];
            state.m_EternalGUIState->m_HoverEnabled = window == hit && windows->m_ModalWindow == nullptr ? 1 : 0;
            window->OnGUI(state);
        }
        state.m_EternalGUIState->m_HoverEnabled = modalInCharge ? 0 : 1;
    }
    else if (type == InputEvent::kLayout)
    {
        bool focusedRemains = false;
        dynamic_array<GUIWindow*>& list = windows->m_WindowList;
        // Going backwards, an erase shifts only entries that were already visited.
        for (size_t i = list.size(); i-- > 0;)
        {
            GUIWindow* window = list[i];
            if (!window->m_Used)
            {
                DestroyWindow(window);
                list.erase(list.begin() + i);
                windows->m_NeedsSorting = true;
            }
            else if (window->m_ID == windows->m_FocusedWindow)
                focusedRemains = true;
        }
        if (modalInCharge && !windows->m_ModalWindow->m_Used)
        {
            DestroyWindow(windows->m_ModalWindow);
            windows->m_ModalWindow = nullptr;
        }
        if (!focusedRemains)
            windows->m_FocusedWindow = -1;
        if (windows->m_NeedsSorting)
            windows->SortWindows();
        if (modalInCharge && windows->m_ModalWindow != nullptr)
            windows->m_ModalWindow->OnGUI(state);
        for (size_t i = 0; i < list.size(); ++i)
            list[i]->OnGUI(state);
    }
    cache.RestoreGUIStateProperties(state);
    // The handles survive a layout pass so that BeginWindows can call the windows in the event
    // that follows. With a modal window in charge the release is left to RepaintModalWindow, which
    // still needs the handles. The type saved at the top is used because a window's function may
    // have changed the event's type.
    if (type != InputEvent::kLayout && !modalInCharge)
        windows->ReleaseScriptingObjects();
}

// Has to follow EndWindows, so that the modal window is painted over the others and its handles
// are still held.
void RepaintModalWindow(GUIState& state)
{
    GUIWindowState* windows = state.m_MultiFrameGUIState.m_Windows;
    if (windows == nullptr)
        return;
    if (state.m_CurrentEvent->type == InputEvent::kRepaint)
    {
        state.m_EternalGUIState->m_HoverEnabled = 1;
        if (windows->m_ModalWindow != nullptr)
        {
            GUIStatePropertiesCache cache;
            cache.CacheGUIStateProperties(state);
            windows->m_ModalWindow->OnGUI(state);
            cache.RestoreGUIStateProperties(state);
        }
    }
    if (state.m_CurrentEvent->type != InputEvent::kLayout)
        windows->ReleaseScriptingObjects();
}

void DragWindow(GUIState& state, const Rectf& dragArea)
{
    GUIWindowState* windows = state.m_MultiFrameGUIState.m_Windows;
    if (windows == nullptr || windows->m_CurrentWindow == nullptr)
    {
        ErrorString("Dragwindow can only be called within a window callback");
        return;
    }
    GUIWindow& window = *windows->m_CurrentWindow;
    // Asked for on every event, so that the IDs of later controls stay the same between passes.
    const int id = state.GetControlID(0, 2);
    InputEvent& event = *state.m_CurrentEvent;
    int& hot = state.m_EternalGUIState->m_HotControl;
    const Vector2f absolute = state.m_ClipState.GetAbsoluteMousePosition();
    switch (GetEventTypeForControl(state, event, id))
    {
    case InputEvent::kMouseDown:
        if (!WindowContains(dragArea, event.mousePosition))
            break;
        hot = id;
        event.type = InputEvent::kUsed;
        {
            // Remembers where the window was grabbed. With an identity matrix, a corner at (100,
            // 50) and the mouse at (110, 60) give (10, 10); dragging to (150, 90) then puts the
            // corner at (140, 80).
            const Vector2f corner = AffinePoint(window.m_Matrix, Vector2f(window.m_Rect.x, window.m_Rect.y));
            s_DragStartPos = Vector2f(absolute.x - corner.x, absolute.y - corner.y);
            s_DragStartSize = Vector2f(window.m_Rect.width, window.m_Rect.height);
        }
        break;
    case InputEvent::kMouseDrag:
        if (hot != id)
            break;
        {
            Matrix4x4f inverse;
            Matrix4x4f affine = window.m_Matrix;
            // Keeps only the affine part, to match AffinePoint, which ignores the bottom row. If
            // that cannot be inverted, the identity is used and the corner stays in absolute
            // coordinates.
            affine.Get(3, 0) = affine.Get(3, 1) = affine.Get(3, 2) = 0.0f;
            affine.Get(3, 3) = 1.0f;
            if (!Matrix4x4f::Invert_Full(affine, inverse))
                inverse = Matrix4x4f::identity;
            const Vector2f corner =
                AffinePoint(inverse, Vector2f(absolute.x - s_DragStartPos.x, absolute.y - s_DragStartPos.y));
            window.m_Rect = Rectf(corner.x, corner.y, s_DragStartSize.x, s_DragStartSize.y);
            // Makes the next DoWindow keep this rectangle instead of the caller's.
            window.m_Moved = true;
        }
        event.type = InputEvent::kUsed;
        break;
    case InputEvent::kMouseUp:
        if (hot != id)
            break;
        hot = 0;
        event.type = InputEvent::kUsed;
        break;
    default: break;
    }
}

void BringWindowToFront(GUIState& state, int windowID)
{
    GUIWindowState* windows = state.m_MultiFrameGUIState.m_Windows;
    GUIWindow* window = windows != nullptr ? windows->GetWindow(windowID) : nullptr;
    if (window == nullptr || window == windows->m_ModalWindow)
        return;
    // Starting from 0, the new depth is at most -1. Two calls for different windows before a sort
    // give -1 and -2, so the later one ends up in front.
    int smallest = 0;
    for (GUIWindow* other : windows->m_WindowList)
        smallest = std::min(smallest, other->m_Depth);
    window->m_Depth = smallest - 1;
    windows->m_NeedsSorting = true;
}

void BringWindowToBack(GUIState& state, int windowID)
{
    GUIWindowState* windows = state.m_MultiFrameGUIState.m_Windows;
    GUIWindow* window = windows != nullptr ? windows->GetWindow(windowID) : nullptr;
    if (window == nullptr || window == windows->m_ModalWindow)
        return;
    // From depths 0, 1, 2 the window gets 3, so it sorts last and is painted first.
    int largest = 0;
    for (GUIWindow* other : windows->m_WindowList)
        largest = std::max(largest, other->m_Depth);
    window->m_Depth = largest + 1;
    windows->m_NeedsSorting = true;
}

void FocusWindow(GUIState& state, int windowID)
{
    GUIWindowState* windows = state.m_MultiFrameGUIState.m_Windows;
    if (windows == nullptr)
        return;
    // With a modal window present only that window can take focus; other requests are ignored. The
    // id is not checked against the existing windows here.
    if (windows->m_ModalWindow == nullptr || windows->m_ModalWindow->m_ID == windowID)
        windows->m_FocusedWindow = windowID;
}

// The pointer leads into the window itself, so it is valid only until that window is destroyed,
// which EndWindows may do in a layout pass. Null if no window has focus.
IDList* GetFocusedWindow(GUIState& state)
{
    GUIWindowState* windows = state.m_MultiFrameGUIState.m_Windows;
    GUIWindow* window = windows != nullptr ? windows->GetWindow(windows->m_FocusedWindow) : nullptr;
    return window != nullptr ? &window->m_ObjectGUIState.m_IDList : nullptr;
}

void MoveWindowFromLayout(GUIState& state, int windowID, const Rectf& r)
{
    GUIWindowState* windows = state.m_MultiFrameGUIState.m_Windows;
    GUIWindow* window = windows != nullptr ? windows->GetWindow(windowID) : nullptr;
    if (window == nullptr)
        return;
    const Rectf& w = window->m_Rect;
    // A NaN compares unequal, so it counts as a change.
    if (!(r.x == w.x && r.y == w.y && r.width == w.width && r.height == w.height))
    {
        window->m_Rect = r;
        window->m_Moved = true;
    }
}

Rectf GetWindowRect(GUIState& state, int windowID)
{
    GUIWindowState* windows = state.m_MultiFrameGUIState.m_Windows;
    GUIWindow* window = windows != nullptr ? windows->GetWindow(windowID) : nullptr;
    return window != nullptr ? window->m_Rect : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

Rectf GetWindowsBounds(GUIState& state)
{
    GUIWindowState* windows = state.m_MultiFrameGUIState.m_Windows;
    if (windows == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Rectf bounds(3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
    const auto add = [&bounds](const GUIWindow* window) {
        const Rectf& r = window->m_Rect;
        // The far edges are computed before x and y move, since width and height are relative to
        // the old corner. Bounds from 10 to 30 joined with a window from 0 to 15 give right 30, x
        // 0 and width 30.
        const float right = std::max(bounds.x + bounds.width, r.x + r.width);
        const float bottom = std::max(bounds.y + bounds.height, r.y + r.height);
        bounds.x = std::min(bounds.x, r.x);
        bounds.y = std::min(bounds.y, r.y);
        bounds.width = right - bounds.x;
        bounds.height = bottom - bounds.y;
    };
    for (const GUIWindow* window : windows->m_WindowList)
        add(window);
    if (windows->m_ModalWindow != nullptr)
        add(windows->m_ModalWindow);
    return bounds;
}
} // namespace IMGUI
