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

    // Defined with GUIState, whose current event they read.
    inline int GetNext(GUIState& state, int hint, int focusType);
    int GetNext(GUIState& state, int hint, int focusType, const Rectf& rect);
    // Resets the pass's cursor and tab fields; the entries stay.
    void BeginOnGUI();
    bool GetRectOfControl(int id, Rectf& rect) const;
    bool CanHaveKeyboardFocus(int id) const;
    // Accepted only within the entries.
    void SetSearchIndex(int index);
    int GetSearchIndex() const { return (int)m_SearchIndex; }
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
    // The entry at the cursor when it matches (the common case of a pass repeating the last
    // one), else the scan.
    int NextFromHint(GUIState& state, int hint, bool focusable)
    {
        if (__builtin_expect(m_SearchIndex < m_IDs.size(), 1))
        {
            const Entry& entry = m_IDs[m_SearchIndex];
            if (__builtin_expect(entry.hint == hint && entry.id != 0, 1))
            {
                ++m_SearchIndex;
                return entry.id;
            }
        }
        return CalculateNextFromHintList(state, hint, focusable);
    }
    void RecordTabStop(const GUIState& state, int id);

    struct Entry
    {
        int hint;
        int id;
        bool canHaveKeyboardFocus;
        Rectf rect; // (-1, -1, -1, -1) until recorded
    };
    int CalculateNextFromHintList(GUIState& state, int hint, bool canHaveKeyboardFocus);

    dynamic_array<Entry> m_IDs; // every control ever seen, in creation order
    // The next entry to match. Not an int: its store per ID would otherwise make the compiler
    // read the event's type again for every control.
    size_t m_SearchIndex;
};

// A script's or window's control IDs; lives as long as its owner.
struct ObjectGUIState
{
    IDList m_IDList;
};
