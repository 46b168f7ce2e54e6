/*
 * Checks the flat type tree from both ends: how it is built, and how it is stored and read back.
 * Trees come from running an object's Transfer through BuildTypeTree or a ProxyTransfer, or from
 * AddChild and the Assign calls, as in MakeSpeedTree. ReadTypeTree is given two stored layouts,
 * picked by the version passed in: the blob with 14, and the nested records of AppendNested with
 * 3, 9 and 11. String offsets with the top bit set refer to the common strings, the others to the
 * tree's own string buffer.
 */
#include "Runtime/Serialize/TypeTree.h"

#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Utilities/CommonString.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Orvex::CommonString;

namespace
{
// The limit test compares the recorded message with this whole text, so the two wordings have to
// change together.
const char kHeaderInvalid[] = "Fatal error while reading file. Header is invalid!";

// The C++ layout and the stored size differ: the compiler pads after b so that c starts at 8,
// while the tree counts 4 + 1 + 4 = 9 bytes.
struct Aligned
{
    SInt32 a = 0;
    bool b = false;
    float c = 0.0f;
    static const char* GetTypeString() { return "Aligned"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(a);
        TRANSFER(b);
        // Marks the field transferred just before it, so it has to stay between b and c: b gets
        // kMetaAlignBytes and the parent gets kMetaAnyChildAligns.
        transfer.Align();
        TRANSFER(c);
    }
};

// The debug field sits between two ordinary ones, so leaving it out of the numbering shows in the
// index of the field after it. The vector makes the total size variable.
struct WithDebugAndArray
{
    SInt32 before = 0;
    SInt32 debug = 0;
    std::vector<SInt32> list;
    static const char* GetTypeString() { return "WithDebugAndArray"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(before);
        transfer.Transfer(debug, "debug", kMetaDebugField);
        TRANSFER(list);
    }
};

class TypeTreeTest : public ErrorRecordingTest
{
};

TEST_F(TypeTreeTest, ProxyTransferSumsSizesAndMarksAlignment)
{
    Aligned value;
    TypeTree tree;
    BuildTypeTree(value, tree);
    // The root and three fields: Align adds a flag but no node.
    ASSERT_EQ(4u, tree.GetNodeCount());
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Base", root.Name());
    EXPECT_EQ(9, root->m_ByteSize);
    EXPECT_EQ((UInt32)kMetaAnyChildAligns, root->m_MetaFlag);
    struct Case
    {
        const char* name;
        const char* type;
        SInt32 size;
        UInt32 metaFlag;
        SInt64 offset; // inside the value
    };
    const Case cases[] = {
        {"a", "int", 4, 0, 0}, {"b", "bool", 1, kMetaAlignBytes, 4}, {"c", "float", 4, 0, 8}};
    TypeTreeIterator child = root.Children();
    for (int i = 0; i < 3; ++i, child = child.Next())
    {
        ASSERT_FALSE(child.IsNull());
        EXPECT_STREQ(cases[i].name, child.Name());
        EXPECT_STREQ(cases[i].type, child.Type());
        EXPECT_EQ(cases[i].size, child->m_ByteSize);
        EXPECT_EQ(cases[i].metaFlag, child->m_MetaFlag);
        // Indices run in transfer order with the root as 0, so the first field is 1.
        EXPECT_EQ(i + 1, child->m_Index);
        EXPECT_EQ(cases[i].offset, child.ByteOffset());
        EXPECT_TRUE(IsCommonString(child.Type()));
    }
    EXPECT_TRUE(child.IsNull());

    // A debug field skips its number only when asked; the vector is variable.
    WithDebugAndArray other;
    // Both rounds rebuild the same tree object, so BuildTypeTree has to replace the nodes of the
    // round before.
    for (int flags : {0, (int)kTransferSkipDebugFieldIndex})
    {
        BuildTypeTree(other, tree, flags);
        const TypeTreeIterator before = tree.Root().Children();
        const TypeTreeIterator debug = before.Next();
        const TypeTreeIterator list = debug.Next();
        // With no flag the fields count 1, 2, 3. With the skip flag debug gets -1 and uses up no
        // number, so list moves from 3 to 2.
        EXPECT_EQ(flags ? -1 : 2, debug->m_Index);
        EXPECT_EQ(flags ? 2 : 3, list->m_Index);
        // -1 stands for a size that depends on the data, and it passes up from the vector to the
        // root.
        EXPECT_EQ(-1, list->m_ByteSize);
        EXPECT_EQ(-1, tree.Root()->m_ByteSize);
        EXPECT_STREQ("vector", list.Type());
        // A vector has one array node below it, whose two children describe the element count and
        // one element. Both are 4-byte integers here.
        const TypeTreeIterator array = list.Children();
        EXPECT_TRUE(array->m_IsArray);
        EXPECT_STREQ("size", array.Children().Name());
        EXPECT_EQ(4, array.Children()->m_ByteSize);
        EXPECT_STREQ("data", array.Children().Next().Name());
        EXPECT_EQ(4, array.Children().Next()->m_ByteSize);
    }
}

// An address becomes an offset only when it lies in one of two ranges: the object given to the
// constructor or the block given to SetScriptingObject.
TEST_F(TypeTreeTest, ProxyTransferRecordsOffsetsOnlyInsideTheObjectOrTheManagedRange)
{
    struct Outside
    {
        SInt32 inObject = 0;
        SInt32* managed = nullptr;
        SInt32* elsewhere = nullptr;
    };
    SInt32 managedFields[4] = {};
    SInt32 elsewhere = 0;
    Outside object;
    TypeTree tree;
    ProxyTransfer proxy(tree, 0, &object, (int)sizeof(object));
    // The managed range is set before the first field is passed, since offsets are worked out from
    // the address of each field as it comes.
    proxy.SetScriptingObject(managedFields, (int)sizeof(managedFields));
    proxy.BeginTransfer("Base", "Outside", nullptr, 0);
    proxy.Transfer(object.inObject, "inObject");
    proxy.Transfer(managedFields[2], "managed");
    proxy.Transfer(elsewhere, "elsewhere");
    proxy.EndTransfer();
    const TypeTreeIterator first = tree.Root().Children();
    EXPECT_EQ(0, first.ByteOffset());
    // Element 2 lies 2 * 4 = 8 bytes into the managed block, and the top bit tells this apart from
    // offset 8 in the object. The value is widened as unsigned, so it stays positive and cannot be
    // mistaken for the -1 of a field in neither range.
    EXPECT_EQ((SInt64)(0x80000000u | 8), first.Next().ByteOffset());
    EXPECT_EQ(-1, first.Next().Next().ByteOffset());
}

// The two-node example: "GameObject" "Base" with one "int" "m_Speed".
TypeTree MakeSpeedTree()
{
    // Node 0 is there without an AddChild, so the int added below is node 1.
    TypeTree tree;
    tree.AssignTypeString(tree.Root(), "GameObject");
    tree.AssignNameString(tree.Root(), "Base");
    TypeTreeIterator child = tree.AddChild(tree.Root());
    tree.AssignTypeString(child, "int");
    tree.AssignNameString(child, "m_Speed");
    // Only the leaf's size is set by hand. The recalculation sums it into the root and numbers the
    // nodes 0 and 1, which the blob test expects in its size and index words.
    tree.GetNode(1).m_ByteSize = 4;
    int counter = 0;
    RecalculateTypeTreeByteSize(tree, tree.Root(), counter);
    return tree;
}

TEST_F(TypeTreeTest, BlobHoldsTheExampleBytesAndRefusesShortOrInconsistentData)
{
    const TypeTree tree = MakeSpeedTree();
    dynamic_array<UInt8> blob(kMemTempAlloc);
    WriteTypeTree(tree, blob, false);
    // Two header words give the node count and the string bytes. Each node then takes six words: a
    // packed word with the level from bit 16 up, type offset, name offset, byte size, index and
    // meta flag. The child's packed word 0x00010001 means level 1. That makes 8 + 2 * 24 = 56
    // bytes before the strings.
    const UInt32 expected[16] = {2,
                                 8,
                                 0x00000001,
                                 0x80000000u + 172,
                                 0x80000000u + 55,
                                 4,
                                 0,
                                 0,
                                 0x00010001,
                                 0x80000000u + 222,
                                 0,
                                 4,
                                 1,
                                 0,
                                 0,
                                 0};
    ASSERT_EQ(64u, blob.size());
    EXPECT_EQ(0, memcmp(expected, blob.data(), 56));
    // Only the child's name needs local storage, 7 letters and the terminator. The other three
    // strings are common ones.
    EXPECT_EQ(0, memcmp("m_Speed", blob.data() + 56, 8));

    // Writer and reader get the same swap value, so a word that only one of them swaps would show
    // up here.
    for (bool swap : {false, true})
    {
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        WriteTypeTree(tree, bytes, swap);
        TypeTree read;
        const UInt8* cursor = bytes.data();
        ASSERT_TRUE(ReadTypeTree(read, cursor, bytes.data() + bytes.size(), 14, swap));
        EXPECT_EQ(bytes.data() + bytes.size(), cursor);
        EXPECT_TRUE(IsStreamedBinaryCompatibleAndIndices(tree.Root(), read.Root()));
        EXPECT_STREQ("m_Speed", read.Root().Children().Name());

        TypeTree untouched = MakeSpeedTree();
        cursor = bytes.data();
        // One byte short, the read must fail and leave the cursor at the start.
        EXPECT_FALSE(untouched.BlobRead(cursor, bytes.data() + bytes.size() - 1, 14, swap));
        EXPECT_EQ(bytes.data(), cursor);
        EXPECT_EQ(2u, untouched.GetNodeCount());
    }

    struct Case
    {
        const char* what;
        size_t offset; // of the damaged word
        UInt32 value;
    };
    // Each case damages one word of a good copy. 0x0AAAAAAB nodes of 24 bytes come to 2^32 + 8,
    // which wraps to 8 in 32 bits and would seem to fit. The child node starts at 8 + 24 = 32,
    // with its type at 36 and its name at 40. The local strings take 8 bytes, so name offset 8 is
    // the first one outside, and the word at 60 holds the terminator.
    const Case cases[] = {
        {"node count whose size wraps 32 bits", 0, 0x0AAAAAAB},
        {"name offset past the strings", 8 + 24 + 8, 8},
        {"common offset past the buffer", 8 + 24 + 4, 0x80000000u + 5000},
        {"child two levels below its parent", 8 + 24, 0x00020001},
        {"strings not terminated", 56 + 4, 0x41414141},
    };
    for (const Case& c : cases)
    {
        dynamic_array<UInt8> bytes = blob;
        memcpy(bytes.data() + c.offset, &c.value, 4);
        TypeTree read;
        const UInt8* cursor = bytes.data();
        EXPECT_FALSE(read.BlobRead(cursor, bytes.data() + bytes.size(), 14, false)) << c.what;
    }

    // No nodes at all: reads, consumes 8 bytes, and is never used as a layout.
    const UInt32 empty[2] = {0, 0};
    TypeTree none;
    const UInt8* cursor = (const UInt8*)empty;
    ASSERT_TRUE(none.BlobRead(cursor, cursor + 8, 14, false));
    EXPECT_EQ((const UInt8*)empty + 8, cursor);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(none.Root().IsNull());
}

// The nested form, written the way old files store it.
void AppendNested(std::vector<UInt8>& out, const char* type, const char* name, SInt32 size, int childCount,
                  int version = 9, SInt32 index = 0, SInt32 isArray = 0, UInt32 metaFlag = 0)
{
    // Shifting puts the low byte first whatever the host's byte order is.
    auto word = [&out](UInt32 v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back((UInt8)(v >> (8 * i)));
    };
    // Both strings keep their terminating zero. The words after them depend on the version: 2 has
    // one more after the size, and 3 has neither index nor meta flag. The record ends with the
    // child count and the children's records follow depth first, so a caller has to append exactly
    // that many.
    out.insert(out.end(), type, type + strlen(type) + 1);
    out.insert(out.end(), name, name + strlen(name) + 1);
    word((UInt32)size);
    if (version == 2)
        word(0);
    if (version != 3)
        word((UInt32)index);
    word((UInt32)isArray);
    word(1);
    if (version != 3)
        word(metaFlag);
    word((UInt32)childCount);
}

bool ReadNested(const std::vector<UInt8>& bytes, TypeTree& tree, int version = 9)
{
    // The cursor is dropped on return, so callers learn whether the read succeeded but not how
    // many bytes it used.
    const UInt8* cursor = bytes.data();
    return ReadTypeTree(tree, cursor, bytes.data() + bytes.size(), version, false);
}

TEST_F(TypeTreeTest, NestedFormLimitsLevelsAndChildren)
{
    struct Case
    {
        int levels;   // depth of a chain of nodes
        int children; // children of the root
        bool reads;
    };
    // The last accepted and the first refused value of each limit: 50 levels and 5000 children.
    const Case cases[] = {{50, 0, true}, {51, 0, false}, {1, 5000, true}, {1, 5001, false}};
    for (const Case& c : cases)
    {
        // The number tells the cases apart: 1 level with 5001 children shows as 15001.
        SCOPED_TRACE(c.levels * 10000 + c.children);
        // s_Errors outlives a round of the loop, so the count of one below needs it emptied here.
        s_Errors.clear();
        std::vector<UInt8> bytes;
        // Each level but the last announces one child, the next record, and the last announces
        // c.children. The data is complete in every case, so a refusal comes from the limit and
        // not from missing bytes.
        for (int level = 0; level < c.levels; ++level)
            AppendNested(bytes, "Node", "n", -1, level + 1 < c.levels ? 1 : c.children);
        for (int i = 0; i < c.children; ++i)
            AppendNested(bytes, "int", "x", 4, 0);
        TypeTree tree;
        EXPECT_EQ(c.reads, ReadNested(bytes, tree));
        if (c.reads)
        {
            EXPECT_TRUE(s_Errors.empty());
            EXPECT_EQ((size_t)(c.levels + c.children), tree.GetNodeCount());
        }
        else
        {
            // One message for the whole read, however deep the refused node lies.
            ASSERT_EQ(1u, s_Errors.size());
            EXPECT_EQ(kHeaderInvalid, s_Errors[0]);
        }
    }
}

TEST_F(TypeTreeTest, NestedFormMapsTypesAndFollowsTheFileVersion)
{
    for (int version : {3, 9, 11})
    {
        SCOPED_TRACE(version);
        std::vector<UInt8> bytes;
        AppendNested(bytes, "Thing", "Base", 8, 2, version, 0);
        AppendNested(bytes, "SInt32", "a", 4, 0, version, 1, 0, 0x4000);
        AppendNested(bytes, "UInt32", "b", 4, 0, version, 2);
        TypeTree tree;
        ASSERT_TRUE(ReadNested(bytes, tree, version));
        ASSERT_EQ(3u, tree.GetNodeCount());
        // SInt32 is mapped to the common string at 222, the one that "int" gets in the blob test,
        // so a tree from an old file compares equal to a new one. UInt32 goes to the one at 934.
        EXPECT_EQ(0x80000000u + 222, tree.GetNode(1).m_TypeStrOffset);
        EXPECT_EQ(0x80000000u + 934, tree.GetNode(2).m_TypeStrOffset);
        // Version 3 records carry no index or meta flag, so the reader fills in -1 and 0.
        EXPECT_EQ(version == 3 ? -1 : 2, tree.GetNode(2).m_Index);
        EXPECT_EQ(version == 3 ? 0u : 0x4000u, tree.GetNode(1).m_MetaFlag);

        // Cut anywhere, the read fails instead of running past the data.
        std::vector<UInt8> cut(bytes.begin(), bytes.end() - 3);
        // Dropping three bytes leaves a single byte of the last node's child count.
        TypeTree partial;
        EXPECT_FALSE(ReadNested(cut, partial, version));
    }
}

TEST_F(TypeTreeTest, StringsSizesCompatibilityAndLookups)
{
    TypeTree tree;
    UInt32 offset = 0;
    // A common string takes no local space, which is why m_Materials still lands at 0 afterwards.
    CreateString(offset, tree.m_StringBuffer, "float");
    EXPECT_EQ(0x80000000u + 161, offset);
    CreateString(offset, tree.m_StringBuffer, "m_Materials");
    EXPECT_EQ(0u, offset);
    // A prefix of a stored string is no match and gets its own entry. It starts at 12, after the
    // 11 letters and terminator of m_Materials.
    CreateString(offset, tree.m_StringBuffer, "m_Material");
    EXPECT_EQ(12u, offset);
    const size_t size = tree.m_StringBuffer.size();
    // Storing the same string again finds the first copy, so the buffer does not grow.
    CreateString(offset, tree.m_StringBuffer, "m_Materials");
    EXPECT_EQ(0u, offset);
    EXPECT_EQ(size, tree.m_StringBuffer.size());

    // Setting an offset for node 5 grows the list, and the skipped entries must read as all ones.
    // Zero would be a real offset, that of an object's first field.
    tree.AssignByteOffset(TypeTreeIterator(&tree, 5), 7);
    for (UInt32 i = 0; i < 5; ++i)
        EXPECT_EQ(0xFFFFFFFFu, tree.m_ByteOffsets[i]);

    // Sizes: two fixed children sum; a variable child or an array makes the parent variable.
    struct Case
    {
        SInt32 second; // byte size of the second child
        bool isArray;  // the parent is an array
        SInt32 parent; // expected
    };
    const Case cases[] = {{4, false, 8}, {-1, false, -1}, {4, true, -1}};
    for (const Case& c : cases)
    {
        TypeTree sized;
        TypeTreeIterator a = sized.AddChild(sized.Root());
        sized.AssignNameString(a, "a");
        TypeTreeIterator b = sized.AddChild(sized.Root());
        sized.AssignNameString(b, "b");
        sized.GetNode(1).m_ByteSize = 4;
        sized.GetNode(2).m_ByteSize = c.second;
        sized.GetNode(0).m_IsArray = c.isArray;
        // The counter hands out the indices: 0 to the root, 1 and 2 to the children. It ends at 3,
        // the number of nodes.
        int counter = 0;
        RecalculateTypeTreeByteSize(sized, sized.Root(), counter);
        EXPECT_EQ(c.parent, sized.GetNode(0).m_ByteSize);
        EXPECT_EQ(2, sized.GetNode(2).m_Index);
        EXPECT_EQ(3, counter);
    }

    // Compatibility ignores meta flags other than alignment.
    TypeTree left = MakeSpeedTree();
    TypeTree right = MakeSpeedTree();
    right.GetNode(1).m_MetaFlag = 0x1001;
    EXPECT_TRUE(IsStreamedBinaryCompatible(left.Root(), right.Root()));
    right.GetNode(1).m_MetaFlag = 0x4000;
    EXPECT_FALSE(IsStreamedBinaryCompatible(left.Root(), right.Root()));
    // The right tree is built afresh before each structural change, so only one difference is at
    // work at a time.
    right = MakeSpeedTree();
    right.AssignNameString(right.Root().Children(), "m_Spee");
    EXPECT_FALSE(IsStreamedBinaryCompatible(left.Root(), right.Root()));
    right = MakeSpeedTree();
    right.AddChild(right.Root());
    EXPECT_FALSE(IsStreamedBinaryCompatible(left.Root(), right.Root()));

    // Names of references and paths.
    TypeTree refs;
    // An iterator holds the tree and a node index, as the one for node 5 above shows, so texture
    // stays usable after later AddChild calls.
    TypeTreeIterator texture = refs.AddChild(refs.Root());
    refs.AssignTypeString(texture, "PPtr<Texture2D>");
    refs.AssignNameString(texture, "m_Material");
    TypeTreeIterator script = refs.AddChild(refs.Root());
    refs.AssignTypeString(script, "PPtr<$MyScript>");
    refs.AssignNameString(script, "a");
    TypeTreeIterator inner = refs.AddChild(script);
    refs.AssignNameString(inner, "b");
    EXPECT_EQ("Texture2D", ExtractPPtrClassName(texture));
    // The $ after the bracket marks a script class: the plain lookup gives an empty name for it,
    // and the Mono one returns the name without the $.
    EXPECT_EQ("", ExtractPPtrClassName(script));
    EXPECT_EQ("MyScript", ExtractMonoPPtrClassName(script));
    // Names have to match whole, so the stored m_Material does not answer for m_Materials. A dot
    // steps down one level: a.b is the b below a.
    EXPECT_TRUE(FindAttributeInTypeTreeNoArrays(refs.Root(), "m_Materials").IsNull());
    EXPECT_EQ(inner, FindAttributeInTypeTreeNoArrays(refs.Root(), "a.b"));
    EXPECT_EQ(script, inner.Father());
    EXPECT_EQ(script, texture.Last());
    // Only direct children count, so inner, a grandchild, is left out.
    EXPECT_EQ(2, GetTypeChildrenCount(refs.Root()));

    std::string text;
    // One line for each node, parents before children, indented by one tab for each level.
    MakeSpeedTree().DebugPrint(text);
    EXPECT_EQ("Base Type:GameObject ByteSize:4 MetaFlag:0 (node index: 0)\n"
              "\tm_Speed Type:int ByteSize:4 MetaFlag:0 (node index: 1)\n",
              text);
}
} // namespace
