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
    // The copy's cursor stands at the same index in the copy's entries.
    IDList(const IDList& other);
    IDList& operator=(const IDList& other);

    // Defined with GUIState, whose current event they read.
    inline int GetNext(GUIState& state, int hint, int focusType);
    int GetNext(GUIState& state, int hint, int focusType, const Rectf& rect);
    // Resets the pass's cursor and tab fields; the entries stay.
    void BeginOnGUI();
    bool GetRectOfControl(int id, Rectf& rect) const;
    bool CanHaveKeyboardFocus(int id) const;
    // Accepted only within the entries.
    void SetSearchIndex(int index);
    int GetSearchIndex() const { return (int)(m_Cursor - m_IDs.begin()); }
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

    // The entry at the cursor when it matches (the common case of a pass repeating the last
    // one); null for the scan. Below the limit every entry has an ID.
    const Entry* MatchAtCursor(int hint) const
    {
        const Entry* entry = m_Cursor;
        if (__builtin_expect(entry != m_Limit && entry->hint == hint, 1))
            return entry;
        return nullptr;
    }
    int NextFromHint(GUIState& state, int hint, bool focusable)
    {
        if (const Entry* entry = MatchAtCursor(hint))
        {
            ++m_Cursor;
            return entry->id;
        }
        return CalculateNextFromHintList(state, hint, focusable);
    }
    void RecordTabStop(const GUIState& state, int id);
    int CalculateNextFromHintList(GUIState& state, int hint, bool canHaveKeyboardFocus);
    // The cursor at the index in the (possibly moved) entries, and the limit for it.
    void SetCursor(size_t index)
    {
        m_Cursor = m_IDs.begin() + index;
        UpdateLimit();
    }
    // The first entry from the cursor on without an ID, else the end.
    void UpdateLimit()
    {
        m_Limit = m_IDs.end();
        if (__builtin_expect(m_EntriesWithoutID != 0, 0))
            for (Entry* entry = m_Cursor; entry != m_Limit; ++entry)
                if (entry->id == 0)
                {
                    m_Limit = entry;
                    break;
                }
    }

    dynamic_array<Entry> m_IDs; // every control ever seen, in creation order
    // The next entry to match (the search index as a pointer into the entries), and the limit
    // of the common road: the first entry from the cursor on that has no ID (it cannot be
    // matched), else the entries' end. That road reads neither the entries' size nor their
    // storage, nor an entry's ID before taking it. Both are set again whenever the cursor is
    // set other than by a match at it, the entries grow or the list is copied.
    Entry* m_Cursor;
    Entry* m_Limit;
    size_t m_EntriesWithoutID; // entries whose ID is 0, as an ID counter that ran over may give

    friend class GUIState;
};

// A script's or window's control IDs; lives as long as its owner.
struct ObjectGUIState
{
    IDList m_IDList;
};
