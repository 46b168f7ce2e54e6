/*
 * Checks the fixed buffer of common strings, the table that finds a text in it, and
 * ConstantString, which either points into that buffer or shares a counted heap block. Assigning a
 * text looks it up first; a hit costs no memory, a miss allocates a block with a header in front
 * of the characters, and copies raise the count in that header. The tests give their strings a
 * label with its own allocator, so a leak or an extra block shows up as a block count. The final
 * test covers the growth rule of GrowableBuffer.
 */
#include "Runtime/Utilities/ConstantString.h"

#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/OrvexDefaultAllocator.h"
#include "Runtime/Utilities/CommonString.h"
#include "Runtime/Utilities/GrowableBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Orvex::CommonString;

namespace
{
// Counts what ConstantString allocates under a label of its own.
class CountingLabel
{
  public:
    // Strings allocated under this label must be gone before the object is, since their blocks
    // belong to m_Allocator. Tests declare it ahead of their strings, which are then destroyed
    // first, or release the strings by hand.
    CountingLabel()
        : m_Allocator("ConstantStringTest")
    {
        m_Label = GetMemoryManager().AddCustomAllocator(&m_Allocator);
    }
    // The destructor body runs before the members are destroyed, so the label is unregistered
    // while its allocator still exists.
    ~CountingLabel() { GetMemoryManager().RemoveCustomAllocator(m_Label); }
    MemLabelId label() const { return m_Label; }
    size_t blocks() const { return m_Allocator.GetNumberOfAllocations(); }
    size_t bytes() const { return m_Allocator.GetAllocatedMemorySize(); }

  private:
    OrvexDefaultAllocator<LowLevelAllocator> m_Allocator;
    MemLabelId m_Label;
};

class ConstantStringTest : public testing::Test
{
  protected:
    // The lookup table is set up and cleaned up around each test, because assigning a
    // ConstantString depends on it. The tests outside this fixture work on the buffer directly.
    void SetUp() override { CommonStringTable::StaticInitialize(); }
    void TearDown() override { CommonStringTable::StaticCleanup(); }
};

// Valid only for a string that owns a block. For a common string the bytes before the text are not
// a header but whatever precedes it in the buffer.
const AllocatedStringHeader& HeaderOf(const ConstantString& s)
{
    // The header sits directly in front of the characters. The 10 bytes counted for "m_Nam" are 4
    // of header, 5 of text and 1 of terminator.
    return *(const AllocatedStringHeader*)(s.c_str() - sizeof(AllocatedStringHeader));
}
} // namespace

