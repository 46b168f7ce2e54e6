#pragma once

#include "Runtime/Utilities/dynamic_array.h"

class Object;
class MessageIdentifier;
struct MessageData;
class UserList;

// One side of a two-way link between an object and the objects that use it. Each side records
// where the other keeps its back link, so that either side unlinks without searching.
class UserListBase
{
  public:
    struct Entry
    {
        UserListBase* other; // the other side
        int indexInOther;    // -1 when the other side is a node, else its matching entry
    };

    explicit UserListBase(Object* target)
        : m_Target(target)
    {
    }
    // The object that owns this side and receives the messages.
    Object* GetTarget() const { return m_Target; }

  protected:
    Object* m_Target;
};

// A single link; unlinks itself when destroyed.
class UserListNode : public UserListBase
{
  public:
    explicit UserListNode(Object* target);
    ~UserListNode();

    // Removes the link from its list, if any.
    void Clear();
    bool IsConnected() const { return m_List != nullptr; }
    UserList* GetList() const { return m_List; }
    int GetIndex() const { return m_Index; }

  private:
    friend class UserList;
    UserList* m_List; // null while unlinked
    int m_Index;      // -1 while unlinked

    UserListNode(const UserListNode&) = delete;
    UserListNode& operator=(const UserListNode&) = delete;
};

// The links of one owner, to nodes and to other lists; unlinks everything when destroyed.
class UserList : public UserListBase
{
  public:
    UserList(Object* target, MemLabelId label);
    ~UserList();

    // Moves the node here from any list it is in.
    void AddUser(UserListNode& node);
    // Links two lists to each other.
    void AddUser(UserList& other);
    // Removes entry index, leaving the other side as it is (it is going away too).
    void RemoveIndex(int index);
    // Unlinks every other side, then frees the entries.
    void Clear();
    void Reserve(size_t count);

    // SendMessageDirect to the target of every linked side, last entry first. Receivers may
    // unlink themselves or others meanwhile.
    void SendMessage(const MessageIdentifier& message);
    void SendMessage(const MessageIdentifier& message, MessageData& data);

    int GetSize() const { return (int)m_Entries.size(); }
    const Entry& GetEntry(int index) const { return m_Entries[(size_t)index]; }
    // The back link on the other side of entry index: the node's (list, index), else the other
    // list's matching entry.
    Entry GetEntryInOther(int index) const;

  private:
    friend class UserListNode;
    // Moves the last entry into slot index and rewrites its back link.
    void RemoveEntry(int index);

    dynamic_array<Entry> m_Entries;

    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;
};
