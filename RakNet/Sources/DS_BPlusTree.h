/*
 * Lookups go down from the root by ChildIndex and then halve their way through one leaf. Insert
 * and Delete recurse along the same path and repair on the way back: a split hands a separator and
 * a new right page up to its caller, and an underfull page is mended by Rebalance through its
 * parent. Splits and merges that reach the root are finished in Insert and Delete, which add or
 * drop a level. Pages come from pagePool through NewPage and return to it through FreePage.
 */
#pragma once

// A B+ tree of unique keys: pages of up to `order` keys, values in the leaves, the leaves chained
// in key order from the leftmost one. A full leaf first passes an entry to a sibling with room;
// pages split into halves; an underfull page borrows from a sibling or merges with one.
#include "RakNet/Sources/DS_MemoryPool.h"

#include <new>

namespace DataStructures
{
// One layout serves both kinds of page: a leaf uses data and the two links, an inner page uses
// children. Slots past size hold leftovers, not entries.
template <class KeyType, class DataType, int order> struct Page
{
    bool isLeaf;
    // Keys held (inner pages have one child more).
    int size;
    // Ascending. In an inner page each key is a boundary: children[i] leads to keys below keys[i],
    // children[i + 1] to keys equal to it or above.
    KeyType keys[order];
    DataType data[order];
    Page* children[order + 1];
    // The chain joins leaves only; in inner pages both links stay null.
    Page* next;
    Page* previous;
};

// KeyType needs a default constructor, assignment, and operator< and operator== that agree: the
// descent uses only <, while the final match in a leaf uses ==.
template <class KeyType, class DataType, int order> class BPlusTree
{
  public:
    typedef Page<KeyType, DataType, order> PageType;

    BPlusTree()
        : root(nullptr)
    {
    }
    // pagePool still exists here, since members are destroyed after the destructor's body.
    ~BPlusTree() { Clear(); }
    // The pages belong to one tree; a memberwise copy would share them and free them twice.
    BPlusTree(const BPlusTree&) = delete;
    BPlusTree& operator=(const BPlusTree&) = delete;

    void SetPoolPageSize(int size) { pagePool.SetPageSize(size); }

    // out is written only when the key is found.
    bool Get(const KeyType key, DataType& out) const
    {
        const PageType* page = root;
        if (page == nullptr)
            return false;
        // Even a key equal to a separator is followed down to a leaf: inner pages hold no values,
        // and a separator can outlive the deletion of its key.
        while (!page->isLeaf)
            page = page->children[ChildIndex(page, key)];
        int index;
        if (!FindInLeaf(page, key, index))
            return false;
        out = page->data[index];
        return true;
    }
    // False, and nothing changed, for a key already present (or when memory runs out).
    bool Insert(const KeyType key, const DataType& value)
    {
        if (root == nullptr)
        {
            root = NewPage(true);
            if (root == nullptr)
                return false;
            root->keys[0] = key;
            root->data[0] = value;
            root->size = 1;
            return true;
        }
        // Separator and right page carry a meaning only when the result is kSplit.
        KeyType separator;
        PageType* right = nullptr;
        const int result = InsertInto(nullptr, 0, root, key, value, separator, right);
        if (result == kDuplicate || result == kFailed)
            return false;
        if (result == kSplit)
        {
            PageType* newRoot = NewPage(false);
            if (newRoot == nullptr)
                return false;
            // The old root is now the left half. Growing at the top alone keeps all leaves at the
            // same depth, and the root may hold a single key.
            newRoot->keys[0] = separator;
            newRoot->children[0] = root;
            newRoot->children[1] = right;
            newRoot->size = 1;
            root = newRoot;
        }
        return true;
    }
    bool Delete(const KeyType key)
    {
        DataType ignored;
        return Delete(key, ignored);
    }
    // out receives the value before the entry is removed and stays untouched when the key is
    // missing.
    bool Delete(const KeyType key, DataType& out)
    {
        // The root has no siblings to borrow from, so it may fall below kMinimum; only a root
        // without keys needs the work below.
        if (root == nullptr || !DeleteFrom(nullptr, 0, root, key, out))
            return false;
        if (root->isLeaf && root->size == 0)
        {
            FreePage(root);
            root = nullptr;
        }
        else if (!root->isLeaf && root->size == 0)
        {
            // A merge of the root's last two children took its last key and left children[0],
            // which becomes the root.
            PageType* only = root->children[0];
            FreePage(root);
            root = only;
        }
        return true;
    }
    // The leftmost leaf, null when empty; its next pointers visit every key in order.
    PageType* GetListHead() const
    {
        PageType* page = root;
        if (page == nullptr)
            return nullptr;
        while (!page->isLeaf)
            page = page->children[0];
        return page;
    }
    // The callback must not insert or delete, because the loop reads the page's size and next
    // after it returns. The index runs on across leaves from 0.
    void ForEachData(void (*function)(DataType input, int index))
    {
        int count = 0;
        for (PageType* page = GetListHead(); page != nullptr; page = page->next)
            for (int i = 0; i < page->size; ++i)
                function(page->data[i], count++);
    }
    void ForEachLeaf(void (*function)(PageType* leaf, int index))
    {
        int count = 0;
        for (PageType* page = GetListHead(); page != nullptr; page = page->next)
            function(page, count++);
    }
    // Walks every leaf, so the cost grows with the tree; IsEmpty looks only at the root.
    unsigned Size() const
    {
        unsigned count = 0;
        for (PageType* page = GetListHead(); page != nullptr; page = page->next)
            count += (unsigned)page->size;
        return count;
    }
    // Insert creates the first root together with its key, and Delete frees a root leaf that lost
    // its last one, so a null root means no entries.
    bool IsEmpty() const { return root == nullptr; }
    void Clear()
    {
        FreeTree(root);
        root = nullptr;
    }

  private:
    // Only kSplit asks the caller for more work, to link the separator and the right page; the
    // other results are passed up unchanged.
    enum
    {
        kInserted,
        kDuplicate,
        kSplit,
        kFailed
    };
    // The fewest keys in a page other than the root once an operation is done: 2 for an order of 4
    // or 5. The order must be at least 2, as with 1 a split would leave the left page empty.
    static const int kMinimum = order / 2;

    PageType* NewPage(bool isLeaf)
    {
        PageType* page = pagePool.Allocate("RakNet/Sources/DS_BPlusTree", __LINE__);
        if (page == nullptr)
            return nullptr;
        // Constructs all key and data slots at once, so entries later move by plain assignment.
        // FreePage runs the matching destructor before the memory goes back.
        new (page) PageType();
        page->isLeaf = isLeaf;
        page->size = 0;
        page->next = nullptr;
        page->previous = nullptr;
        return page;
    }
    void FreePage(PageType* page)
    {
        page->~PageType();
        pagePool.Release(page, "RakNet/Sources/DS_BPlusTree", __LINE__);
    }
    void FreeTree(PageType* page)
    {
        if (page == nullptr)
            return;
        // Children go first, because the pointers to them live in this page; size keys mean size +
        // 1 children.
        if (!page->isLeaf)
            for (int i = 0; i <= page->size; ++i)
                FreeTree(page->children[i]);
        FreePage(page);
    }
    // The child whose keys a key belongs with: separators are the first keys of their right pages.
    static int ChildIndex(const PageType* page, const KeyType& key)
    {
        // Equality steps to the right: with keys 10 and 20, key 5 gives 0, key 10 gives 1 and key
        // 20 gives 2.
        int i = 0;
        while (i < page->size && !(key < page->keys[i]))
            ++i;
        return i;
    }
    static bool FindInLeaf(const PageType* page, const KeyType& key, int& index)
    {
        // Finds the first key not less than the sought one. index is set on a miss too, as the
        // place to insert: in 10 20 30, key 25 narrows the range 0 to 3 down to 2 to 3, then to 2.
        int lower = 0;
        int upper = page->size;
        while (lower < upper)
        {
            const int middle = (lower + upper) / 2;
            if (page->keys[middle] < key)
                lower = middle + 1;
            else
                upper = middle;
        }
        index = lower;
        return lower < page->size && page->keys[lower] == key;
    }
    // The page must have a free slot. Entries shift from the end down, so none is overwritten
    // before it is copied.
    static void InsertInLeaf(PageType* page, int at, const KeyType& key, const DataType& value)
    {
        for (int i = page->size; i > at; --i)
        {
            page->keys[i] = page->keys[i - 1];
            page->data[i] = page->data[i - 1];
        }
        page->keys[at] = key;
        page->data[at] = value;
        ++page->size;
    }
    static void RemoveFromLeaf(PageType* page, int at)
    {
        for (int i = at; i + 1 < page->size; ++i)
        {
            page->keys[i] = page->keys[i + 1];
            page->data[i] = page->data[i + 1];
        }
        --page->size;
    }
    // Key at `at` and the child right of it.
    static void InsertInInner(PageType* page, int at, const KeyType& key, PageType* right)
    {
        // children[at] stays in place, being the left half of the page that split; only the
        // children after it shift.
        for (int i = page->size; i > at; --i)
        {
            page->keys[i] = page->keys[i - 1];
            page->children[i + 1] = page->children[i];
        }
        page->keys[at] = key;
        page->children[at + 1] = right;
        ++page->size;
    }
    // Drops the key together with the child on its right, which is the page Merge empties. With
    // one key the loop does not run and children[0] remains for Delete to promote.
    static void RemoveFromInner(PageType* page, int keyIndex)
    {
        for (int i = keyIndex; i + 1 < page->size; ++i)
        {
            page->keys[i] = page->keys[i + 1];
            page->children[i + 1] = page->children[i + 2];
        }
        --page->size;
    }

    int InsertInto(PageType* parent, int childIndex, PageType* page, const KeyType& key,
                   const DataType& value, KeyType& separator, PageType*& right)
    {
        // Only a leaf uses parent and childIndex, to reach its siblings.
        if (page->isLeaf)
            return InsertIntoLeaf(parent, childIndex, page, key, value, separator, right);
        const int child = ChildIndex(page, key);
        KeyType childSeparator;
        PageType* childRight = nullptr;
        const int result =
            InsertInto(page, child, page->children[child], key, value, childSeparator, childRight);
        if (result != kSplit)
            return result;
        if (page->size < order)
        {
            InsertInInner(page, child, childSeparator, childRight);
            return kInserted;
        }
        // A full inner page splits: order + 1 keys, the left keeps half, the middle goes up.
        KeyType keys[order + 1];
        PageType* children[order + 2];
        // The page has no slot for one key more, so the whole sequence is laid out in temporaries.
        // With order 4, keys 10 20 30 40 and separator 25 from child 2 give 10 20 25 30 40: 10 20
        // stay, 25 goes up and 30 40 move to the new page.
        for (int i = 0, k = 0; i <= order; ++i)
        {
            if (i == child)
                keys[i] = childSeparator;
            else
                keys[i] = page->keys[k++];
        }
        for (int i = 0, k = 0; i <= order + 1; ++i)
        {
            if (i == child + 1)
                children[i] = childRight;
            else
                children[i] = page->children[k++];
        }
        PageType* newPage = NewPage(false);
        if (newPage == nullptr)
            return kFailed;
        const int leftKeys = kMinimum;
        page->size = leftKeys;
        for (int i = 0; i < leftKeys; ++i)
            page->keys[i] = keys[i];
        for (int i = 0; i <= leftKeys; ++i)
            page->children[i] = children[i];
        // The middle key stays in neither half; inner keys only route, so no value is lost with
        // it.
        separator = keys[leftKeys];
        newPage->size = order - leftKeys;
        for (int i = 0; i < newPage->size; ++i)
            newPage->keys[i] = keys[leftKeys + 1 + i];
        for (int i = 0; i <= newPage->size; ++i)
            newPage->children[i] = children[leftKeys + 1 + i];
        right = newPage;
        return kSplit;
    }

    int InsertIntoLeaf(PageType* parent, int childIndex, PageType* page, const KeyType& key,
                       const DataType& value, KeyType& separator, PageType*& right)
    {
        int at;
        // Checked before anything moves, so a duplicate leaves the leaf and its siblings
        // untouched.
        if (FindInLeaf(page, key, at))
            return kDuplicate;
        if (page->size < order)
        {
            InsertInLeaf(page, at, key, value);
            return kInserted;
        }
        // Sharing with a sibling avoids a new page, but works only under the same parent, whose
        // separator must change with the move.
        if (parent != nullptr)
        {
            PageType* left = childIndex > 0 ? parent->children[childIndex - 1] : nullptr;
            if (left != nullptr && left->size < order)
            {
                // The smallest entry moves to the left sibling.
                if (at == 0)
                    InsertInLeaf(left, left->size, key, value);
                else
                {
                    // at was found before the removal, so the new key lands one place lower. In 20
                    // 30 40 50 with key 35, at is 2: 20 goes left, 35 goes in at 1 and the
                    // separator becomes 30.
                    InsertInLeaf(left, left->size, page->keys[0], page->data[0]);
                    RemoveFromLeaf(page, 0);
                    InsertInLeaf(page, at - 1, key, value);
                }
                // With the old separator, a lookup of the entry just moved left would still come
                // to this page and miss it.
                parent->keys[childIndex - 1] = page->keys[0];
                return kInserted;
            }
            PageType* rightSibling = childIndex < parent->size ? parent->children[childIndex + 1] : nullptr;
            if (rightSibling != nullptr && rightSibling->size < order)
            {
                // The largest entry moves to the right sibling.
                if (at == page->size)
                    InsertInLeaf(rightSibling, 0, key, value);
                else
                {
                    InsertInLeaf(rightSibling, 0, page->keys[page->size - 1], page->data[page->size - 1]);
                    --page->size;
                    InsertInLeaf(page, at, key, value);
                }
                // The sibling has a new smallest key in both cases, and the boundary must come
                // down to it.
                parent->keys[childIndex] = rightSibling->keys[0];
                return kInserted;
            }
        }
        // Allocated before the page is changed, so a failure here leaves this leaf as it was.
        PageType* newPage = NewPage(true);
        if (newPage == nullptr)
            return kFailed;
        KeyType keys[order + 1];
        DataType data[order + 1];
        for (int i = 0, k = 0; i <= order; ++i)
        {
            if (i == at)
            {
                keys[i] = key;
                data[i] = value;
            }
            else
            {
                keys[i] = page->keys[k];
                data[i] = page->data[k];
                ++k;
            }
        }
        // With order 4, keys 10 20 30 40 and a new 25 split into 10 20 and 25 30 40.
        page->size = kMinimum;
        for (int i = 0; i < kMinimum; ++i)
        {
            page->keys[i] = keys[i];
            page->data[i] = data[i];
        }
        newPage->size = order + 1 - kMinimum;
        for (int i = 0; i < newPage->size; ++i)
        {
            newPage->keys[i] = keys[kMinimum + i];
            newPage->data[i] = data[kMinimum + i];
        }
        // The new page goes in after the old one, so the leftmost leaf stays the first. Both
        // neighbours are linked before page->next is overwritten, as it is the only way to the
        // following leaf.
        newPage->next = page->next;
        newPage->previous = page;
        if (page->next != nullptr)
            page->next->previous = newPage;
        page->next = newPage;
        // A copy: the leaf keeps this key with its value, and the parent only routes by it.
        separator = newPage->keys[0];
        right = newPage;
        return kSplit;
    }

    bool DeleteFrom(PageType* parent, int childIndex, PageType* page, const KeyType& key, DataType& out)
    {
        if (page->isLeaf)
        {
            int at;
            if (!FindInLeaf(page, key, at))
                return false;
            out = page->data[at];
            RemoveFromLeaf(page, at);
        }
        else
        {
            const int child = ChildIndex(page, key);
            if (!DeleteFrom(page, child, page->children[child], key, out))
                return false;
        }
        // Tested on the way back, when a merge one level below may have cost this page a key.
        // Rebalance can free the page, so it must not be touched afterwards.
        if (parent != nullptr && page->size < kMinimum)
            Rebalance(parent, childIndex, page);
        return true;
    }

    // An underfull page borrows one entry from a sibling holding more than the minimum, or merges
    // with a neighbour, the parent losing one separator.
    void Rebalance(PageType* parent, int childIndex, PageType* page)
    {
        // Only neighbours under the same parent count, and a page that is not the root has at
        // least one.
        PageType* left = childIndex > 0 ? parent->children[childIndex - 1] : nullptr;
        PageType* right = childIndex < parent->size ? parent->children[childIndex + 1] : nullptr;
        if (left != nullptr && left->size > kMinimum)
        {
            if (page->isLeaf)
            {
                // With order 4, left 10 20 30 and page 50 become 10 20 and 30 50, and the
                // separator becomes 30.
                InsertInLeaf(page, 0, left->keys[left->size - 1], left->data[left->size - 1]);
                --left->size;
                parent->keys[childIndex - 1] = page->keys[0];
            }
            else
            {
                // An inner borrow turns through the parent: its separator comes down to the front
                // of this page, the left sibling's last key goes up in its place, and that
                // sibling's last child crosses over.
                for (int i = page->size; i > 0; --i)
                    page->keys[i] = page->keys[i - 1];
                for (int i = page->size + 1; i > 0; --i)
                    page->children[i] = page->children[i - 1];
                page->keys[0] = parent->keys[childIndex - 1];
                page->children[0] = left->children[left->size];
                ++page->size;
                parent->keys[childIndex - 1] = left->keys[left->size - 1];
                --left->size;
            }
            return;
        }
        if (right != nullptr && right->size > kMinimum)
        {
            if (page->isLeaf)
            {
                InsertInLeaf(page, page->size, right->keys[0], right->data[0]);
                RemoveFromLeaf(right, 0);
                parent->keys[childIndex] = right->keys[0];
            }
            else
            {
                // The mirror case: page 10, separator 20 and right 30 40 50 become page 10 20,
                // separator 30 and right 40 50. The first child of the right page must be taken
                // before the shift below overwrites it.
                page->keys[page->size] = parent->keys[childIndex];
                page->children[page->size + 1] = right->children[0];
                ++page->size;
                parent->keys[childIndex] = right->keys[0];
                for (int i = 0; i + 1 < right->size; ++i)
                    right->keys[i] = right->keys[i + 1];
                for (int i = 0; i < right->size; ++i)
                    right->children[i] = right->children[i + 1];
                --right->size;
            }
            return;
        }
        // No neighbour has a key to spare, so a merge fits in one page. With order 4, leaves give
        // at most 1 + 2 = 3 entries; inner pages also take in the separator, 1 + 1 + 2 = 4 keys.
        if (left != nullptr)
            Merge(parent, childIndex - 1, left, page);
        else if (right != nullptr)
            Merge(parent, childIndex, page, right);
    }

    // Moves everything of `right` into `left` and frees it; separatorIndex is the parent's key
    // between them.
    void Merge(PageType* parent, int separatorIndex, PageType* left, PageType* right)
    {
        if (left->isLeaf)
        {
            for (int i = 0; i < right->size; ++i)
            {
                left->keys[left->size + i] = right->keys[i];
                left->data[left->size + i] = right->data[i];
            }
            left->size += right->size;
            // Takes the right leaf out of the chain in both directions before it is freed.
            left->next = right->next;
            if (right->next != nullptr)
                right->next->previous = left;
        }
        else
        {
            // The separator comes down between the two runs of keys, as the right page's first
            // child needs a key in front of it.
            left->keys[left->size] = parent->keys[separatorIndex];
            for (int i = 0; i < right->size; ++i)
                left->keys[left->size + 1 + i] = right->keys[i];
            for (int i = 0; i <= right->size; ++i)
                left->children[left->size + 1 + i] = right->children[i];
            left->size += right->size + 1;
        }
        // Removes the separator and the pointer to the right page together, so the parent keeps no
        // link to the page freed next.
        RemoveFromInner(parent, separatorIndex);
        FreePage(right);
    }

    MemoryPool<PageType> pagePool;
    PageType* root;
};
} // namespace DataStructures
