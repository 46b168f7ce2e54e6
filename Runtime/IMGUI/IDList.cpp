#include "Runtime/IMGUI/IDList.h"

#include "Runtime/IMGUI/GUIState.h"

IDList::IDList()
    : m_TabStep(1)
    , m_FirstKeyboardControl(-1)
    , m_LastKeyboardControl(-1)
    , m_PreviousKeyboardControl(-1)
    , m_NextKeyboardControl(-1)
    , m_HasKeyboardControl(false)
    , m_SearchIndex(0)
{
}

void IDList::BeginOnGUI()
{
    m_SearchIndex = 0;
    m_FirstKeyboardControl = m_LastKeyboardControl = m_PreviousKeyboardControl = m_NextKeyboardControl = -1;
    m_HasKeyboardControl = false;
    m_TabStep = 1;
}

int IDList::GetNext(GUIState& state, int hint, int focusType, const Rectf& rect)
{
    const int id = GetNext(state, hint, focusType);
    const int type = state.m_CurrentEvent->type;
    // Recorded in the entry just matched.
    if (type != InputEvent::kLayout && type != InputEvent::kUsed && ShouldBeKeyboardControl(focusType) &&
        m_SearchIndex > 0)
        m_IDs[m_SearchIndex - 1].rect = rect;
    return id;
}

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

int IDList::CalculateNextFromHintList(GUIState& state, int hint, bool canHaveKeyboardFocus)
{
    for (size_t i = m_SearchIndex; i < m_IDs.size(); ++i)
    {
        const Entry& entry = m_IDs[i];
        if (entry.hint != hint)
            continue;
        // An entry without an ID cannot be matched: the request takes a fresh one.
        if (entry.id == 0)
            break;
        m_SearchIndex = i + 1;
        return entry.id;
    }
    const int id = state.m_EternalGUIState->GetNextUniqueID();
    Entry entry = {hint, id, canHaveKeyboardFocus, Rectf(-1.0f, -1.0f, -1.0f, -1.0f)};
    m_IDs.push_back(entry);
    m_SearchIndex = m_IDs.size();
    return id;
}

bool IDList::GetRectOfControl(int id, Rectf& rect) const
{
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
        m_SearchIndex = (size_t)index;
}
