#pragma once

// The one-frame renderers drawing a mesh: each links a node into the mesh's list and hears when
// the mesh goes away or its bounds change. The least of the cameras' intermediate renderers.

enum IntermediateNotify
{
    kImNotifyAssetDeleted = 0,
    kImNotifyBoundsChanged = 1,
};

class IntermediateUser;

// One link in an IntermediateUsers list; unlinks itself when destroyed.
class IntermediateUserNode
{
  public:
    explicit IntermediateUserNode(IntermediateUser* user)
        : m_User(user)
    {
    }
    ~IntermediateUserNode() { RemoveFromList(); }
    IntermediateUserNode(const IntermediateUserNode&) = delete;
    IntermediateUserNode& operator=(const IntermediateUserNode&) = delete;

    void RemoveFromList();
    bool IsInList() const { return m_Prev != nullptr; }
    IntermediateUser* GetUser() const { return m_User; }

  private:
    friend class IntermediateUsers;
    IntermediateUser* m_User;
    IntermediateUserNode* m_Prev = nullptr; // null while unlinked
    IntermediateUserNode* m_Next = nullptr;
};

class IntermediateUser
{
  public:
    virtual void OnAssetDeleted() = 0;
    virtual void OnAssetBoundsChanged() = 0;

  protected:
    ~IntermediateUser() {}
};

class IntermediateUsers
{
  public:
    IntermediateUsers();
    ~IntermediateUsers() { Clear(); }
    IntermediateUsers(const IntermediateUsers&) = delete;
    IntermediateUsers& operator=(const IntermediateUsers&) = delete;

    void AddUser(IntermediateUserNode& node);
    // Calls every user's operation for the notification; a user may unlink itself meanwhile.
    void Notify(IntermediateNotify notify);
    // Unlinks every node.
    void Clear();
    bool IsEmpty() const { return m_Root.m_Next == &m_Root; }

  private:
    IntermediateUserNode m_Root; // sentinel of the ring
};
