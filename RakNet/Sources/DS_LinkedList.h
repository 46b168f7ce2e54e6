#pragma once

// A doubly linked ring with a current position. LinkedList is the same list whose forward step
// stops at the last node instead of wrapping to the head.
#include "RakNet/Sources/RakMemoryOverride.h"

namespace DataStructures
{
template <class CircularLinkedListType> class CircularLinkedList
{
  public:
    struct node
    {
        CircularLinkedListType item;
        node* previous;
        node* next;
    };

    CircularLinkedList()
        : root(nullptr)
        , position(nullptr)
        , list_size(0)
    {
    }
    virtual ~CircularLinkedList() { Clear(); }
    CircularLinkedList(const CircularLinkedList&) = delete;
    CircularLinkedList& operator=(const CircularLinkedList&) = delete;

    // A new node before the current one; it becomes the head when the current one was the head.
    void Insert(const CircularLinkedListType& input)
    {
        node* n = NewNode(input);
        if (n == nullptr)
            return;
        if (list_size == 0)
        {
            n->previous = n->next = n;
            root = position = n;
        }
        else
        {
            n->next = position;
            n->previous = position->previous;
            position->previous->next = n;
            position->previous = n;
            if (position == root)
                root = n;
        }
        ++list_size;
    }
    // A new node after the current one; the current position stays.
    void Add(const CircularLinkedListType& input)
    {
        node* n = NewNode(input);
        if (n == nullptr)
            return;
        if (list_size == 0)
        {
            n->previous = n->next = n;
            root = position = n;
        }
        else
        {
            n->previous = position;
            n->next = position->next;
            position->next->previous = n;
            position->next = n;
        }
        ++list_size;
    }
    // Removes the current node; the next one becomes current.
    void Del()
    {
        if (list_size == 0)
            return;
        node* n = position;
        if (list_size == 1)
            root = position = nullptr;
        else
        {
            n->previous->next = n->next;
            n->next->previous = n->previous;
            position = n->next;
            if (n == root)
                root = n->next;
        }
        RakNet::OP_DELETE(n, "RakNet/Sources/DS_LinkedList", __LINE__);
        --list_size;
    }
    CircularLinkedListType Pop()
    {
        if (list_size == 0)
            return CircularLinkedListType();
        CircularLinkedListType element = position->item;
        Del();
        return element;
    }
    CircularLinkedListType& Peek() { return position->item; }
    void Beginning() { position = root; }
    void End()
    {
        if (root != nullptr)
            position = root->previous;
    }
    virtual CircularLinkedList& operator++()
    {
        if (position != nullptr)
            position = position->next;
        return *this;
    }
    CircularLinkedList& operator--()
    {
        if (position != nullptr)
            position = position->previous;
        return *this;
    }
    unsigned int Size() const { return list_size; }
    void Clear()
    {
        while (list_size > 0)
            Del();
    }

  protected:
    node* NewNode(const CircularLinkedListType& input)
    {
        node* n = RakNet::OP_NEW<node>("RakNet/Sources/DS_LinkedList", __LINE__);
        if (n != nullptr)
            n->item = input;
        return n;
    }

    node* root;
    node* position;
    unsigned int list_size;
};

template <class LinkedListType> class LinkedList : public CircularLinkedList<LinkedListType>
{
  public:
    // Stays on the last node instead of wrapping.
    LinkedList& operator++() override
    {
        if (this->position != nullptr && this->position->next != this->root)
            this->position = this->position->next;
        return *this;
    }
};
} // namespace DataStructures
