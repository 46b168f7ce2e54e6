#pragma once

// The least of the GUI manager that script components use until the immediate-mode GUI exists:
// the list of components with OnGUI.

#include "Runtime/GameCode/BehaviourListNode.h"

class VudiDoverezor;

// How a script's GUI pass lays out: 0 without the automatic layout.
enum GUILayoutType
{
    kGUILayoutNone = 0,
};

class GUIManager
{
  public:
    typedef List<ListNode<VudiDoverezor>> GUIScriptList;

    // Appends the node, unlinking it first; removal is unlinking.
    void AddGUIScript(ListNode<VudiDoverezor>& node)
    {
        node.RemoveFromList();
        m_GUIScripts.push_back(node);
    }
    GUIScriptList& GetGUIScripts() { return m_GUIScripts; }
    // The GUI took the mouse this frame: scripts' mouse events are told so.
    bool GetMouseUsed() const { return m_MouseUsed; }
    void SetMouseUsed(bool used) { m_MouseUsed = used; }

  private:
    GUIScriptList m_GUIScripts;
    bool m_MouseUsed = false;
};
GUIManager& GetGUIManager();
