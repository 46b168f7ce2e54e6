/*
 * Builds, stores, reads and compares class layouts held as a flat pre-order array, in which the
 * nodes' order and levels alone define parents, children and siblings. Nodes refer to names and
 * types by offset; CreateString turns text into such an offset and shares equal strings. Trees
 * grow by appending at the end, and copying children is followed by a pass that renumbers nodes
 * and sums sizes. Reading picks one of two stored forms by version, while writing produces the
 * blob form. Iterators hold a tree pointer and an index, so they survive a reallocation of the
 * nodes but not the tree's destruction.
 */
#include "Runtime/Serialize/TypeTree.h"

#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Utilities/CommonString.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <cstring>

using namespace Orvex::CommonString;

namespace
{
const char kHeaderInvalid[] = "Fatal error while reading file. Header is invalid!";
// Limits for the nested form, whose depth and child counts come from the data. They bound the
// recursion and the child loop of ReadNestedNode; the root counts as level 1, so a node at depth
// 51 is refused.
enum
{
    kMaxNestedLevels = 50,
    kMaxNestedChildren = 5000,
};

// Size -1 and index -1 mean "varies" and "not numbered". The string offsets are placeholders: once
// the tree's own buffer holds text, offset 0 names its first string, so both strings need
// assigning.
TypeTreeNode MakeDefaultNode(UInt8 level)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Level = level;
    node.m_IsArray = 0;
    node.m_TypeStrOffset = 0;
    node.m_NameStrOffset = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}

// The common-string buffer's copy of text, or null. Without the lookup table (before runtime
// initialisation) the buffer is scanned.
const char* FindCommon(const char* text)
{
    if (text == nullptr)
        return nullptr;
    if (IsCommonString(text))
        return text;
    if (const CommonStringTable* table = GetCommonStringTable())
        return table->FindCommonString(text);
    // Steps from one zero-terminated string to the next, so only whole strings match, not the tail
    // of a longer one.
    for (const char* s = BufferBegin; s < BufferEnd - 1; s += strlen(s) + 1)
    {
        if (strcmp(s, text) == 0)
            return s;
    }
    return nullptr;
}

// Copies through memcpy because the cursor may be unaligned. When too few bytes remain, neither
// the cursor nor the value changes.
template <class T> bool ReadValue(const UInt8*& cursor, const UInt8* end, bool swap, T& value)
{
    if ((size_t)(end - cursor) < sizeof(T))
        return false;
    memcpy(&value, cursor, sizeof(T));
    cursor += sizeof(T);
    if (swap)
        SwapEndianBytes(&value, sizeof(T));
    return true;
}

template <class T> void AppendValue(dynamic_array<UInt8>& output, T value, bool swap)
{
    UInt8 bytes[sizeof(T)];
    memcpy(bytes, &value, sizeof(T));
    if (swap)
        SwapEndianBytes(bytes, sizeof(T));
    output.insert(output.end(), bytes, bytes + sizeof(T));
}

// The level and the array flag are single bytes and need no swap. Swapping is its own inverse, so
// reading and writing share this function.
void SwapNode(TypeTreeNode& node)
{
    node.m_Version = __builtin_bswap16(node.m_Version);
    node.m_TypeStrOffset = __builtin_bswap32(node.m_TypeStrOffset);
    node.m_NameStrOffset = __builtin_bswap32(node.m_NameStrOffset);
    node.m_ByteSize = (SInt32)__builtin_bswap32((UInt32)node.m_ByteSize);
    node.m_Index = (SInt32)__builtin_bswap32((UInt32)node.m_Index);
    node.m_MetaFlag = __builtin_bswap32(node.m_MetaFlag);
}

// The returned text points into the input and is not a copy, so it lasts only as long as those
// bytes. The search stops at end, which keeps an unterminated string from being read past it.
bool ReadText(const UInt8*& cursor, const UInt8* end, const char*& text)
{
    const void* zero = memchr(cursor, 0, (size_t)(end - cursor));
    if (zero == nullptr)
        return false;
    text = (const char*)cursor;
    cursor = (const UInt8*)zero + 1;
    return true;
}