// The buffer is part of the file format: every string at its offset, 1043 bytes in all.
TEST(CommonString, EveryStringSitsAtItsFileFormatOffset)
{
    struct Case
    {
        const char* literal; // gLiteral_ pointer
        const char* text;
        int offset;
    };
    // Each offset is the previous one plus the text length and its terminator: "AABB" takes 5
    // bytes, so "AnimationClip" starts at 5, and its 14 bytes put the next string at 19.
    // Inserting, removing or reordering an entry would shift every later offset.
    const Case cases[] = {
        {gLiteral_AABB, "AABB", 0},
        {gLiteral_AnimationClip, "AnimationClip", 5},
        {gLiteral_AnimationCurve, "AnimationCurve", 19},
        {gLiteral_AnimationState, "AnimationState", 34},
        {gLiteral_Array, "Array", 49},
        {gLiteral_Base, "Base", 55},
        {gLiteral_BitField, "BitField", 60},
        {gLiteral_bitset, "bitset", 69},
        {gLiteral_bool, "bool", 76},
        {gLiteral_char, "char", 81},
        {gLiteral_ColorRGBA, "ColorRGBA", 86},
        {gLiteral_Component, "Component", 96},
        {gLiteral_data, "data", 106},
        {gLiteral_deque, "deque", 111},
        {gLiteral_double, "double", 117},
        {gLiteral_dynamic_array, "dynamic_array", 124},
        {gLiteral_FastPropertyName, "FastPropertyName", 138},
        {gLiteral_first, "first", 155},
        {gLiteral_float, "float", 161},
        {gLiteral_Font, "Font", 167},
        {gLiteral_GameObject, "GameObject", 172},
        {gLiteral_Generic_Mono, "Generic Mono", 183},
        {gLiteral_GradientNEW, "GradientNEW", 196},
        {gLiteral_GUID, "GUID", 208},
        {gLiteral_GUIStyle, "GUIStyle", 213},
        {gLiteral_int, "int", 222},
        {gLiteral_list, "list", 226},
        {gLiteral_long_long, "long long", 231},
        {gLiteral_map, "map", 241},
        {gLiteral_Matrix4x4f, "Matrix4x4f", 245},
        {gLiteral_MdFour, "MdFour", 256},
        {gLiteral_VudiDoverezor, "VudiDoverezor", 263},
        {gLiteral_MonoScript, "MonoScript", 277},
        {gLiteral_m_ByteSize, "m_ByteSize", 288},
        {gLiteral_m_Curve, "m_Curve", 299},
        {gLiteral_m_EditorClassIdentifier, "m_EditorClassIdentifier", 307},
        {gLiteral_m_EditorHideFlags, "m_EditorHideFlags", 331},
        {gLiteral_m_Enabled, "m_Enabled", 349},
        {gLiteral_m_ExtensionPtr, "m_ExtensionPtr", 359},
        {gLiteral_m_GameObject, "m_GameObject", 374},
        {gLiteral_m_Index, "m_Index", 387},
        {gLiteral_m_IsArray, "m_IsArray", 395},
        {gLiteral_m_IsStatic, "m_IsStatic", 405},
        {gLiteral_m_MetaFlag, "m_MetaFlag", 416},
        {gLiteral_m_Name, "m_Name", 427},
        {gLiteral_m_ObjectHideFlags, "m_ObjectHideFlags", 434},
        {gLiteral_m_PrefabInternal, "m_PrefabInternal", 452},
        {gLiteral_m_PrefabParentObject, "m_PrefabParentObject", 469},
        {gLiteral_m_Script, "m_Script", 490},
        {gLiteral_m_StaticEditorFlags, "m_StaticEditorFlags", 499},
        {gLiteral_m_Type, "m_Type", 519},
        {gLiteral_m_Version, "m_Version", 526},
        {gLiteral_Object, "Object", 536},
        {gLiteral_pair, "pair", 543},
        {gLiteral_PPtr_Component, "PPtr<Component>", 548},
        {gLiteral_PPtr_GameObject, "PPtr<GameObject>", 564},
        {gLiteral_PPtr_Material, "PPtr<Material>", 581},
        {gLiteral_PPtr_VudiDoverezor, "PPtr<VudiDoverezor>", 596},
        {gLiteral_PPtr_MonoScript, "PPtr<MonoScript>", 616},
        {gLiteral_PPtr_Object, "PPtr<Object>", 633},
        {gLiteral_PPtr_Prefab, "PPtr<Prefab>", 646},
        {gLiteral_PPtr_Sprite, "PPtr<Sprite>", 659},
        {gLiteral_PPtr_TextAsset, "PPtr<TextAsset>", 672},
        {gLiteral_PPtr_Texture, "PPtr<Texture>", 688},
        {gLiteral_PPtr_Texture2D, "PPtr<Texture2D>", 702},
        {gLiteral_PPtr_Transform, "PPtr<Transform>", 718},
        {gLiteral_Prefab, "Prefab", 734},
        {gLiteral_Quaternionf, "Quaternionf", 741},
        {gLiteral_Rectf, "Rectf", 753},
        {gLiteral_RectInt, "RectInt", 759},
        {gLiteral_RectOffset, "RectOffset", 767},
        {gLiteral_second, "second", 778},
        {gLiteral_set, "set", 785},
        {gLiteral_short, "short", 789},
        {gLiteral_size, "size", 795},
        {gLiteral_SInt16, "SInt16", 800},
        {gLiteral_SInt32, "SInt32", 807},
        {gLiteral_SInt64, "SInt64", 814},
        {gLiteral_SInt8, "SInt8", 821},
        {gLiteral_staticvector, "staticvector", 827},
        {gLiteral_string, "string", 840},
        {gLiteral_TextAsset, "TextAsset", 847},
        {gLiteral_TextMesh, "TextMesh", 857},
        {gLiteral_Texture, "Texture", 866},
        {gLiteral_Texture2D, "Texture2D", 874},
        {gLiteral_Transform, "Transform", 884},
        {gLiteral_TypelessData, "TypelessData", 894},
        {gLiteral_UInt16, "UInt16", 907},
        {gLiteral_UInt32, "UInt32", 914},
        {gLiteral_UInt64, "UInt64", 921},
        {gLiteral_UInt8, "UInt8", 928},
        {gLiteral_unsigned_int, "unsigned int", 934},
        {gLiteral_unsigned_long_long, "unsigned long long", 947},
        {gLiteral_unsigned_short, "unsigned short", 966},
        {gLiteral_vector, "vector", 981},
        {gLiteral_Vector2f, "Vector2f", 988},
        {gLiteral_Vector3f, "Vector3f", 997},
        {gLiteral_Vector4f, "Vector4f", 1006},
        {gLiteral_m_ScriptingClassIdentifier, "m_ScriptingClassIdentifier", 1015},
        {gLiteralEmpty, "", 1042},
    };
    ASSERT_EQ(100u, sizeof(cases) / sizeof(cases[0]));
    EXPECT_EQ(1043, BufferEnd - BufferBegin);
    EXPECT_EQ(1043u, sizeof(gStringBuffer));

    // Walking the buffer meets the same strings in the same order.
    const char* walk = BufferBegin;
    // Stepping by strlen plus one ties the rows to the buffer itself, so a string without a row,
    // or a stray byte, makes the rows after it disagree.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.offset, c.literal - BufferBegin) << c.text;
        EXPECT_STREQ(c.text, c.literal);
        EXPECT_EQ(walk, c.literal) << c.text;
        walk += strlen(walk) + 1;
    }
    // The last step goes from 1042 over the empty string's lone terminator to 1043, the end.
    EXPECT_EQ(BufferEnd, walk);
}

