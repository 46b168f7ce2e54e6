/*
 * Gives each control request an ID by matching its hint against the stored entries. BeginOnGUI
 * rewinds the cursor and must precede a pass. A hint that misses at the cursor goes to
 * CalculateNextFromHintList, which scans forward and appends an entry if nothing matches.
 * RecordTabStop notes the neighbours of the keyboard control as IDs go by. The cursor and limit
 * point into the entry array, so code that grows or copies it sets them anew.
 */
#include "Runtime/IMGUI/IDList.h"

#include "Runtime/IMGUI/GUIState.h"

IDList::IDList()
    : m_TabStep(1)
    , m_FirstKeyboardControl(-1)
    , m_LastKeyboardControl(-1)
    , m_PreviousKeyboardControl(-1)
    , m_NextKeyboardControl(-1)
    , m_HasKeyboardControl(false)
    , m_Cursor(nullptr)
    , m_Limit(nullptr)
    , m_EntriesWithoutID(0)
{
}

// The cursor is carried over as an index, because the other list's pointers lead into its own
// storage.
IDList::IDList(const IDList& other)
    : m_TabStep(other.m_TabStep)
    , m_FirstKeyboardControl(other.m_FirstKeyboardControl)
    , m_LastKeyboardControl(other.m_LastKeyboardControl)
    , m_PreviousKeyboardControl(other.m_PreviousKeyboardControl)
    , m_NextKeyboardControl(other.m_NextKeyboardControl)
    , m_HasKeyboardControl(other.m_HasKeyboardControl)
    , m_IDs(other.m_IDs)
    , m_EntriesWithoutID(other.m_EntriesWithoutID)
{
    SetCursor((size_t)other.GetSearchIndex());
}

IDList& IDList::operator=(const IDList& other)
{
    if (this == &other)
        return *this;
    m_TabStep = other.m_TabStep;
    m_FirstKeyboardControl = other.m_FirstKeyboardControl;
    m_LastKeyboardControl = other.m_LastKeyboardControl;
    m_PreviousKeyboardControl = other.m_PreviousKeyboardControl;
    m_NextKeyboardControl = other.m_NextKeyboardControl;
    m_HasKeyboardControl = other.m_HasKeyboardControl;
    m_IDs = other.m_IDs;
    m_EntriesWithoutID = other.m_EntriesWithoutID;
    SetCursor((size_t)other.GetSearchIndex());
    return *this;
}

void IDList::BeginOnGUI()
{
    // SetCursor also recomputes the limit. Without the reset of m_TabStep below, a pass starting
    // at step 3 would record only the last control.
    SetCursor(0);
    m_FirstKeyboardControl = m_LastKeyboardControl = m_PreviousKeyboardControl = m_NextKeyboardControl = -1;
    m_HasKeyboardControl = false;
    m_TabStep = 1;
}

int IDList::GetNext(GUIState& state, int hint, int focusType, const Rectf& rect)
{
    // The ID must be taken first: that moves the cursor past the matched entry, which is why the
    // rectangle goes into the one before it. Layout and used events leave an earlier rectangle in
    // place.
    const int id = GetNext(state, hint, focusType);
    const int type = state.m_CurrentEvent->type;
    // Recorded in the entry just matched.
    if (type != InputEvent::kLayout && type != InputEvent::kUsed && ShouldBeKeyboardControl(focusType) &&
        m_Cursor != m_IDs.begin())
        (m_Cursor - 1)->rect = rect;
    return id;
}

// With controls 11, 12, 13 and focus on 12, first and previous become 11, next and last 13. If the
// focused control is never met, previous ends as the last control and next stays -1.
void IDList::RecordTabStop(const GUIState& state, int id)
{
    if (state.m_OnGUIState.m_Enabled != 1)
        return;
    if (m_TabStep == 2)
    {
        m_NextKeyboardControl = id;
        m_TabStep = 3;
    }
    else if (m_TabStep == 1)
    {
        if (m_FirstKeyboardControl == -1)
            m_FirstKeyboardControl = id;
        if (id == state.m_MultiFrameGUIState.m_KeyboardControl)
        {
            m_TabStep = 2;
            m_HasKeyboardControl = true;
        }
        else
            m_PreviousKeyboardControl = id;
    }
    m_LastKeyboardControl = id;
}

// Entries skipped by the scan stay behind the cursor for this pass. With hints 5, 7, 9 and the
// cursor at 0, a request for 9 moves it to 3, and a later 7 gets a new entry.
int IDList::CalculateNextFromHintList(GUIState& state, int hint, bool canHaveKeyboardFocus)
{
    for (Entry* entry = m_Cursor, *end = m_IDs.end(); entry != end; ++entry)
    {
        if (entry->hint != hint)
            continue;
        // An entry without an ID cannot be matched: the request takes a fresh one.
        if (entry->id == 0)
            break;
        SetCursor((size_t)(entry + 1 - m_IDs.begin()));
        return entry->id;
    }
    const int id = state.m_EternalGUIState->GetNextUniqueID();
    Entry entry = {hint, id, canHaveKeyboardFocus, Rectf(-1.0f, -1.0f, -1.0f, -1.0f)};
    const size_t count = m_IDs.size();
    m_IDs.push_back(entry);
    // Counted before SetCursor below, which reads the count to place the limit.
    if (id == 0 && m_IDs.size() > count)
        ++m_EntriesWithoutID;
    // The entries may have moved.
    SetCursor(m_IDs.size());
    return id;
}

bool IDList::GetRectOfControl(int id, Rectf& rect) const
{
    // A width of -1 marks an entry without a recorded rectangle; on failure the caller's rect is
    // left untouched.
    for (const Entry& entry : m_IDs)
        if (entry.id == id && entry.rect.width != -1.0f)
        {
            rect = entry.rect;
            return true;
        }
    return false;
}

bool IDList::CanHaveKeyboardFocus(int id) const
{
    for (const Entry& entry : m_IDs)
        if (entry.id == id)
            return entry.canHaveKeyboardFocus;
    return false;
}

void IDList::SetSearchIndex(int index)
{
    if (index >= 0 && index < (int)m_IDs.size())
        SetCursor((size_t)index);
}