// One node of the nested form and its children; depth counts the node being read.
bool ReadNestedNode(TypeTree& tree, UInt32 nodeIndex, const UInt8*& cursor, const UInt8* end, int version,
                    bool swap, int depth)
{
    if (depth > kMaxNestedLevels)
    {
        ErrorString(kHeaderInvalid);
        return false;
    }
    const char* type = nullptr;
    const char* name = nullptr;
    SInt32 byteSize = 0, index = -1, isArray = 0, nodeVersion = 1, skipped = 0, childCount = 0;
    UInt32 metaFlag = 0;
    bool ok =
        ReadText(cursor, end, type) && ReadText(cursor, end, name) && ReadValue(cursor, end, swap, byteSize);
    // The field set depends on the version: version 2 has one extra value, which is read only to
    // move the cursor past it, and version 3 has neither index nor meta flag, leaving the defaults
    // -1 and 0.
    if (ok && version == 2)
        ok = ReadValue(cursor, end, swap, skipped);
    if (ok && version != 3)
        ok = ReadValue(cursor, end, swap, index);
    ok = ok && ReadValue(cursor, end, swap, isArray) && ReadValue(cursor, end, swap, nodeVersion);
    if (ok && version != 3)
        ok = ReadValue(cursor, end, swap, metaFlag);
    ok = ok && ReadValue(cursor, end, swap, childCount);
    // The unsigned comparison also catches negative counts: -1 becomes 4294967295, far above the
    // limit.
    if (!ok || (UInt32)childCount > (UInt32)kMaxNestedChildren)
    {
        ErrorString(kHeaderInvalid);
        return false;
    }

    // This reference holds while only strings are added, since CreateString grows the string
    // buffer and not the nodes. AddChild in the loop below may move the node array, so from there
    // on the node is addressed by index.
    TypeTreeNode& node = tree.GetNode(nodeIndex);
    CreateString(node.m_TypeStrOffset, tree.m_StringBuffer, type);
    // Folds two integer type spellings into int and unsigned int, so a field gets the same type
    // offset whichever spelling was stored. Comparing offsets is enough because common strings
    // resolve to one fixed offset.
    if (node.m_TypeStrOffset == ToTypeTreeOffset(gLiteral_SInt32))
        node.m_TypeStrOffset = ToTypeTreeOffset(gLiteral_int);
    else if (node.m_TypeStrOffset == ToTypeTreeOffset(gLiteral_UInt32))
        node.m_TypeStrOffset = ToTypeTreeOffset(gLiteral_unsigned_int);
    CreateString(node.m_NameStrOffset, tree.m_StringBuffer, name);
    node.m_ByteSize = byteSize;
    node.m_Index = index;
    node.m_IsArray = (UInt8)isArray;
    node.m_Version = (UInt16)nodeVersion;
    node.m_MetaFlag = metaFlag;

    for (SInt32 i = 0; i < childCount; ++i)
    {
        // The next free position is the index the child will get; it has to be taken before
        // AddChild appends.
        const UInt32 childIndex = (UInt32)tree.m_Nodes.size();
        tree.AddChild(nodeIndex);
        if (!ReadNestedNode(tree, childIndex, cursor, end, version, swap, depth + 1))
            return false;
    }
    return true;
}

// Copies a node and then its children depth first, which keeps the pre-order: a whole subtree is
// appended before the next sibling begins. Strings are looked up again by text, because an offset
// into the source's own buffer means nothing in this tree.
void RecurseCopy(TypeTree& tree, UInt32 parent, const TypeTreeIterator& source)
{
    const UInt32 index = (UInt32)tree.m_Nodes.size();
    tree.AddChild(parent);
    TypeTreeNode& node = tree.GetNode(index);
    const TypeTreeNode& from = source.GetNode();
    node.m_ByteSize = from.m_ByteSize;
    node.m_Index = from.m_Index;
    node.m_IsArray = from.m_IsArray;
    node.m_Version = from.m_Version;
    node.m_MetaFlag = from.m_MetaFlag;
    CreateString(tree.GetNode(index).m_TypeStrOffset, tree.m_StringBuffer, source.Type());
    CreateString(tree.GetNode(index).m_NameStrOffset, tree.m_StringBuffer, source.Name());
    for (TypeTreeIterator child = source.Children(); !child.IsNull(); child = child.Next())
        RecurseCopy(tree, index, child);
}

