/*
 * Records the fields that class code walks through as nodes of a type tree. BeginTransfer opens a
 * node below the active one and makes it active; EndTransfer returns to the father and folds the
 * closed node's byte size and alignment mark into it. The array, string, reference and typeless
 * helpers are nested pairs of these two, so a missing EndTransfer would hang later fields under
 * the wrong node. SetVersion, SetActiveByteSize and Align act on whichever node is open.
 */
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"

using namespace Orvex::CommonString;

ProxyTransfer::ProxyTransfer(TypeTree& tree, int flags, void* objectData, int objectSize)
    : TransferFunctionBase(flags)
    , m_TypeTree(tree)
    , m_ObjectData((char*)objectData)
    , m_ObjectSize(objectSize)
    , m_ScriptingObjectData(nullptr)
    , m_ScriptingObjectSize(0)
    , m_Index(0)
{
}

void ProxyTransfer::SetScriptingObject(void* data, int size)
{
    m_ScriptingObjectData = (char*)data;
    m_ScriptingObjectSize = size;
}

void ProxyTransfer::BeginTransfer(const char* name, const char* typeName, char* data, int metaFlags)
{
    TypeTreeIterator node;
    if (!m_ActiveFather.IsNull())
    {
        node = m_TypeTree.AddChild(m_ActiveFather);
        // The father's flags pass down, except the any-child-aligns mark: once an aligned string
        // has put it on the father, the next plain field would otherwise inherit it with nothing
        // below it that aligns.
        m_TypeTree.GetNode(node.GetNodeIndex()).m_MetaFlag =
            ((UInt32)metaFlags | m_ActiveFather->m_MetaFlag) & ~(UInt32)kMetaAnyChildAligns;
    }
    else
    {
        if (m_TypeTree.IsEmpty())
            m_TypeTree = TypeTree();
        node = m_TypeTree.Root();
        m_TypeTree.GetNode(0).m_MetaFlag = (UInt32)metaFlags;
    }
    m_TypeTree.AssignTypeString(node, typeName);
    m_TypeTree.AssignNameString(node, name);
    TypeTreeNode& record = m_TypeTree.GetNode(node.GetNodeIndex());
    // Starts the sum that EndTransfer adds children to; basic types and arrays overwrite it before
    // they close.
    record.m_ByteSize = 0;
    // A skipped debug field uses up no number: normal, debug, normal gives n, -1, n + 1.
    if ((record.m_MetaFlag & kMetaDebugField) && (m_Flags & kTransferSkipDebugFieldIndex))
        record.m_Index = -1;
    else
        record.m_Index = m_Index++;

    if (m_ObjectData != nullptr && data != nullptr)
    {
        const ptrdiff_t offset = data - m_ObjectData;
        const ptrdiff_t scriptingOffset =
            m_ScriptingObjectData != nullptr ? data - m_ScriptingObjectData : -1;
        // An address in neither range, such as a helper's local, gets no offset. Offset 16 in the
        // scripting object is stored as 0x80000010.
        if (offset >= 0 && offset < m_ObjectSize)
            m_TypeTree.AssignByteOffset(node, (UInt32)offset);
        else if (scriptingOffset >= 0 && scriptingOffset < m_ScriptingObjectSize)
            m_TypeTree.AssignByteOffset(node, (UInt32)scriptingOffset | 0x80000000u);
    }
    m_ActiveFather = node;
}

void ProxyTransfer::EndTransfer()
{
    const TypeTreeIterator closed = m_ActiveFather;
    const TypeTreeIterator father = closed.Father();
    m_ActiveFather = father;
    if (father.IsNull())
        return;
    const TypeTreeNode& child = closed.GetNode();
    TypeTreeNode& parent = m_TypeTree.GetNode(father.GetNodeIndex());
    // A size of -1 carries up through the fathers; a reference sums to 0 + 4 + 8 = 12.
    parent.m_ByteSize =
        (child.m_ByteSize == -1 || parent.m_ByteSize == -1) ? -1 : parent.m_ByteSize + child.m_ByteSize;
    if (child.m_MetaFlag & kMetaAnyChildAligns)
        parent.m_MetaFlag |= kMetaAnyChildAligns;
}

void ProxyTransfer::BeginArrayTransfer(const char* name, const char* typeName, SInt32&, int metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_TypeTree.GetNode(m_ActiveFather.GetNodeIndex()).m_IsArray = 1;
    SInt32 size = 0;
    BeginTransfer(gLiteral_size, gLiteral_int, (char*)&size, kNoTransferMetaFlags);
    SetActiveByteSize(4);
    EndTransfer();
}

void ProxyTransfer::EndArrayTransfer()
{
    // Must come before EndTransfer, which passes the size on. For 4-byte elements the sum here is
    // 4 + 4 = 8, the count plus a single element.
    SetActiveByteSize(-1);
    EndTransfer();
}

void ProxyTransfer::SetVersion(int version)
{
    m_TypeTree.GetNode(m_ActiveFather.GetNodeIndex()).m_Version = (UInt16)version;
}

void ProxyTransfer::SetActiveByteSize(int size)
{
    m_TypeTree.GetNode(m_ActiveFather.GetNodeIndex()).m_ByteSize = size;
}

void ProxyTransfer::Align()
{
    if (m_ActiveFather.IsNull())
        return;
    TypeTreeIterator child = m_ActiveFather.Children();
    if (child.IsNull())
        return;
    // The mark goes to the field closed last, so that field must be closed before the call; byte
    // sizes gain no padding.
    const TypeTreeIterator last = child.Last();
    m_TypeTree.GetNode(last.GetNodeIndex()).m_MetaFlag |= kMetaAlignBytes;
    m_TypeTree.GetNode(m_ActiveFather.GetNodeIndex()).m_MetaFlag |= kMetaAnyChildAligns;
}

void ProxyTransfer::TransferString(std::string&)
{
    SInt32 size = 0;
    BeginArrayTransfer(gLiteral_Array, gLiteral_Array, size, kHideInEditorMask);
    char element = 0;
    Transfer(element, gLiteral_data);
    EndArrayTransfer();
    // The string node is open again here, so its array child takes the mark.
    Align();
}

void ProxyTransfer::TransferPPtrFields()
{
    SInt32 fileID = 0;
    SInt64 pathID = 0;
    Transfer(fileID, "m_FileID", kHideInEditorMask);
    Transfer(pathID, "m_PathID", kHideInEditorMask);
}

void ProxyTransfer::TransferTypeless(SInt32* byteSize, const char* name, int metaFlags)
{
    BeginTransfer(name, gLiteral_TypelessData, nullptr, kNoTransferMetaFlags);
    m_TypeTree.GetNode(m_ActiveFather.GetNodeIndex()).m_IsArray = 1;
    BeginTransfer(gLiteral_size, gLiteral_int, (char*)byteSize, kNoTransferMetaFlags);
    SetActiveByteSize(4);
    EndTransfer();
    UInt8 element = 0;
    // The caller's flags go on the element, not on the node around it.
    Transfer(element, gLiteral_data, metaFlags);
    SetActiveByteSize(-1);
    EndTransfer();
    Align();
}
