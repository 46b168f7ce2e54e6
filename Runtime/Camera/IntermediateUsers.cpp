/*
 * Keeps the users in a ring around a root node that links to itself when empty, so AddUser and
 * RemoveFromList need no special case for either end.
 */
#include "Runtime/Camera/IntermediateUsers.h"

void IntermediateUserNode::RemoveFromList()
{
    if (m_Prev == nullptr)
        return;
    m_Prev->m_Next = m_Next;
    m_Next->m_Prev = m_Prev;
    m_Prev = m_Next = nullptr;
}

IntermediateUsers::IntermediateUsers()
    : m_Root(nullptr)
{
    m_Root.m_Prev = m_Root.m_Next = &m_Root;
}

void IntermediateUsers::AddUser(IntermediateUserNode& node)
{
    node.RemoveFromList();
    node.m_Prev = m_Root.m_Prev;
    node.m_Next = &m_Root;
    m_Root.m_Prev->m_Next = &node;
    m_Root.m_Prev = &node;
}

void IntermediateUsers::Notify(IntermediateNotify notify)
{
    for (IntermediateUserNode* node = m_Root.m_Next; node != &m_Root;)
    {
        // Read before the call, because a user that unlinks its own node sets that node's m_Next
        // to null.
        IntermediateUserNode* next = node->m_Next;
        if (notify == kImNotifyAssetDeleted)
            node->m_User->OnAssetDeleted();
        else
            node->m_User->OnAssetBoundsChanged();
        node = next;
    }
}

void IntermediateUsers::Clear()
{
    while (m_Root.m_Next != &m_Root)
        m_Root.m_Next->RemoveFromList();
}