// Walks both trees in step, so fields must agree in order as well as in content. Of the meta flags
// only bit 0x4000 takes part; the indices count only when asked for.
bool IsCompatible(const TypeTreeIterator& a, const TypeTreeIterator& b, bool indices)
{
    const TypeTreeNode& na = a.GetNode();
    const TypeTreeNode& nb = b.GetNode();
    if (na.m_ByteSize != nb.m_ByteSize || na.m_Version != nb.m_Version)
        return false;
    if (indices && na.m_Index != nb.m_Index)
        return false;
    if (!AreStringsEqual(a.Name(), b.Name()) || !AreStringsEqual(a.Type(), b.Type()))
        return false;
    if ((na.m_MetaFlag & 0x4000) != (nb.m_MetaFlag & 0x4000))
        return false;
    TypeTreeIterator ca = a.Children();
    TypeTreeIterator cb = b.Children();
    while (!ca.IsNull() && !cb.IsNull())
    {
        if (!IsCompatible(ca, cb, indices))
            return false;
        ca = ca.Next();
        cb = cb.Next();
    }
    // Both child lists must run out together; a tree with an extra trailing field is not
    // compatible.
    return ca.IsNull() && cb.IsNull();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// TypeTree

TypeTree::TypeTree()
    : m_Nodes(kMemTypeTree)
    , m_StringBuffer(kMemTypeTree)
    , m_ByteOffsets(kMemTypeTree)
{
    m_Nodes.push_back(MakeDefaultNode(0));
}

TypeTree::TypeTree(const TypeTree& other)
    : m_Nodes(other.m_Nodes)
    , m_StringBuffer(other.m_StringBuffer)
    , m_ByteOffsets(other.m_ByteOffsets)
{
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this != &other)
    {
        m_Nodes = other.m_Nodes;
        m_StringBuffer = other.m_StringBuffer;
        m_ByteOffsets = other.m_ByteOffsets;
    }
    return *this;
}

TypeTreeIterator TypeTree::Root() const
{
    return m_Nodes.empty() ? TypeTreeIterator() : TypeTreeIterator(this, 0);
}

const char* TypeTree::GetCommonString(UInt32 offset)
{
    return offset < (UInt32)kBufferSize ? BufferBegin + offset : gLiteralEmpty;
}

// The new node goes to the end of the array and only its level ties it to a parent. With levels 0,
// 1, 1, adding under index 1 would put a level 2 node after index 2 and so make it a child of
// index 2.
void TypeTree::AddChild(UInt32 parentIndex)
{
    m_Nodes.push_back(MakeDefaultNode((UInt8)(m_Nodes[parentIndex].m_Level + 1)));
}

TypeTreeIterator TypeTree::AddChild(const TypeTreeIterator& parent)
{
    AddChild(parent.GetNodeIndex());
    return TypeTreeIterator(this, (UInt32)m_Nodes.size() - 1);
}

void TypeTree::AssignTypeString(const TypeTreeIterator& node, const char* text)
{
    CreateString(m_Nodes[node.GetNodeIndex()].m_TypeStrOffset, m_StringBuffer, text);
}

void TypeTree::AssignNameString(const TypeTreeIterator& node, const char* text)
{
    CreateString(m_Nodes[node.GetNodeIndex()].m_NameStrOffset, m_StringBuffer, text);
}

// The offsets are kept beside the nodes, by the same index, and the array grows only when an
// offset is assigned. It can therefore be shorter than the node array, or empty.
void TypeTree::AssignByteOffset(const TypeTreeIterator& node, UInt32 offset)
{
    const size_t index = node.GetNodeIndex();
    if (m_ByteOffsets.size() <= index)
        m_ByteOffsets.resize_initialized(index + 1, 0xFFFFFFFFu);
    m_ByteOffsets[index] = offset;
}

void TypeTree::AppendChildren(const TypeTreeIterator& source)
{
    AppendChildrenRange(source, 0, GetTypeChildrenCount(source), false);
}

// Copies the direct children numbered from up to but not including to, counted from 0: 1 and 3
// take the second and third. Children already under this root stay, and the copies follow them.
void TypeTree::AppendChildrenRange(const TypeTreeIterator& source, int from, int to, bool copyRoot)
{
    if (copyRoot)
    {
        const TypeTreeNode& s = source.GetNode();
        CreateString(m_Nodes[0].m_TypeStrOffset, m_StringBuffer, source.Type());
        CreateString(m_Nodes[0].m_NameStrOffset, m_StringBuffer, source.Name());
        m_Nodes[0].m_ByteSize = s.m_ByteSize;
        m_Nodes[0].m_Index = s.m_Index;
        m_Nodes[0].m_IsArray = s.m_IsArray;
        m_Nodes[0].m_Version = s.m_Version;
        m_Nodes[0].m_MetaFlag = s.m_MetaFlag;
    }
    int number = 0;
    for (TypeTreeIterator child = source.Children(); !child.IsNull(); child = child.Next(), ++number)
    {
        if (number >= from && number < to)
            RecurseCopy(*this, 0, child);
    }
    // The size pass leaves childless nodes as they are, so without this reset a root with no
    // children would keep a size copied from the source.
    m_Nodes[0].m_ByteSize = -1;
    int counter = 0;
    RecalculateTypeTreeByteSize(*this, Root(), counter);
}

