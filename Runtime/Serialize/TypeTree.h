#pragma once

// The stored layout of one class: every field its Transfer visits, in visiting order, as a flat
// array of nodes in depth-first pre-order. Names and types point into the built-in common-string
// buffer (offset bit 31 set) or into the tree's own string buffer.

#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>

// 24 bytes in memory and in the blob form.
struct TypeTreeNode
{
    UInt16 m_Version;
    UInt8 m_Level;
    UInt8 m_IsArray;
    UInt32 m_TypeStrOffset;
    UInt32 m_NameStrOffset;
    SInt32 m_ByteSize; // -1 when the size varies
    SInt32 m_Index;    // pre-order number, -1 when not numbered
    UInt32 m_MetaFlag;
};
static_assert(sizeof(TypeTreeNode) == 24, "TypeTreeNode is a stored record of 24 bytes");

class TypeTreeIterator;

class TypeTree
{
  public:
    // A tree holding only the root.
    TypeTree();
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);

    TypeTreeIterator Root() const;
    bool IsEmpty() const { return m_Nodes.empty(); }
    size_t GetNodeCount() const { return m_Nodes.size(); }

    // Appends a node one level below the parent (which must be on the last branch).
    void AddChild(UInt32 parentIndex);
    TypeTreeIterator AddChild(const TypeTreeIterator& parent);
    void AssignTypeString(const TypeTreeIterator& node, const char* text);
    void AssignNameString(const TypeTreeIterator& node, const char* text);
    void AssignByteOffset(const TypeTreeIterator& node, UInt32 offset);
    // Copies every child subtree of source under this tree's root.
    void AppendChildren(const TypeTreeIterator& source);
    void AppendChildrenRange(const TypeTreeIterator& source, int from, int to, bool copyRoot);

    // The blob form; a failed read leaves the tree unchanged.
    bool BlobRead(const UInt8*& cursor, const UInt8* end, int version, bool swap);
    void BlobWrite(dynamic_array<UInt8>& output, bool swap) const;
    // Whether the nodes and strings are a consistent tree (levels, string offsets); blob data
    // from outside is checked with it before use.
    bool IsValid() const;

    void DebugPrint(std::string& out) const;
    void DumpToConsole() const;

    TypeTreeNode& GetNode(UInt32 index) { return m_Nodes[index]; }
    const TypeTreeNode& GetNode(UInt32 index) const { return m_Nodes[index]; }
    // Bit 31: an offset into the common strings; else into this tree's buffer ("" outside it).
    const char* GetString(UInt32 offset) const
    {
        if (offset & 0x80000000u)
            return GetCommonString(offset & 0x7FFFFFFFu);
        return offset < m_StringBuffer.size() ? m_StringBuffer.data() + offset
                                              : GetCommonString(kEmptyOffset);
    }

  private:
    enum
    {
        kEmptyOffset = 1042
    };
    static const char* GetCommonString(UInt32 offset);

  public:
    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<UInt32> m_ByteOffsets;
};

class TypeTreeIterator
{
  public:
    TypeTreeIterator()
        : m_Tree(nullptr)
        , m_NodeIndex(0)
    {
    }
    TypeTreeIterator(const TypeTree* tree, UInt32 nodeIndex)
        : m_Tree(tree)
        , m_NodeIndex(nodeIndex)
    {
    }

    bool IsNull() const { return m_Tree == nullptr; }
    const TypeTree* GetTypeTree() const { return m_Tree; }
    UInt32 GetNodeIndex() const { return m_NodeIndex; }
    const TypeTreeNode* operator->() const { return &m_Tree->GetNode(m_NodeIndex); }
    const TypeTreeNode& GetNode() const { return m_Tree->GetNode(m_NodeIndex); }

    const char* Name() const { return m_Tree->GetString(GetNode().m_NameStrOffset); }
    const char* Type() const { return m_Tree->GetString(GetNode().m_TypeStrOffset); }
    // The first child, the next sibling, the parent, the last sibling; null when there is none.
    TypeTreeIterator Children() const
    {
        const UInt32 next = m_NodeIndex + 1;
        if (next < m_Tree->m_Nodes.size() && m_Tree->m_Nodes[next].m_Level == GetNode().m_Level + 1)
            return TypeTreeIterator(m_Tree, next);
        return TypeTreeIterator();
    }
    TypeTreeIterator Next() const;
    TypeTreeIterator Father() const;
    TypeTreeIterator Last() const;
    // The field's byte offset in the live object, -1 when none was recorded.
    SInt64 ByteOffset() const;
    void DebugPrint(std::string& out, int indent) const;

    bool operator==(const TypeTreeIterator& o) const
    {
        return m_Tree == o.m_Tree && m_NodeIndex == o.m_NodeIndex;
    }
    bool operator!=(const TypeTreeIterator& o) const { return !(*this == o); }

  private:
    const TypeTree* m_Tree;
    UInt32 m_NodeIndex;
};

// Stores text as a common-string offset, an existing offset of the buffer, or a new string.
void CreateString(UInt32& offset, dynamic_array<char>& buffer, const char* text);
int GetTypeChildrenCount(const TypeTreeIterator& node);
// Renumbers the subtree from counter and sums the byte sizes of fixed-size nodes.
void RecalculateTypeTreeByteSize(TypeTree& tree, const TypeTreeIterator& node, int& counter);
bool IsStreamedBinaryCompatible(const TypeTreeIterator& a, const TypeTreeIterator& b);
bool IsStreamedBinaryCompatibleAndIndices(const TypeTreeIterator& a, const TypeTreeIterator& b);
// Blob form for versions 10 and 12 on, the nested form otherwise.
bool ReadTypeTree(TypeTree& tree, const UInt8*& cursor, const UInt8* end, int version, bool swap);
void WriteTypeTree(const TypeTree& tree, dynamic_array<UInt8>& output, bool swap);
TypeTreeIterator FindAttributeInTypeTreeNoArrays(const TypeTreeIterator& node, const char* path);
int FindTypeTreeSeperator(const char* text);
TypeTreeIterator GetContainerElementType(const TypeTreeIterator& container);
int GetContainerArraySize(const TypeTreeIterator& node, const void* data);
std::string ExtractPPtrClassName(const TypeTreeIterator& node);
std::string ExtractMonoPPtrClassName(const TypeTreeIterator& node);
