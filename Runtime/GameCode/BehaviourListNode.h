#pragma once

#include <cstddef>

// An intrusive two-way list node owned by an object. A node in no list has null links.
template <class T> class ListNode
{
  public:
    explicit ListNode(T* data = nullptr)
        : m_Prev(nullptr)
        , m_Next(nullptr)
        , m_Data(data)
    {
    }
    // A node is destroyed with its owner; it must not stay linked.
    ~ListNode() { RemoveFromList(); }

    bool IsInList() const { return m_Prev != nullptr; }
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }
    // Links this node in front of `next`.
    void InsertBefore(ListNode& next)
    {
        RemoveFromList();
        m_Prev = next.m_Prev;
        m_Next = &next;
        m_Prev->m_Next = this;
        next.m_Prev = this;
    }

    ListNode* GetPrev() const { return m_Prev; }
    ListNode* GetNext() const { return m_Next; }
    T* GetData() const { return m_Data; }
    void SetData(T* data) { m_Data = data; }

  private:
    template <class Node> friend class List;
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    ListNode* m_Prev;
    ListNode* m_Next;
    T* m_Data;
};

// A circular two-way list of nodes around a bare sentinel. Appending links before the sentinel.
// The list does not own its nodes; destroying it leaves any linked node pointing at it, so the
// owner empties it first when the nodes outlive it.
template <class Node> class List
{
  public:
    List()
    {
        m_Root.m_Prev = &m_Root;
        m_Root.m_Next = &m_Root;
    }

    bool empty() const { return m_Root.m_Next == &m_Root; }
    Node* begin_node() const { return m_Root.m_Next; }
    const Node* end_node() const { return &m_Root; }

    void push_back(Node& node) { node.InsertBefore(m_Root); }
    Node& front() { return *m_Root.m_Next; }

    // Moves all nodes of other, in order, to the end of this list.
    void append(List& other)
    {
        if (other.empty())
            return;
        Node* first = other.m_Root.m_Next;
        Node* last = other.m_Root.m_Prev;
        first->m_Prev = m_Root.m_Prev;
        m_Root.m_Prev->m_Next = first;
        last->m_Next = &m_Root;
        m_Root.m_Prev = last;
        other.m_Root.m_Prev = &other.m_Root;
        other.m_Root.m_Next = &other.m_Root;
    }
    // Exchanges the contents of two lists.
    void swap(List& other)
    {
        List temp;
        temp.append(*this);
        append(other);
        other.append(temp);
    }
    // Unlinks every node.
    void clear()
    {
        while (!empty())
            m_Root.m_Next->RemoveFromList();
    }
    size_t size_slow() const
    {
        size_t count = 0;
        for (const Node* n = m_Root.m_Next; n != &m_Root; n = n->m_Next)
            ++count;
        return count;
    }

  private:
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    Node m_Root; // sentinel: only its links are used
};