// Checks what the iterators and GetString rely on. The first node must be the only one at level 0,
// and a level may rise by at most one per node: 0, 1, 2, 1 passes, while 0, 1, 3 fails because the
// last node would have no parent.
bool TypeTree::IsValid() const
{
    if (m_Nodes.empty() || m_Nodes[0].m_Level != 0)
        return false;
    // Every offset below the size then ends inside the buffer.
    if (!m_StringBuffer.empty() && m_StringBuffer.back() != 0)
        return false;
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        const TypeTreeNode& node = m_Nodes[i];
        if (i > 0 && (node.m_Level == 0 || node.m_Level > m_Nodes[i - 1].m_Level + 1))
            return false;
        const UInt32 offsets[2] = {node.m_TypeStrOffset, node.m_NameStrOffset};
        for (UInt32 offset : offsets)
        {
            if (offset & kTypeTreeCommonStringBit)
            {
                if ((offset & ~kTypeTreeCommonStringBit) >= (UInt32)kBufferSize)
                    return false;
            }
            else if (offset >= m_StringBuffer.size())
                return false;
        }
    }
    return true;
}

// Layout: node count, string size, the 24-byte nodes, then the string bytes. Two nodes and 10
// string bytes need 58 bytes after the 8-byte header. The version does not affect the layout.
bool TypeTree::BlobRead(const UInt8*& cursor, const UInt8* end, int, bool swap)
{
    // Works on a copy of the cursor and on a separate tree; both are handed over only at the end,
    // so a failure at any step leaves the caller's cursor and this tree untouched.
    const UInt8* at = cursor;
    UInt32 nodeCount = 0, stringSize = 0;
    if (!ReadValue(at, end, swap, nodeCount) || !ReadValue(at, end, swap, stringSize))
        return false;
    // In 64 bits: no count makes this wrap.
    const UInt64 need = (UInt64)nodeCount * sizeof(TypeTreeNode) + (UInt64)stringSize;
    if (need > (UInt64)(end - at))
        return false;

    TypeTree read;
    read.m_Nodes.resize_uninitialized(nodeCount);
    read.m_StringBuffer.resize_uninitialized(stringSize);
    if (nodeCount != 0)
        memcpy(read.m_Nodes.data(), at, (size_t)nodeCount * sizeof(TypeTreeNode));
    at += (size_t)nodeCount * sizeof(TypeTreeNode);
    if (stringSize != 0)
        memcpy(read.m_StringBuffer.data(), at, stringSize);
    at += stringSize;
    if (swap)
    {
        // Swapping has to come before IsValid, which would otherwise judge string offsets in the
        // wrong byte order.
        for (TypeTreeNode& node : read.m_Nodes)
            SwapNode(node);
    }
    // A tree with no nodes reads, and is never used; any other tree must be consistent.
    if (nodeCount != 0 && !read.IsValid())
        return false;

    m_Nodes.swap(read.m_Nodes);
    m_StringBuffer.swap(read.m_StringBuffer);
    cursor = at;
    return true;
}

void TypeTree::BlobWrite(dynamic_array<UInt8>& output, bool swap) const
{
    AppendValue(output, (UInt32)m_Nodes.size(), swap);
    AppendValue(output, (UInt32)m_StringBuffer.size(), swap);
    for (const TypeTreeNode& source : m_Nodes)
    {
        // Swaps a copy, since the tree is const and must stay in native byte order.
        TypeTreeNode node = source;
        if (swap)
            SwapNode(node);
        const UInt8* bytes = (const UInt8*)&node;
        output.insert(output.end(), bytes, bytes + sizeof(node));
    }
    const UInt8* strings = (const UInt8*)m_StringBuffer.data();
    if (!m_StringBuffer.empty())
        output.insert(output.end(), strings, strings + m_StringBuffer.size());
}

