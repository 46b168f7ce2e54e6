#pragma once

// Floating and modal GUI windows: scripts declare them every pass (DoWindow records them), and the
// GUI manager runs their functions at fixed points of every event: BeginWindows routes input to one
// window, EndWindows lays out and paints them. The window list lives in the GUI state's
// multi-frame part and is carried from frame to frame. Main thread only.

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/IDList.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Utilities/dynamic_array.h"

class GUIState;

struct GUIWindow
{
    GUIWindow();
    ~GUIWindow();
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;

    // Runs the window: its background and title, then its function in its own clip and pass.
    void OnGUI(GUIState& state);
    void ReleaseScriptingObjects();

    int m_ID = 0;
    ObjectGUIState m_ObjectGUIState;
    Rectf m_Rect;
    int m_Depth = -1; // 0 the front; -1 new, until the next sort
    GUIContent m_Title; // owned copies
    bool m_Used = false;
    bool m_Moved = false;
    bool m_ForceRect = false;
    ScriptingGCHandle m_Delegate = 0, m_Skin = 0, m_Style = 0; // strong, 0 released
    ColorRGBAf m_Color, m_BackgroundColor, m_ContentColor;
    Matrix4x4f m_Matrix;
    bool m_Enabled = true;
};

struct GUIWindowState
{
    GUIWindowState() {}
    ~GUIWindowState();
    GUIWindowState(const GUIWindowState&) = delete;
    GUIWindowState& operator=(const GUIWindowState&) = delete;

    // By depth, then renumbered 0, 1, 2, ...
    void SortWindows();
    GUIWindow* FindWindowUnderMouse(GUIState& state);
    // The listed windows, then the modal one; null for none.
    GUIWindow* GetWindow(int id);
    // The managed window functions, skins and styles are let go at the end of an event.
    void ReleaseScriptingObjects();

    dynamic_array<GUIWindow*> m_WindowList; // owned, non-modal, by depth
    int m_FocusedWindow = -1;              // the ID of the window with focus, -1 none
    bool m_NeedsSorting = false;
    GUIWindow* m_CurrentWindow = nullptr; // the window whose function runs
    GUIWindow* m_ModalWindow = nullptr;   // owned, never in the list
};

// The GUI state's properties a window pass changes, restored around window runs.
struct GUIStatePropertiesCache
{
    void CacheGUIStateProperties(GUIState& state);
    void RestoreGUIStateProperties(GUIState& state);

    Matrix4x4f m_Matrix;
    ColorRGBAf m_Color, m_ContentColor, m_BackgroundColor;
    int m_Enabled = 1;
};

namespace IMGUI
{
Rectf DoWindow(GUIState& state, int id, const Rectf& rect, MonoObject* function, GUIContent& title, MonoObject* style,
               MonoObject* skin, bool forceRect, bool isModal);
void BeginWindows(GUIState& state, bool setupClip, bool ignoreModalWindow);
void EndWindows(GUIState& state, bool ignoreModalWindow);
void RepaintModalWindow(GUIState& state);
void DragWindow(GUIState& state, const Rectf& dragArea);
void BringWindowToFront(GUIState& state, int windowID);
void BringWindowToBack(GUIState& state, int windowID);
// -1 clears the focus; ignored while another window is modal.
void FocusWindow(GUIState& state, int windowID);
// The focused window's control IDs; null without one.
IDList* GetFocusedWindow(GUIState& state);
void MoveWindowFromLayout(GUIState& state, int windowID, const Rectf& rect);
Rectf GetWindowRect(GUIState& state, int windowID);
Rectf GetWindowsBounds(GUIState& state);
bool SortTwoWindows(const GUIWindow* a, const GUIWindow* b);
bool HasModalWindow(const GUIState& state);
} // namespace IMGUI