TEST_F(ConstantStringTest, TableFindsTheBuffersCopy)
{
    const CommonStringTable& table = *GetCommonStringTable();
    struct Case
    {
        std::string text;     // a copy outside the buffer
        const char* expected; // null: not a common string
    };
    // The misses probe different ways to go wrong: a prefix, a change of case, a wrong last
    // character, an unknown first byte, and a text that begins with the longest common string and
    // runs on past its 26 characters.
    const Case cases[] = {
        {"m_Name", BufferBegin + 427},
        {"PPtr<Component>", gLiteral_PPtr_Component},
        {"Generic Mono", gLiteral_Generic_Mono},
        {"unsigned long long", gLiteral_unsigned_long_long},
        {"", BufferBegin + 1042},
        {"m_Nam", nullptr},
        {"m_name", nullptr},
        {"Update", nullptr},
        {"m_Nama", nullptr},    // a common string's first byte and length
        {"asset1234", nullptr}, // no common string starts with its byte
        {"m_ScriptingClassIdentifierOfALongerName", nullptr},
    };
    // EXPECT_EQ on two char pointers compares addresses, so the table must return the buffer's own
    // copy and not merely an equal text.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, table.FindCommonString(c.text.c_str())) << c.text;
    // Every string of the buffer, copied out of it, is found at its own place.
    for (const char* text = BufferBegin; text < BufferEnd; text += strlen(text) + 1)
        EXPECT_EQ(text, table.FindCommonString(std::string(text).c_str())) << text;

    EXPECT_EQ(nullptr, table.FindCommonString(nullptr));
    // A pointer into the buffer is taken as it is, even in the middle of a string ("Clip").
    EXPECT_EQ(gLiteral_AnimationClip + 9, table.FindCommonString(gLiteral_AnimationClip + 9));
}

