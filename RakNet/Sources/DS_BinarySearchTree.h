/*
 * Both forms share one recursive Insert and Remove, which return the new root of the subtree they
 * worked on; each caller stores it back, up to the root member. The balanced flag decides whether
 * Balance runs at the nodes on the way back, and the derived class passes true. Searches test ==
 * first and then descend by <, so the element's two operators must agree.
 */
#pragma once

// A binary search tree ordered by the elements' own comparisons, and its AVL-balanced form. Nodes
// and elements are allocated one by one; a tree belongs to one thread.
#include "RakNet/Sources/RakMemoryOverride.h"

namespace DataStructures
{
template <class BinarySearchTreeType> class BinarySearchTree
{
  public:
    // Owns its element through item; the pointer lets a removal exchange two elements without
    // copying them.
    struct node
    {
        BinarySearchTreeType* item;
        node* left;
        node* right;
        // Levels below and including this node; kept by the balanced form.
        int height;
    };

    BinarySearchTree()
        : root(nullptr)
        , BinarySearchTree_size(0)
    {
    }
    virtual ~BinarySearchTree() { Clear("RakNet/Sources/DS_BinarySearchTree", __LINE__); }
    // A copy would share the nodes, and both destructors would free them.
    BinarySearchTree(const BinarySearchTree&) = delete;
    BinarySearchTree& operator=(const BinarySearchTree&) = delete;

    unsigned int Size() const { return BinarySearchTree_size; }
    bool IsEmpty() const { return BinarySearchTree_size == 0; }
    // The stored element equal to the given one, or null.
    BinarySearchTreeType* GetPointerToNode(const BinarySearchTreeType& element) const
    {
        // The result points into the tree: it is good until that element is removed or the tree
        // cleared, and what the comparisons depend on must not be changed through it.
        node* current = root;
        while (current != nullptr)
        {
            if (element == *current->item)
                return current->item;
            current = element < *current->item ? current->left : current->right;
        }
        return nullptr;
    }
    bool IsIn(const BinarySearchTreeType& element) const { return GetPointerToNode(element) != nullptr; }
    // A copy of the element is stored; an equal one already there is left as it is.
    virtual node* Add(const BinarySearchTreeType& input, const char* file, unsigned int line)
    {
        bool added = false;
        root = Insert(root, input, false, added, file, line);
        // Null means nothing was added, because an equal element exists or memory ran out. The
        // second search is needed since Insert returns a subtree's root, not the new node.
        return added ? FindNode(input) : nullptr;
    }
    virtual node* Del(const BinarySearchTreeType& input, const char* file, unsigned int line)
    {
        bool removed = false;
        root = Remove(root, input, false, removed, file, line);
        // Null whether or not an element was removed; Size() before and after tells the
        // difference.
        return nullptr;
    }
    void Clear(const char* file, unsigned int line)
    {
        // FreeAll touches neither the root nor the count, so both are reset here.
        FreeAll(root, file, line);
        root = nullptr;
        BinarySearchTree_size = 0;
    }
    // In ascending order into return_array, which holds Size() elements.
    void DisplayInorder(BinarySearchTreeType* return_array) const
    {
        unsigned index = 0;
        InOrder(root, return_array, index);
    }

  protected:
    node* FindNode(const BinarySearchTreeType& element) const
    {
        node* current = root;
        while (current != nullptr)
        {
            if (element == *current->item)
                return current;
            current = element < *current->item ? current->left : current->right;
        }
        return nullptr;
    }
    // An empty subtree counts as 0, so a leaf gets height 1 and callers need no null check.
    static int Height(const node* n) { return n != nullptr ? n->height : 0; }
    static void UpdateHeight(node* n)
    {
        const int l = Height(n->left);
        const int r = Height(n->right);
        n->height = (l > r ? l : r) + 1;
    }
    static node* RotateRight(node* n)
    {
        // The left child must exist. Its right subtree lies between it and n in order, so it can
        // become n's left subtree.
        node* l = n->left;
        n->left = l->right;
        l->right = n;
        // n now hangs below l, so its height must be known before l's is computed.
        UpdateHeight(n);
        UpdateHeight(l);
        return l;
    }
    static node* RotateLeft(node* n)
    {
        node* r = n->right;
        n->right = r->left;
        r->left = n;
        UpdateHeight(n);
        UpdateHeight(r);
        return r;
    }
    static node* Balance(node* n)
    {
        // Expects both subtrees balanced and at most 2 levels apart, which holds when one
        // insertion or removal is repaired from the bottom up.
        UpdateHeight(n);
        const int difference = Height(n->left) - Height(n->right);
        if (difference > 1)
        {
            // A child leaning inward is turned first: 30, 10, 20 added in this order make 10 lean
            // right under 30, so 20 rises above 10 and then above 30. Equal heights, possible
            // after a removal, need only the single rotation.
            if (Height(n->left->left) < Height(n->left->right))
                n->left = RotateLeft(n->left);
            return RotateRight(n);
        }
        if (difference < -1)
        {
            if (Height(n->right->right) < Height(n->right->left))
                n->right = RotateRight(n->right);
            return RotateLeft(n);
        }
        return n;
    }
    node* Insert(node* n, const BinarySearchTreeType& input, bool balanced, bool& added, const char* file,
                 unsigned int line)
    {
        if (n == nullptr)
        {
            node* created = RakNet::OP_NEW<node>(file, line);
            if (created == nullptr)
                return nullptr;
            created->item = RakNet::OP_NEW<BinarySearchTreeType>(file, line, input);
            if (created->item == nullptr)
            {
                // Without its element the node is given back, and the null returned is what the
                // parent's link already held.
                RakNet::OP_DELETE(created, file, line);
                return nullptr;
            }
            created->left = created->right = nullptr;
            created->height = 1;
            ++BinarySearchTree_size;
            added = true;
            return created;
        }
        if (input == *n->item)
            return n;
        if (input < *n->item)
            n->left = Insert(n->left, input, balanced, added, file, line);
        else
            n->right = Insert(n->right, input, balanced, added, file, line);
        // A rotation can put another node on top, so the result must replace the caller's link.
        // The plain form only refreshes the height.
        return balanced ? Balance(n) : (UpdateHeight(n), n);
    }
    node* Remove(node* n, const BinarySearchTreeType& input, bool balanced, bool& removed, const char* file,
                 unsigned int line)
    {
        if (n == nullptr)
            return nullptr;
        if (input == *n->item)
        {
            removed = true;
            if (n->left == nullptr || n->right == nullptr)
            {
                // The only child, or null for a leaf, takes the node's place. It is unchanged
                // inside; the nodes above are updated as the recursion returns.
                node* child = n->left != nullptr ? n->left : n->right;
                RakNet::OP_DELETE(n->item, file, line);
                RakNet::OP_DELETE(n, file, line);
                --BinarySearchTree_size;
                return child;
            }
            // Two children: the smallest of the right subtree takes this node's element.
            node* successor = n->right;
            while (successor->left != nullptr)
                successor = successor->left;
            // Exchanging pointers keeps the successor's element at its address, but a node pointer
            // held for n now shows that element instead.
            BinarySearchTreeType* item = n->item;
            n->item = successor->item;
            successor->item = item;
            bool ignored = false;
            // The element to delete now sits out of order, so it must be found by node and not by
            // comparison. The caller's flag is already set, hence the ignored one.
            n->right = RemoveNode(n->right, successor, balanced, ignored, file, line);
        }
        else if (input < *n->item)
            n->left = Remove(n->left, input, balanced, removed, file, line);
        else
            n->right = Remove(n->right, input, balanced, removed, file, line);
        return balanced ? Balance(n) : (UpdateHeight(n), n);
    }
    // Removes the given node (the leftmost of its subtree) by identity.
    node* RemoveNode(node* n, node* target, bool balanced, bool& removed, const char* file, unsigned int line)
    {
        if (n == target)
        {
            // The leftmost node has no left child, so its right subtree can replace it whole.
            node* child = n->right;
            RakNet::OP_DELETE(n->item, file, line);
            RakNet::OP_DELETE(n, file, line);
            --BinarySearchTree_size;
            removed = true;
            return child;
        }
        n->left = RemoveNode(n->left, target, balanced, removed, file, line);
        return balanced ? Balance(n) : (UpdateHeight(n), n);
    }
    static void FreeAll(node* n, const char* file, unsigned int line)
    {
        if (n == nullptr)
            return;
        // Both subtrees go first, since their links are read from the node freed last.
        FreeAll(n->left, file, line);
        FreeAll(n->right, file, line);
        RakNet::OP_DELETE(n->item, file, line);
        RakNet::OP_DELETE(n, file, line);
    }
    static void InOrder(const node* n, BinarySearchTreeType* out, unsigned& index)
    {
        if (n == nullptr)
            return;
        InOrder(n->left, out, index);
        out[index++] = *n->item;
        InOrder(n->right, out, index);
    }

    node* root;
    unsigned int BinarySearchTree_size;
};

// Rebalancing on each change keeps the depth, and with it the recursion, near log2 of the element
// count even for sorted input.
template <class BinarySearchTreeType>
class AVLBalancedBinarySearchTree : public BinarySearchTree<BinarySearchTreeType>
{
    typedef BinarySearchTree<BinarySearchTreeType> Base;

  public:
    typename Base::node* Add(const BinarySearchTreeType& input, const char* file, unsigned int line) override
    {
        bool added = false;
        this->root = this->Insert(this->root, input, true, added, file, line);
        return added ? this->FindNode(input) : nullptr;
    }
    typename Base::node* Del(const BinarySearchTreeType& input, const char* file, unsigned int line) override
    {
        bool removed = false;
        // With true, each node on the path back is balanced, so one removal may cause rotations at
        // several levels.
        this->root = this->Remove(this->root, input, true, removed, file, line);
        return nullptr;
    }
    // Levels of the tree; a balanced tree of n elements has about log2(n).
    int Height() const { return Base::Height(this->root); }
};
} // namespace DataStructures
