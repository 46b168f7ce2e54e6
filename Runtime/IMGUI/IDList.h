#pragma once

// Control IDs: each control of a pass asks for one with a hint, and the same sequence of hints
// gets the same IDs in every pass. The per-script list also records the tab order of a key-down
// pass, from which Tab and Shift+Tab move the keyboard focus. Main thread only.

#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

class GUIState;

// Values only: kKeyboard makes a tab stop; kPassive gives none but takes a pending name; kNative
// gives neither.
enum FocusType
{
    kPassive = 0,
    kKeyboard = 1,
    kNative = 2,
};

class IDList
{
  public:
    IDList();

    int GetNext(GUIState& state, int hint, int focusType);
    int GetNext(GUIState& state, int hint, int focusType, const Rectf& rect);
    // Resets the pass's cursor and tab fields; the entries stay.
    void BeginOnGUI();
    bool GetRectOfControl(int id, Rectf& rect) const;
    bool CanHaveKeyboardFocus(int id) const;
    // Accepted only within the entries.
    void SetSearchIndex(int index);
    int GetSearchIndex() const { return m_SearchIndex; }
    int GetEntryCount() const { return (int)m_IDs.size(); }
    static bool ShouldBeKeyboardControl(int focusType)
    {
        return focusType != kPassive && focusType != kNative;
    }

    int m_TabStep;                 // 1 before the keyboard control, 2 right after, 3 once the next was met
    int m_FirstKeyboardControl;    // -1 none
    int m_LastKeyboardControl;     // -1 none
    int m_PreviousKeyboardControl; // the focusable control before the keyboard control, -1 none
    int m_NextKeyboardControl;     // the focusable control after it, -1 none
    bool m_HasKeyboardControl;     // the keyboard control was met in this list this pass

  private:
    struct Entry
    {
        int hint;
        int id;
        bool canHaveKeyboardFocus;
        Rectf rect; // (-1, -1, -1, -1) until recorded
    };
    int CalculateNextFromHintList(GUIState& state, int hint, bool canHaveKeyboardFocus);
    int GetNextInternal(GUIState& state, int hint, int focusType, const Rectf* rect);

    dynamic_array<Entry> m_IDs; // every control ever seen, in creation order
    int m_SearchIndex;          // the next entry to match
};

// A script's or window's control IDs; lives as long as its owner.
struct ObjectGUIState
{
    IDList m_IDList;
};