TEST(CommonString, TypeTreeOffsetsCarryBit31)
{
    EXPECT_EQ(0x80000000u | 427u, ToTypeTreeOffset(gLiteral_m_Name));
    // The array holds 15 bytes: "m_Speed" and its terminator fill 0 to 7, "m_Tail" and the
    // literal's own terminator fill 8 to 14.
    const char own[] = "m_Speed\0m_Tail";
    struct Case
    {
        uint32_t offset;
        const char* expected; // null: outside the buffer it names
    };
    // With bit 31 set, the remaining bits index the common buffer, where 1042 is the last valid
    // offset and 1043 equals its size. With the bit clear, the offset indexes the tree's own
    // buffer, so 15 is the first one refused.
    const Case cases[] = {
        {0x80000000u | 427u, gLiteral_m_Name},
        {0x80000000u | 1042u, gLiteralEmpty},
        {0x80000000u | 1043u, nullptr},
        {0u, own},
        {8u, own + 8},
        {15u, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ResolveTypeTreeString(c.offset, own, sizeof(own))) << std::hex << c.offset;
    // A name whose terminator lies beyond the tree's buffer is refused.
    EXPECT_EQ(nullptr, ResolveTypeTreeString(8u, own, 12u));

    // Common strings compare by pointer, others by text.
    EXPECT_TRUE(AreStringsEqual(gLiteral_m_Name, std::string("m_Name").c_str()));
    EXPECT_FALSE(AreStringsEqual(gLiteral_Array, gLiteral_Array + 1));
}

TEST_F(ConstantStringTest, CommonTextsShareTheBufferOthersAreCopied)
{
    CountingLabel counting;
    {
        ConstantString s;
        // The temporary gives the text an address outside the buffer, so it has to be recognised
        // by content. Nothing may keep that address, since the temporary dies with the statement.
        s.assign(std::string("m_Name").c_str(), counting.label());
        EXPECT_EQ(BufferBegin + 427, s.c_str());
        EXPECT_FALSE(s.owns_string());
        EXPECT_EQ(0u, counting.blocks());

        s.assign("m_Nam", counting.label());
        EXPECT_TRUE(s.owns_string());
        EXPECT_STREQ("m_Nam", s.c_str());
        EXPECT_EQ(1u, counting.blocks());
        EXPECT_EQ(10u, counting.bytes()); // header, five characters, NUL
        // It is the start of the block that is aligned to 16, not the text, which begins after the
        // header.
        EXPECT_EQ(0u, (uintptr_t)&HeaderOf(s) % 16);
        EXPECT_EQ(1, ConstantString::GetRefCount(HeaderOf(s).header));
        EXPECT_EQ(counting.label(), ConstantString::GetLabel(HeaderOf(s)));

        // This releases the owned block and moves to the shared empty string, whereas cleanup
        // below leaves a null pointer. Code that reads c_str() after cleanup must expect null.
        s.create_empty();
        EXPECT_EQ(BufferBegin + 1042, s.c_str());
        EXPECT_EQ(0u, counting.blocks());
        s.cleanup();
        EXPECT_EQ(nullptr, s.c_str());
    }
    // A default-constructed string already points at the common empty text, so it can be read
    // without an assignment.
    ConstantString fresh;
    EXPECT_EQ(gLiteralEmpty, fresh.c_str());
}

// The holders live on the heap so that the test can choose the order in which they die. One is
// made by copy construction and one by assignment, so both ways of sharing must raise the count.
TEST_F(ConstantStringTest, SharedCopyIsFreedOnceByTheLastHolder)
{
    // Every order of destroying the original and its two copies.
    int order[3] = {0, 1, 2};
    // next_permutation reaches all six orders because it starts from the sorted one. A fresh
    // CountingLabel per round makes the block count start at zero again.
    do
    {
        CountingLabel counting;
        ConstantString* holders[3];
        holders[0] = new ConstantString();
        holders[0]->assign("Hero Ship", counting.label());
        holders[1] = new ConstantString(*holders[0]);
        holders[2] = new ConstantString();
        *holders[2] = *holders[1];
        EXPECT_EQ(holders[0]->c_str(), holders[2]->c_str());
        EXPECT_EQ(3, ConstantString::GetRefCount(HeaderOf(*holders[0]).header));
        for (int i = 0; i < 3; ++i)
        {
            // Checked before each deletion: the single block must outlast the first two holders,
            // whichever they are, and go with the third.
            EXPECT_EQ(1u, counting.blocks()) << "before destroying holder " << order[i];
            delete holders[order[i]];
        }
        EXPECT_EQ(0u, counting.blocks());
    } while (std::next_permutation(order, order + 3));
}

TEST_F(ConstantStringTest, AssigningItsOwnTextKeepsIt)
{
    CountingLabel counting;
    ConstantString s;
    s.assign("Only Holder", counting.label());
    // The source is the string's own block and s is its sole holder. Releasing the old block
    // before taking the new text would free the characters that are about to be read.
    s.assign(s.c_str(), counting.label());
    EXPECT_STREQ("Only Holder", s.c_str());
    s = s;
    EXPECT_STREQ("Only Holder", s.c_str());
    s.cleanup();
    EXPECT_EQ(0u, counting.blocks());
}

// The 16-bit count never carries into the label: the copy past the limit gets a block of its own.
TEST_F(ConstantStringTest, CountSaturatesInsteadOfOverflowingIntoTheLabel)
{
    CountingLabel counting;
    ConstantString original;
    original.assign("Crowded", counting.label());
    // Together with the original this makes exactly kMaxRefCount holders, which fills the 16-bit
    // count to 0xFFFF.
    std::vector<ConstantString> copies(ConstantString::kMaxRefCount - 1, original);
    EXPECT_EQ(0xFFFF, ConstantString::GetRefCount(HeaderOf(original).header));

    // One more holder would wrap the count to zero and disturb the label, so this copy duplicates
    // the text instead. Callers therefore can't assume that a copy has the same c_str() as its
    // source.
    ConstantString extra(original);
    EXPECT_NE(original.c_str(), extra.c_str());
    EXPECT_STREQ("Crowded", extra.c_str());
    EXPECT_EQ(2u, counting.blocks());
    EXPECT_EQ(0xFFFF, ConstantString::GetRefCount(HeaderOf(original).header));
    EXPECT_EQ(counting.label(), ConstantString::GetLabel(HeaderOf(original)));

    // Releasing works normally from the full count: 65535 holders minus 65534 copies leaves the
    // original alone.
    copies.clear();
    EXPECT_EQ(1, ConstantString::GetRefCount(HeaderOf(original).header));
    original.cleanup();
    extra.cleanup();
    EXPECT_EQ(0u, counting.blocks());
}

TEST_F(ConstantStringTest, CopiesOnOtherThreadsShareOneCount)
{
    CountingLabel counting;
    ConstantString shared;
    shared.assign("Across Threads", counting.label());
    // Each round takes two shares of the block and gives both back. Both threads change the same
    // count, so an update lost between them would leave it at something other than one.
    auto churn = [&shared]()
    {
        for (int i = 0; i < 20000; ++i)
        {
            ConstantString copy(shared);
            ConstantString second;
            second = copy;
        }
    };
    std::thread a(churn), b(churn);
    // Both threads must be finished before the count is read, and before shared, which they hold
    // by reference, is destroyed.
    a.join();
    b.join();
    EXPECT_EQ(1, ConstantString::GetRefCount(HeaderOf(shared).header));
    EXPECT_EQ(1u, counting.blocks());
}

TEST(GrowableBuffer, GrowsByTheLargerOfTheNeedAndTheStep)
{
    struct Case
    {
        unsigned long initial, grow;      // constructor arguments
        unsigned long position, required; // EnlargeBuffer arguments
        unsigned long expected;           // capacity afterwards
    };
    // The need is required minus position, and the larger of need and step is added to the current
    // capacity. Row one needs 44, so the step wins: 256 + 8192 = 8448. Row two needs 744: 256 +
    // 744 = 1000. Row three needs 80 - 40 = 40, more than its step of 32: 64 + 40 = 104, although
    // 80 would have been enough.
    const Case cases[] = {
        {256, 8192, 256, 300, 8448},
        {256, 16, 256, 1000, 1000},
        {64, 32, 40, 80, 104},
    };
    for (const Case& c : cases)
    {
        GrowableBuffer buffer(c.initial, c.grow);
        EXPECT_EQ(c.initial, buffer.m_BufferSize);
        EXPECT_EQ(0u, buffer.m_Size);
        EXPECT_EQ(0u, (uintptr_t)buffer.m_Buffer % 64);
        // The whole capacity is filled while m_Size is still 0, so growth has to carry over every
        // old byte and not just the first m_Size. At most 256 bytes are written, so no value
        // repeats and a shifted copy would show.
        for (unsigned long i = 0; i < c.initial; ++i)
            buffer.m_Buffer[i] = (char)i;
        EXPECT_TRUE(buffer.EnlargeBuffer(c.position, c.required));
        EXPECT_EQ(c.expected, buffer.m_BufferSize);
        EXPECT_EQ(0u, (uintptr_t)buffer.m_Buffer % 64);
        for (unsigned long i = 0; i < c.initial; ++i)
            ASSERT_EQ((char)i, buffer.m_Buffer[i]);
    }
}