void TypeTree::DebugPrint(std::string& out) const
{
    // An empty tree has a null root iterator, which must not be dereferenced.
    if (!m_Nodes.empty())
        Root().DebugPrint(out, 0);
}

void TypeTree::DumpToConsole() const
{
    std::string text;
    DebugPrint(text);
    printf_console("%s\n", text.c_str());
}

// ---------------------------------------------------------------------------------------------
// TypeTreeIterator

TypeTreeIterator TypeTreeIterator::Next() const
{
    const TypeTreeNode* nodes = m_Tree->m_Nodes.data();
    const UInt32 count = (UInt32)m_Tree->m_Nodes.size();
    const UInt8 level = nodes[m_NodeIndex].m_Level;
    for (UInt32 i = m_NodeIndex + 1; i < count; ++i)
    {
        if (nodes[i].m_Level <= level)
            return nodes[i].m_Level == level ? TypeTreeIterator(m_Tree, i) : TypeTreeIterator();
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Father() const
{
    const UInt8 level = GetNode().m_Level;
    if (level == 0)
        return TypeTreeIterator();
    // In pre-order the parent is the nearest earlier node one level up, so searching backwards
    // finds it first.
    for (UInt32 i = m_NodeIndex; i-- > 0;)
    {
        if (m_Tree->m_Nodes[i].m_Level == level - 1)
            return TypeTreeIterator(m_Tree, i);
    }
    return TypeTreeIterator();
}

// A node without later siblings is its own last sibling, so the result is not null for a valid
// node.
TypeTreeIterator TypeTreeIterator::Last() const
{
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = Next(); !next.IsNull(); next = next.Next())
        last = next;
    return last;
}

SInt64 TypeTreeIterator::ByteOffset() const
{
    if (m_NodeIndex >= m_Tree->m_ByteOffsets.size())
        return -1;
    return (SInt64)m_Tree->m_ByteOffsets[m_NodeIndex];
}

void TypeTreeIterator::DebugPrint(std::string& out, int indent) const
{
    const TypeTreeNode& node = GetNode();
    // Only numbers pass through this buffer, at most 41 characters plus the terminator; names and
    // types have no length limit and are appended directly.
    char line[64];
    out.append((size_t)indent, '\t');
    out += Name();
    out += " Type:";
    out += Type();
    snprintf(line, sizeof(line), " ByteSize:%d MetaFlag:%u", node.m_ByteSize, node.m_MetaFlag);
    out += line;
    if (node.m_IsArray)
        out += " IsArray";
    snprintf(line, sizeof(line), " (node index: %u)\n", m_NodeIndex);
    out += line;
    for (TypeTreeIterator child = Children(); !child.IsNull(); child = child.Next())
        child.DebugPrint(out, indent + 1);
}

// ---------------------------------------------------------------------------------------------
// Free functions

void CreateString(UInt32& offset, dynamic_array<char>& buffer, const char* text)
{
    if (const char* common = FindCommon(text))
    {
        offset = ToTypeTreeOffset(common);
        return;
    }
    const size_t length = strlen(text);
    for (size_t at = 0; at < buffer.size();)
    {
        const char* s = buffer.data() + at;
        // The length is bounded by what is left of the buffer, in case its last string has no
        // terminator.
        const size_t sLength = strnlen(s, buffer.size() - at);
        if (sLength == length && memcmp(s, text, length) == 0)
        {
            offset = (UInt32)at;
            return;
        }
        at += sLength + 1;
    }
    const size_t old = buffer.size();
    // Growing to at least double the capacity keeps repeated additions from reallocating each
    // time.
    if (old + length + 1 > buffer.capacity())
    {
        const size_t doubled = buffer.capacity() * 2;
        buffer.reserve(old + length + 1 > doubled ? old + length + 1 : doubled);
    }
    buffer.insert(buffer.end(), text, text + length + 1);
    offset = (UInt32)old;
}

int GetTypeChildrenCount(const TypeTreeIterator& node)
{
    int count = 0;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        ++count;
    return count;
}

// Numbers the nodes in pre-order and derives sizes from the bottom up. Leaves keep the size they
// have; a parent gets the sum, so children of 4 and 8 give 12, while one child of -1 makes it -1.
// An array node is -1 whatever its children, as its element count varies.
void RecalculateTypeTreeByteSize(TypeTree& tree, const TypeTreeIterator& iterator, int& counter)
{
    const UInt32 index = iterator.GetNodeIndex();
    tree.GetNode(index).m_Index = counter++;
    TypeTreeIterator child = iterator.Children();
    if (child.IsNull())
        return;
    SInt32 size = 0;
    for (; !child.IsNull(); child = child.Next())
    {
        RecalculateTypeTreeByteSize(tree, child, counter);
        const SInt32 childSize = tree.GetNode(child.GetNodeIndex()).m_ByteSize;
        // Once -1, the sum stays -1, but the loop goes on because the remaining children still
        // need their numbers.
        if (size != -1)
            size = childSize == -1 ? -1 : size + childSize;
    }
    TypeTreeNode& node = tree.GetNode(index);
    node.m_ByteSize = (size == -1 || node.m_IsArray) ? -1 : size;
}

bool IsStreamedBinaryCompatible(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    return IsCompatible(a, b, false);
}

bool IsStreamedBinaryCompatibleAndIndices(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    return IsCompatible(a, b, true);
}

bool ReadTypeTree(TypeTree& tree, const UInt8*& cursor, const UInt8* end, int version, bool swap)
{
    // Versions 10 and from 12 on use the blob; 11 and those below 10 are nested. Unlike a failed
    // blob read, a failed nested read leaves the tree reset and partly filled, with the cursor
    // moved.
    if (version == 10 || version >= 12)
        return tree.BlobRead(cursor, end, version, swap);
    tree = TypeTree();
    return ReadNestedNode(tree, 0, cursor, end, version, swap, 1);
}

void WriteTypeTree(const TypeTree& tree, dynamic_array<UInt8>& output, bool swap)
{
    // Since this is the blob form, reading it back needs a version that ReadTypeTree maps to the
    // blob.
    tree.BlobWrite(output, swap);
}

int FindTypeTreeSeperator(const char* text)
{
    const char* dot = strchr(text, '.');
    return dot != nullptr ? (int)(dot - text) : (int)strlen(text);
}

// Resolves a dotted path one name per level. For "m_Pos.x" the length is 5: a child "m_Position"
// matches those 5 characters but is refused because its name goes on, while "m_Pos" matches and
// the search continues in it with "x". The first child of that name decides; later siblings are
// not tried.
TypeTreeIterator FindAttributeInTypeTreeNoArrays(const TypeTreeIterator& node, const char* path)
{
    const int length = FindTypeTreeSeperator(path);
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
    {
        const char* name = child.Name();
        if (strncmp(name, path, (size_t)length) == 0 && name[length] == 0)
            return path[length] == 0 ? child : FindAttributeInTypeTreeNoArrays(child, path + length + 1);
    }
    return TypeTreeIterator();
}

// Expects a container whose first child is the array node, which in turn holds the size and then
// the element. Yields a null iterator when one of these is missing.
TypeTreeIterator GetContainerElementType(const TypeTreeIterator& container)
{
    TypeTreeIterator array = container.Children();
    if (array.IsNull())
        return array;
    TypeTreeIterator size = array.Children();
    return size.IsNull() ? size : size.Next();
}

int GetContainerArraySize(const TypeTreeIterator&, const void* data)
{
    SInt32 count;
    // Reads the leading four bytes in native byte order; data need not be aligned but must hold at
    // least those four.
    memcpy(&count, data, sizeof(count));
    return count;
}

std::string ExtractPPtrClassName(const TypeTreeIterator& node)
{
    const char* type = node.Type();
    const size_t length = strlen(type);
    // "PPtr<Foo>" has length 9, so 9 - 6 = 3 characters from position 5 give "Foo". The length
    // test keeps the subtraction from wrapping on a bare "PPtr<", and names starting with '$' are
    // left to ExtractMonoPPtrClassName.
    if (strncmp(type, "PPtr<", 5) == 0 && length > 5 && type[5] != '$')
        return std::string(type + 5, length - 6);
    return std::string();
}

std::string ExtractMonoPPtrClassName(const TypeTreeIterator& node)
{
    const char* type = node.Type();
    const size_t length = strlen(type);
    // The same cut one character further on: "PPtr<$Foo>" has length 10 and gives 3 characters
    // from position 6.
    if (strncmp(type, "PPtr<$", 6) == 0 && length > 6)
        return std::string(type + 6, length - 7);
    return std::string();
}
