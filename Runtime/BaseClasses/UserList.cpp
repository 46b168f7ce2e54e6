/*
 * Keeps two-way links between a list and its users, which are either single nodes or other lists,
 * so that clearing or destroying one end also removes the link at the other. Each entry holds the
 * other end and its index there; -1 marks a node, which stores its own list and index instead.
 * Removal can move an entry, so the index kept at its other end must be updated with it.
 */
#include "Runtime/BaseClasses/UserList.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

UserListNode::UserListNode(Object* target)
    : UserListBase(target)
    , m_List(nullptr)
    , m_Index(-1)
{
}

UserListNode::~UserListNode()
{
    Clear();
}

void UserListNode::Clear()
{
    if (m_List == nullptr)
        return;
    m_List->RemoveEntry(m_Index);
    m_List = nullptr;
    m_Index = -1;
}

UserList::UserList(Object* target, MemLabelId label)
    : UserListBase(target)
    , m_Entries(label)
{
}

UserList::~UserList()
{
    Clear();
}

void UserList::AddUser(UserListNode& node)
{
    // A node is in one list at a time. The old link must go before GetSize() is read, because the
    // node may already be in this list.
    node.Clear();
    node.m_List = this;
    node.m_Index = GetSize();
    const Entry entry = {&node, -1};
    m_Entries.push_back(entry);
}

void UserList::AddUser(UserList& other)
{
    // With 2 entries here and 5 in other, entry 2 points to 5 and entry 5 back to 2. Linking a
    // list of 3 to itself pairs entries 3 and 4, hence the extra 1.
    const Entry toOther = {&other, other.GetSize() + (&other == this ? 1 : 0)};
    const int indexHere = GetSize();
    m_Entries.push_back(toOther);
    const Entry back = {this, indexHere};
    other.m_Entries.push_back(back);
}

void UserList::RemoveEntry(int index)
{
    if ((unsigned)index >= (unsigned)GetSize())
    {
        AssertString("UserList: entry index out of range");
        return;
    }
    const int last = GetSize() - 1;
    if (index != last)
    {
        // The last entry fills the gap: removing index 1 of 4 moves entry 3 to 1, and its other
        // end must then store 1.
        const Entry moved = m_Entries[(size_t)last];
        m_Entries[(size_t)index] = moved;
        if (moved.indexInOther == -1)
            static_cast<UserListNode*>(moved.other)->m_Index = index;
        else
            static_cast<UserList*>(moved.other)->m_Entries[(size_t)moved.indexInOther].indexInOther = index;
    }
    m_Entries.pop_back();
}

void UserList::RemoveIndex(int index)
{
    RemoveEntry(index);
}

void UserList::Clear()
{
    // From the back: removing a back entry elsewhere only rewrites entries still below the end.
    while (!m_Entries.empty())
    {
        const Entry entry = m_Entries.back();
        m_Entries.pop_back();
        if (entry.indexInOther == -1)
        {
            UserListNode* node = static_cast<UserListNode*>(entry.other);
            // The node is reset directly because its entry has already been popped.
            node->m_List = nullptr;
            node->m_Index = -1;
        }
        else
            static_cast<UserList*>(entry.other)->RemoveEntry(entry.indexInOther);
    }
    m_Entries.clear_dealloc();
}

void UserList::Reserve(size_t count)
{
    m_Entries.reserve(count);
}

void UserList::SendMessage(const MessageIdentifier& message)
{
    MessageData data;
    SendMessage(message, data);
}

void UserList::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    size_t n = m_Entries.size();
    while (n > 0)
    {
        Object* target = m_Entries[n - 1].other->GetTarget();
        if (target != nullptr)
            SendMessageDirect(*target, message, data);
        // A handler may shrink the list, so the cursor is clamped: dropping from 5 entries to 2
        // during the first call gives min(4, 2) = 2.
        n = std::min(n - 1, m_Entries.size());
    }
}

UserListBase::Entry UserList::GetEntryInOther(int index) const
{
    const Entry& entry = m_Entries[(size_t)index];
    if (entry.indexInOther == -1)
    {
        const UserListNode* node = static_cast<const UserListNode*>(entry.other);
        // A node holds no entry array, so the matching entry is built from its fields.
        const Entry back = {node->m_List, node->m_Index};
        return back;
    }
    return static_cast<const UserList*>(entry.other)->m_Entries[(size_t)entry.indexInOther];
}
