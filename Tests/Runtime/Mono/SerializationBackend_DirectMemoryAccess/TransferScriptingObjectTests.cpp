/*
 * Tests how the serialized fields of a C# script instance move between managed memory, byte
 * streams, type trees and the reference remapper. The usual path is a component made by
 * NewComponent, filled through Mono field access, passed through ScriptData::Transfer into
 * TransferScriptingObject, then checked as raw bytes, as a tree, or by reading into a second
 * component. Transfers normally take their command queue from the class's MonoScriptCache, which
 * tests of one class share; tests that check how a queue is built make their own cache. Writing
 * can itself change a component, because null nested objects get constructed, so the order of
 * Write, Set and Read matters. Expected byte counts come from four-byte alignment, length or count
 * prefixes and twelve-byte references.
 */
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommand.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <type_traits>

namespace
{
// The script data of one component, transferred alone through its class's queues.
struct ScriptData
{
    // Borrowed; the component must already have its script set, because Transfer asks it for both
    // its instance and its class.
    VudiDoverezor* behaviour;
    // False hands a null cache to the transfer, so no stored queue is used and the commands are
    // made for that one call.
    bool cached = true;
    static const char* GetTypeString() { return "ScriptData"; }
    // One template serves writer, readers, tree builder and remapper; the type of the transfer
    // argument decides what happens to the fields.
    template <class TF> void Transfer(TF& transfer)
    {
        TransferScriptingObject(transfer, behaviour->GetInstance(), behaviour->GetClass(),
                                cached ? behaviour->GetScriptCache() : nullptr);
    }
};

// Helpers shared by the tests. Set and Get reach managed fields by name, Write and Read go through
// the streamed format, and Tree with ReadThroughTree goes through a type tree that a test can edit
// in between to imitate data stored by an older layout.
class TransferScriptingObjectTest : public ScriptComponentTest
{
  protected:
    // The component is not attached to a game object. Its script is set before it is returned,
    // since the other helpers use GetInstance straight away.
    static VudiDoverezor& NewComponent(const char* className)
    {
        VudiDoverezor& behaviour =
            *static_cast<VudiDoverezor*>(ProduceNew(VudiDoverezor::GetClassIDStatic()));
        behaviour.SetScript(PPtr<MonoScript>(Script(className)));
        return behaviour;
    }
    // The lookup starts at the object's own class and continues through its base classes, so
    // inherited fields are found too. The name must exist, as the result is used without a check.
    static MonoClassField* Field(MonoObject* object, const char* name)
    {
        return mono_class_get_field_from_name(mono_object_get_class(object), name);
    }
    // Mono copies as many bytes as the field's type has, so T must have the field's size: UInt16
    // for a char, a pointer type for a reference.
    template <class T> static T Get(MonoObject* object, const char* name)
    {
        T value{};
        mono_field_get_value(object, Field(object, name), &value);
        return value;
    }
    template <class T> static void Set(MonoObject* object, const char* name, T value)
    {
        // Mono expects the object pointer itself for a reference field but the address of the
        // value for a value type. The branch is chosen at compile time because a float, for
        // example, could not be cast to void*.
        if constexpr (std::is_pointer<T>::value)
            mono_field_set_value(object, Field(object, name), (void*)value);
        else
            mono_field_set_value(object, Field(object, name), &value);
    }
    template <class T> static T Get(VudiDoverezor& b, const char* name)
    {
        return Get<T>(b.GetInstance(), name);
    }
    template <class T> static void Set(VudiDoverezor& b, const char* name, T value)
    {
        Set<T>(b.GetInstance(), name, value);
    }
    static std::string GetText(VudiDoverezor& b, const char* name)
    {
        return MonoStringToCpp(Get<MonoString*>(b, name));
    }
    // Writes little-endian through the class's cached queue. The component may be changed by this:
    // null nested class fields and null slots of nested object arrays are filled with constructed
    // objects.
    static dynamic_array<UInt8> Write(VudiDoverezor& b)
    {
        ScriptData data{&b};
        return WriteStreamed<false>(data);
    }
    // With kSwap the bytes are taken to be in the other byte order. The result tells whether the
    // read failed and at which offset it ended.
    template <bool kSwap> static StreamedReadResult Read(VudiDoverezor& b, const dynamic_array<UInt8>& bytes)
    {
        ScriptData data{&b};
        return ReadStreamed<kSwap>(data, bytes);
    }
    // Describes the fields without writing any bytes. The root is opened and closed by hand and
    // data.Transfer is called directly, so the script's fields become direct children of the root,
    // where Child(tree.Root(), name) finds them.
    static void Tree(VudiDoverezor& b, TypeTree& tree)
    {
        ScriptData data{&b};
        // Starting from an empty tree lets a caller pass one that was used before.
        tree = TypeTree();
        ProxyTransfer proxy(tree, 0, nullptr, 0);
        proxy.BeginTransfer("Base", "ScriptData", nullptr, kNoTransferMetaFlags);
        proxy.SetScriptingObject(b.GetInstance(), 4096);
        data.Transfer(proxy);
        proxy.EndTransfer();
    }
    // Fields are matched by the names, types and versions in the tree, so renaming a node makes
    // its field absent while the bytes stay where they are.
    static bool ReadThroughTree(VudiDoverezor& b, const TypeTree& tree, const dynamic_array<UInt8>& bytes)
    {
        ScriptData data{&b};
        return ReadSafe(data, tree, bytes.data(), bytes.size());
    }
    // The direct child of node by name (null iterator when none).
    static TypeTreeIterator Child(const TypeTreeIterator& node, const char* name)
    {
        // Looks one level down; deeper nodes are reached by nesting calls, as in Child(Child(root,
        // "position"), "z").
        for (TypeTreeIterator it = node.Children(); !it.IsNull(); it = it.Next())
            if (std::strcmp(it.Name(), name) == 0)
                return it;
        return TypeTreeIterator();
    }
    // Joins the direct children's names with single spaces, in stored order: a vector gives "x y
    // z" and a node without children gives an empty string. One comparison thus checks names,
    // order and number.
    static std::string ChildNames(const TypeTreeIterator& node)
    {
        std::string names;
        for (TypeTreeIterator it = node.Children(); !it.IsNull(); it = it.Next())
            names += (names.empty() ? "" : " ") + std::string(it.Name());
        return names;
    }
};

// Checks the exact bytes of the simplest fields first, then null, empty and short strings through
// a full round trip.
TEST_F(TransferScriptingObjectTest, SmallValuesArePaddedAndStringsCarryTheirLength)
{
    VudiDoverezor& padded = NewComponent("PaddedFields");
    Set<UInt8>(padded, "first", 1);
    Set<UInt8>(padded, "second", 1);
    Set<int>(padded, "number", 0x01020304);
    // Each one-byte value is followed by three zero bytes, so the int starts at offset 8;
    // 0x01020304 is stored lowest byte first as 4, 3, 2, 1.
    const UInt8 expected[] = {1, 0, 0, 0, 1, 0, 0, 0, 4, 3, 2, 1};
    dynamic_array<UInt8> bytes = Write(padded);
    ASSERT_EQ(sizeof(expected), bytes.size());
    EXPECT_EQ(0, std::memcmp(expected, bytes.data(), bytes.size()));

    struct Case
    {
        const char* text; // null: a null string
        std::vector<UInt8> bytes;
    };
    const Case cases[] = {
        {"abc", {3, 0, 0, 0, 'a', 'b', 'c', 0}},
        {"", {0, 0, 0, 0}},
        {nullptr, {0, 0, 0, 0}},
    };
    // Null and empty text give the same four zero bytes, so the difference is lost in the stream.
    for (const Case& c : cases)
    {
        VudiDoverezor& source = NewComponent("TextField");
        Set<MonoString*>(source, "text", c.text ? scripting_string_new(c.text) : nullptr);
        dynamic_array<UInt8> written = Write(source);
        EXPECT_EQ(c.bytes, std::vector<UInt8>(written.begin(), written.end())) << (c.text ? c.text : "null");
        VudiDoverezor& copy = NewComponent("TextField");
        EXPECT_FALSE(Read<false>(copy, written).failed);
        // A null string comes back as an empty string object, which is why the pointer is checked
        // before the text.
        ASSERT_NE(nullptr, Get<MonoString*>(copy, "text"));
        EXPECT_EQ(c.text ? c.text : "", GetText(copy, "text"));
    }

    // Text after an embedded zero byte is consumed but not kept.
    const UInt8 zeroInside[] = {5, 0, 0, 0, 'a', 'b', 0, 'c', 'd', 0, 0, 0};
    dynamic_array<UInt8> stored(kMemTempAlloc);
    stored.assign(zeroInside, zeroInside + sizeof(zeroInside));
    VudiDoverezor& copy = NewComponent("TextField");
    const StreamedReadResult read = Read<false>(copy, stored);
    // The reader must step over the whole stored text and its padding: 4 length bytes, 5 text
    // bytes and 3 pad bytes make 12, although two characters are kept. Stopping at the zero byte
    // would misplace whatever field came next.
    EXPECT_EQ(sizeof(zeroInside), read.end);
    EXPECT_EQ("ab", GetText(copy, "text"));
}

// Each text is written, read normally and with a swapped length, then read again over a field that
// already holds it. Pointer equality of the managed string shows whether the reader allocated a
// new one.
TEST_F(TransferScriptingObjectTest, StringsOfEveryLengthAndTextRoundTripAndAReReadKeepsAnEqualString)
{
    struct Case
    {
        std::string text; // UTF-8
        bool kept;        // a re-read of the same text keeps the managed string (ASCII text)
    };
    const Case cases[] = {
        {"x", true},                         // one word with padding
        {"mixed", true},                     // five to eight: two overlapping groups
        {"seven77", true},                   //
        {"eightchr", true},                  // exactly one long word
        {"h\xC3\xA9llo!", false},            // six characters, one of them not ASCII
        {"ninechars", true},                 // a long word and a short one
        {std::string(128, 'q'), true},       // the longest text read in words
        {std::string(129, 'r'), true},       // one more goes the general way
        {"caf\xC3\xA9 \xE2\x82\xAC", false}, // not ASCII: a new string each time
    };
    for (const Case& c : cases)
    {
        VudiDoverezor& source = NewComponent("TextField");
        Set<MonoString*>(source, "text", scripting_string_new(c.text.c_str()));
        dynamic_array<UInt8> written = Write(source);
        // The length prefix takes 4 bytes and the text is rounded up to a multiple of 4: "mixed"
        // gives 4 + 8 = 12, "ninechars" 4 + 12 = 16 and the 129-byte text 4 + 132 = 136. Lengths
        // count UTF-8 bytes, not characters.
        ASSERT_EQ(4 + ((c.text.size() + 3) & ~(size_t)3), written.size()) << c.text;
        EXPECT_EQ(0, std::memcmp(written.data() + 4, c.text.data(), c.text.size())) << c.text;
        VudiDoverezor& copy = NewComponent("TextField");
        EXPECT_FALSE(Read<false>(copy, written).failed);
        EXPECT_EQ(c.text, GetText(copy, "text"));
        // The swapping reader reverses the length only.
        dynamic_array<UInt8> swapped = written;
        // Text is a sequence of single bytes, so the length is the one value here with a byte
        // order.
        SwapEndianBytes(swapped.data(), 4);
        VudiDoverezor& swappedCopy = NewComponent("TextField");
        EXPECT_FALSE(Read<true>(swappedCopy, swapped).failed);
        EXPECT_EQ(c.text, GetText(swappedCopy, "text"));
        // Reading the same text again keeps the string; other text replaces it.
        MonoString* first = Get<MonoString*>(copy, "text");
        EXPECT_FALSE(Read<false>(copy, written).failed);
        // For ASCII text the held string object must survive the re-read; for other text the test
        // requires a different object with equal content.
        EXPECT_EQ(c.kept, first == Get<MonoString*>(copy, "text")) << c.text;
        // Left to the ASCII cases because the change replaces one byte; doing that to the last
        // byte of a multi-byte character would leave invalid UTF-8.
        if (c.kept)
        {
            // Text that differs only in its last character replaces the held string.
            std::string changed = c.text;
            // Picks 'y' when the text already ends in 'z', so the new text differs while its
            // length stays the same. A comparison that looked at the length or at the first
            // characters alone would wrongly keep the old string.
            changed.back() = changed.back() == 'z' ? 'y' : 'z';
            Set<MonoString*>(source, "text", scripting_string_new(changed.c_str()));
            EXPECT_FALSE(Read<false>(copy, Write(source)).failed);
            EXPECT_EQ(changed, GetText(copy, "text"));
        }
        Set<MonoString*>(source, "text", scripting_string_new("other"));
        EXPECT_FALSE(Read<false>(copy, Write(source)).failed);
        EXPECT_EQ("other", GetText(copy, "text"));
    }

    // A short string whose bytes the data lacks fails the read and leaves the field empty.
    const UInt8 truncated[] = {9, 0, 0, 0, 'a', 'b'};
    dynamic_array<UInt8> stored(kMemTempAlloc);
    // The prefix promises 9 bytes but 2 follow.
    stored.assign(truncated, truncated + sizeof(truncated));
    VudiDoverezor& copy = NewComponent("TextField");
    Set<MonoString*>(copy, "text", scripting_string_new("kept?"));
    EXPECT_TRUE(Read<false>(copy, stored).failed);
    // The earlier "kept?" must be gone, and the field must hold an empty string object rather than
    // null.
    ASSERT_NE(nullptr, Get<MonoString*>(copy, "text"));
    EXPECT_EQ("", GetText(copy, "text"));
}

// ValueKinds: small, letter, precise, tint, matrix, mask, position, ratio, count.
struct ValueKindsLayout
{
    // Start of the field in the stream, not in the managed object.
    size_t offset;
    int width; // 0: Color32's four bytes, never swapped
    // How many values of that width follow one another from the offset: 16 for the matrix, 3 for
    // the position.
    int count;
};
// The two-byte values take four bytes each with padding, so the double starts at 8. The matrix
// covers 20 to 83, the position 88 to 99, and the last int ends the data at 104 + 4 = 108.
const ValueKindsLayout kValueKindsLayout[] = {
    {0, 2, 1},  {4, 2, 1},  {8, 8, 1},   {16, 0, 1},  {20, 4, 16},
    {84, 4, 1}, {88, 4, 3}, {100, 4, 1}, {104, 4, 1},
};

// Writes one component, builds the byte-swapped form of its data by hand from the layout table,
// and requires both readers to restore the same field memory.
TEST_F(TransferScriptingObjectTest, ValueTypesRoundTripAndTheSwappingReaderReversesAllButColours)
{
    VudiDoverezor& source = NewComponent("ValueKinds");
    MonoObject* instance = source.GetInstance();
    Set<SInt16>(instance, "small", 0x1234);
    Set<UInt16>(instance, "letter", 'Z');
    Set<double>(instance, "precise", 3.25);
    const UInt8 tint[4] = {1, 2, 3, 4};
    mono_field_set_value(instance, Field(instance, "tint"), (void*)tint);
    float matrix[16] = {};
    // Managed memory holds the matrix column by column, so index 4 is the first value of the
    // second column. The two marked cells are transposes of each other and carry different
    // numbers, which exposes a wrong order.
    matrix[4] = 5.0f; // row 0, column 1
    matrix[1] = 7.0f; // row 1, column 0
    mono_field_set_value(instance, Field(instance, "matrix"), matrix);
    // The top and bottom bits are both set, so a lost sign bit or a reversed byte order would
    // show.
    Set<UInt32>(instance, "mask", 0x80000001u);
    const float position[3] = {1.5f, -2.0f, 8.0f};
    mono_field_set_value(instance, Field(instance, "position"), (void*)position);
    Set<float>(instance, "ratio", 0.5f);
    Set<int>(instance, "count", -9);

    dynamic_array<UInt8> bytes = Write(source);
    ASSERT_EQ(108u, bytes.size());
    float second = 0, fifth = 0;
    // The matrix starts at 20: its second float is at 20 + 4 and its fifth, the first of row 1, at
    // 20 + 16.
    std::memcpy(&second, &bytes[20 + 4], 4);
    std::memcpy(&fifth, &bytes[20 + 16], 4);
    EXPECT_EQ(5.0f, second); // e01 comes second: rows are stored
    EXPECT_EQ(7.0f, fifth);  // e10 starts the second row
    EXPECT_EQ(0, std::memcmp(&bytes[16], tint, 4));

    // The same data in the other byte order.
    dynamic_array<UInt8> swapped = bytes;
    // Swaps value by value and not across a whole field: the position becomes three swaps of 4
    // bytes at 88, 92 and 96. Padding bytes are left alone, and width 0 skips the colour.
    for (const ValueKindsLayout& field : kValueKindsLayout)
        for (int i = 0; field.width != 0 && i < field.count; ++i)
            SwapEndianBytes(&swapped[field.offset + (size_t)i * field.width], field.width);
    // A check on the test's own swapping: 0x1234 is now stored highest byte first.
    EXPECT_EQ(0x12, swapped[0]);
    EXPECT_EQ(0x34, swapped[1]);

    // Pass 0 reads the data as written, pass 1 the swapped copy; the expected values are the same
    // for both.
    for (int swap = 0; swap < 2; ++swap)
    {
        VudiDoverezor& copy = NewComponent("ValueKinds");
        const StreamedReadResult read = swap ? Read<true>(copy, swapped) : Read<false>(copy, bytes);
        EXPECT_EQ(108u, read.end);
        MonoObject* result = copy.GetInstance();
        EXPECT_EQ(0x1234, Get<SInt16>(result, "small")) << swap;
        EXPECT_EQ('Z', Get<UInt16>(result, "letter"));
        EXPECT_EQ(3.25, Get<double>(result, "precise"));
        UInt8 readTint[4] = {};
        mono_field_get_value(result, Field(result, "tint"), readTint);
        EXPECT_EQ(0, std::memcmp(tint, readTint, 4)) << swap;
        float readMatrix[16] = {};
        mono_field_get_value(result, Field(result, "matrix"), readMatrix);
        // Rows in the stream have to be turned back into columns, so memory equal to the source
        // shows that the read undoes the write's reordering.
        EXPECT_EQ(0, std::memcmp(matrix, readMatrix, sizeof(matrix)));
        EXPECT_EQ(0x80000001u, Get<UInt32>(result, "mask"));
        float readPosition[3] = {};
        mono_field_get_value(result, Field(result, "position"), readPosition);
        EXPECT_EQ(0, std::memcmp(position, readPosition, sizeof(position)));
        EXPECT_EQ(0.5f, Get<float>(result, "ratio"));
        EXPECT_EQ(-9, Get<int>(result, "count"));
    }
}

// Compares node attributes with fixed expectations, because readers that go through a stored tree
// depend on these names, types, sizes and versions.
TEST_F(TransferScriptingObjectTest, TypeTreeNodesCarryTheNativeTypesAndFlags)
{
    struct Case
    {
        const char* className;
        const char* field;
        const char* type;
        // Bytes in the stream without padding, or -1 when the size depends on the content.
        int byteSize;
        // Exact value, so an extra flag fails as well as an absent one. The alignment flag 0x4000
        // is on the one- and two-byte fields here, and 0x8000 on the two nodes whose size is -1.
        unsigned metaFlags;
        int version;
        // Direct children as ChildNames joins them; empty for plain numbers.
        const char* children;
    };
    // Sizes follow from the parts: the position has 3 floats, 12 bytes; the matrix 16 floats, 64
    // bytes; and "outer" a pair of 8 bytes plus an int, 12 bytes.
    const Case cases[] = {
        {"PaddedFields", "first", "UInt8", 1, 0x900 | 0x4000, 1, ""},
        {"ValueKinds", "letter", "UInt16", 2, 0x2000800 | 0x4000, 1, ""},
        {"ValueKinds", "small", "SInt16", 2, 0x800 | 0x4000, 1, ""},
        {"ValueKinds", "precise", "double", 8, 0x800, 1, ""},
        {"ValueKinds", "position", "Vector3f", 12, 0x200800, 1, "x y z"},
        {"ValueKinds", "tint", "ColorRGBA", 4, 0x800, 2, "rgba"},
        {"ValueKinds", "mask", "BitField", 4, 0x800, 2, "m_Bits"},
        {"ValueKinds", "matrix", "Matrix4x4f", 64, 0x800, 1,
         "e00 e01 e02 e03 e10 e11 e12 e13 e20 e21 e22 e23 e30 e31 e32 e33"},
        {"TextField", "text", "string", -1, 0x800 | 0x8000, 1, "Array"},
        {"SelectedFields", "other", "PPtr<$SelectedFields>", 12, 0x800, 1, "m_FileID m_PathID"},
        {"NestedHolder", "inner", "Inner", -1, 0x800 | 0x8000, 1, "value name target"},
        {"NestedHolder", "outer", "Outer", 12, 0x800, 1, "pair c"},
    };
    for (const Case& c : cases)
    {
        VudiDoverezor& behaviour = NewComponent(c.className);
        TypeTree tree;
        Tree(behaviour, tree);
        const TypeTreeIterator node = Child(tree.Root(), c.field);
        // Ends the test here when the field is absent, since the following lines dereference the
        // node.
        ASSERT_FALSE(node.IsNull()) << c.className << "." << c.field;
        EXPECT_STREQ(c.type, node.Type()) << c.field;
        EXPECT_EQ(c.byteSize, node->m_ByteSize) << c.field;
        EXPECT_EQ(c.metaFlags, node->m_MetaFlag) << c.field;
        EXPECT_EQ(c.version, node->m_Version) << c.field;
        EXPECT_EQ(c.children, ChildNames(node)) << c.field;
    }

    // A class name too long for the reference's type string is cut to what the buffer holds.
    const std::string longName = "LongNamed" + std::string(121, 'X');
    VudiDoverezor& longNamed = NewComponent(longName.c_str());
    TypeTree longTree;
    Tree(longNamed, longTree);
    // The class name has 9 + 121 = 130 characters, of which 120 remain. With "PPtr<$" and ">" that
    // makes 127 characters, or 128 with the terminating zero. The closing bracket must survive the
    // cut.
    EXPECT_EQ("PPtr<$" + longName.substr(0, 120) + ">", Child(longTree.Root(), "self").Type());

    VudiDoverezor& holder = NewComponent("NestedHolder");
    TypeTree tree;
    Tree(holder, tree);
    // A reference inside a nested class is looked up two levels down, to show that nested fields
    // get the same description as top-level ones.
    const TypeTreeIterator reference = Child(Child(tree.Root(), "inner"), "target");
    EXPECT_STREQ("PPtr<$GameObject>", reference.Type());
    // Children carry their own flags and their parents'.
    EXPECT_EQ(0x801u, Child(reference, "m_FileID")->m_MetaFlag);
    const TypeTreeIterator text = Child(Child(tree.Root(), "inner"), "name");
    // A string's alignment flag 0x4000 is on its "Array" node and not on the string node, whose
    // expected flags in the table above lack it.
    EXPECT_EQ(0x4801u, Child(text, "Array")->m_MetaFlag);
}

// The names in the type tree show which fields were selected and in what order; a base class's
// fields come before those of the derived class.
TEST_F(TransferScriptingObjectTest, FieldSelectionFollowsAccessAttributesAndKinds)
{
    struct Case
    {
        const char* className;
        const char* fields; // serialized, in order
    };
    const Case cases[] = {
        // private, readonly, not-serialized, static, const, delegate, array and System.Object fields are left
        // out
        {"SelectedFields", "shown marked other byteKind intKind numbers"},
        {"PrivateFields", "secret"},
        {"StoredFields", "count speed label target"},
        {"StoredDerived", "baseValue ownValue"},
        // a class without the serializable attribute produces nothing
        {"NestedHolder", "inner outer"},
    };
    // Has to exist before the trees are built, because the message about the enum is logged while
    // the fields are being examined.
    ConsoleRecording console;
    for (const Case& c : cases)
    {
        VudiDoverezor& behaviour = NewComponent(c.className);
        TypeTree tree;
        Tree(behaviour, tree);
        std::string names = ChildNames(tree.Root());
        // The short-based enum goes on as a struct after its message; that form is not checked here.
        const size_t shortKind = names.find(" shortKind");
        // Everything from this name to the end of the list is cut off, so the comparison covers
        // the fields that come before it. The leading space in the search keeps the separator out
        // of what remains.
        if (shortKind != std::string::npos)
            names.erase(shortKind);
        EXPECT_EQ(c.fields, names) << c.className;
    }
    bool reported = false;
    // Other messages may be logged too, so one matching text among them is enough.
    for (const std::string& text : console.Texts())
        reported |=
            text.find("Unsupported enum type 'OrvexTests.ShortKind' used for field 'shortKind' in class "
                      "'SelectedFields'") != std::string::npos;
    EXPECT_TRUE(reported);
}

// Takes a correct tree and its bytes, changes one node per case to imitate older data, and reads
// into a component whose fields hold marker values. Fields that cannot be read must keep their
// markers, and the fields around them must still be read correctly.
TEST_F(TransferScriptingObjectTest, OlderTreesKeepOrConvertWhatTheyCannotReadAsStored)
{
    // What is changed in the stored tree or bytes; the component's class stays the same in all
    // cases.
    enum Change
    {
        kNone,
        kRenameCount,      // "count" absent: keeps the constructor's value
        kCountAsFloat,     // an int stored as "float": no converter, unchanged
        kRatioAsInt,       // a float stored as "int" 7: converted
        kPositionWithoutZ, // "z" absent: kept
        kMaskVersion1,     // "BitField" version 1 with 0x20: upper half set
        kMaskVersion1Low,  // version 1 with 0x10: as stored
    };
    struct Case
    {
        Change change;
        int count;
        float ratio;
        float z;
        UInt32 mask;
    };
    // Registers the type converters; the case with an int stored for "ratio" needs one.
    InitializeStdConverters();
    // Expected field values after the read. In each row at most one differs from the stored 11,
    // 0.25, 3 and 0x20, apart from the mask of the last case, which is also stored as 0x10.
    const Case cases[] = {
        {kNone, 11, 0.25f, 3.0f, 0x20},
        {kRenameCount, -1, 0.25f, 3.0f, 0x20},
        {kCountAsFloat, -1, 0.25f, 3.0f, 0x20},
        {kRatioAsInt, 11, 7.0f, 3.0f, 0x20},
        {kPositionWithoutZ, 11, 0.25f, -4.0f, 0x20},
        {kMaskVersion1, 11, 0.25f, 3.0f, 0xFFFF0020u},
        {kMaskVersion1Low, 11, 0.25f, 3.0f, 0x10},
    };
    for (const Case& c : cases)
    {
        VudiDoverezor& source = NewComponent("ValueKinds");
        MonoObject* instance = source.GetInstance();
        Set<int>(instance, "count", 11);
        Set<float>(instance, "ratio", 0.25f);
        const float position[3] = {1.0f, 2.0f, 3.0f};
        mono_field_set_value(instance, Field(instance, "position"), (void*)position);
        Set<UInt32>(instance, "mask", c.change == kMaskVersion1Low ? 0x10u : 0x20u);
        TypeTree tree;
        Tree(source, tree);
        // Tree and bytes come from the same source and therefore agree until the switch changes
        // one of them.
        dynamic_array<UInt8> bytes = Write(source);
        const TypeTreeIterator root = tree.Root();
        switch (c.change)
        {
        case kRenameCount:
            // Renaming keeps the node and its size, so the reader can still step past the four
            // bytes and find the later fields.
            tree.AssignNameString(Child(root, "count"), "former");
            break;
        case kCountAsFloat:
            // Name and size still match; the type string alone makes the value unreadable as an
            // int.
            tree.AssignTypeString(Child(root, "count"), "float");
            break;
        case kRatioAsInt:
        {
            tree.AssignTypeString(Child(root, "ratio"), "int");
            const SInt32 seven = 7;
            // "ratio" is at offset 100 of the stream. The bytes are replaced along with the type,
            // so the stored value really is the integer 7, which must arrive as 7.0.
            std::memcpy(&bytes[100], &seven, 4);
            break;
        }
        case kPositionWithoutZ:
            // Here the absent value lies inside a struct: x and y are still taken from the data,
            // and z alone keeps its previous value.
            tree.AssignNameString(Child(Child(root, "position"), "z"), "q");
            break;
        case kMaskVersion1:
        case kMaskVersion1Low:
            // The version selects how the mask is understood: 0x20 becomes 0xFFFF0020 while 0x10
            // stays 0x10. The stored bytes are not touched.
            tree.GetNode(Child(root, "mask").GetNodeIndex()).m_Version = 1;
            break;
        case kNone:
            break;
        }

        VudiDoverezor& current = NewComponent("ValueKinds");
        MonoObject* result = current.GetInstance();
        // Markers unlike the stored values: a count of -1 and a z of -4 in the result mean that
        // the field was left alone. The x marker of 0 must change to 1 in all cases.
        Set<int>(result, "count", -1);
        const float before[3] = {0.0f, 0.0f, -4.0f};
        mono_field_set_value(result, Field(result, "position"), (void*)before);
        // Differences in layout are not errors, so the read reports success even where a field was
        // skipped.
        ASSERT_TRUE(ReadThroughTree(current, tree, bytes)) << c.change;
        EXPECT_EQ(c.count, Get<int>(result, "count")) << c.change;
        EXPECT_EQ(c.ratio, Get<float>(result, "ratio")) << c.change;
        float readPosition[3] = {};
        mono_field_get_value(result, Field(result, "position"), readPosition);
        EXPECT_EQ(1.0f, readPosition[0]) << c.change;
        EXPECT_EQ(c.z, readPosition[2]) << c.change;
        EXPECT_EQ(c.mask, Get<UInt32>(result, "mask")) << c.change;
    }
}

// Two threads ask for the queue of an empty cache at the same time, and then the lookup key is
// tried with other signatures.
TEST_F(TransferScriptingObjectTest, TheCacheIsBuiltOncePublishedOnceAndKeyedByBothBytes)
{
    VudiDoverezor& behaviour = NewComponent("ValueKinds");
    // Used as the source of the class pointer only; the lookups below work on the local cache.
    const MonoScriptCache* cache = behaviour.GetScriptCache();
    ASSERT_NE(nullptr, cache);
    // Other tests of the process may have published it already; a fresh cache is made here.
    MonoScriptCache fresh;
    fresh.refCount = 1;
    fresh.scriptClass = cache->scriptClass;
    // Null means that nothing has been built, so the first lookup has to build the queues.
    fresh.serializationCache = nullptr;

    const TransferRequestSignature read = {kTransferRequestStreamedRead, 0};
    const SerializationCommandArray* results[2] = {};
    MonoDomain* domain = scripting_domain_get();
    // Runs against the lookup on the main thread below. Either thread may come first, and the
    // checks hold in both orders.
    std::thread other(
        [&]
        {
            // A native thread must be attached to the domain before it works with managed classes,
            // and detached before it ends.
            MonoThread* attached = scripting_thread_attach(domain);
            // A flag of its own, so that the two threads do not write to the same variable.
            bool flag = false;
            results[1] = FindCommandsInCache(&fresh, read, flag);
            scripting_thread_detach(attached);
        });
    bool flag = false;
    results[0] = FindCommandsInCache(&fresh, read, flag);
    // Both results are read after the join, which makes the other thread's write to results[1]
    // visible here.
    other.join();
    ASSERT_NE(nullptr, results[0]);
    // The same address from both threads means that one set of queues was published and both
    // callers use it.
    EXPECT_EQ(results[0], results[1]);
    // One command for each of the nine fields of ValueKinds.
    EXPECT_EQ(9u, results[0]->size());
    // No spare capacity remains in a queue that is kept.
    EXPECT_EQ(results[0]->size(), results[0]->capacity());
    // Five entries exist although a single signature has been asked for so far.
    EXPECT_EQ(5, fresh.serializationCache.load()->m_EntryCount);

    // These signatures get no stored queue. The result is null, as for a null cache, with which a
    // transfer can still run.
    const TransferRequestSignature uncached[] = {{kTransferRequestStreamedReadSwapped, 0},
                                                 {kTransferRequestRemapPPtr, 0}};
    for (const TransferRequestSignature& signature : uncached)
        EXPECT_EQ(nullptr, FindCommandsInCache(&fresh, signature, flag)) << (int)signature.m_Kind;
    // Differs from the second uncached signature in its second value alone, so a lookup by kind
    // alone would confuse the two.
    const TransferRequestSignature remap = {kTransferRequestRemapPPtr, 1};
    EXPECT_NE(nullptr, FindCommandsInCache(&fresh, remap, flag));
    EXPECT_EQ(nullptr, FindCommandsInCache(nullptr, read, flag));

    // The local cache does not free its data by itself. Exchanging first leaves null behind, so
    // the pointer cannot be used after the data is deleted.
    DeleteCachedSerializationData(fresh.serializationCache.exchange(nullptr));
    // Deleting nothing must be allowed.
    DeleteCachedSerializationData(nullptr);
}

// CycleHolder's nested classes contain each other without end, so both the building of the queue
// and the resulting tree must stop at a fixed depth.
TEST_F(TransferScriptingObjectTest, DepthLimitIsReportedOncePerChainAndEndsTheCycle)
{
    ConsoleRecording console;
    VudiDoverezor& behaviour = NewComponent("CycleHolder");
    MonoScriptCache fresh;
    fresh.refCount = 1;
    fresh.scriptClass = behaviour.GetClass();
    // An empty cache forces the queue to be built while the console is recorded; a queue published
    // earlier would be returned without a message.
    fresh.serializationCache = nullptr;
    bool flag = false;
    const TransferRequestSignature proxy = {kTransferRequestProxy, 0};
    const SerializationCommandArray* commands = FindCommandsInCache(&fresh, proxy, flag);
    ASSERT_NE(nullptr, commands);
    // Starts as false above and must have been set while the queue was built.
    EXPECT_TRUE(flag);
    int reports = 0;
    // Counts matching entries instead of stopping at the first, because a second report for the
    // same chain would be an error.
    for (const ConsoleRecording::Entry& entry : ConsoleRecording::s_Entries)
        if (entry.text.find(
                "Serialization depth limit exceeded at 'OrvexTests::Pong'. There may be an object "
                "composition cycle in one or more of your serialized classes.") != std::string::npos)
            ++reports;
    EXPECT_EQ(1, reports);
    // ping (depth 1), pong (2), … ping at depth 8 keeps only its number.
    TypeTree tree;
    // The uncached form is used, so this transfer makes its own commands and does not depend on
    // the local cache.
    ScriptData data{&behaviour, false};
    ProxyTransfer transfer(tree, 0, nullptr, 0);
    transfer.BeginTransfer("Base", "ScriptData", nullptr, kNoTransferMetaFlags);
    data.Transfer(transfer);
    transfer.EndTransfer();
    int depth = 0;
    TypeTreeIterator node = Child(tree.Root(), "ping");
    while (!node.IsNull())
    {
        ++depth;
        // After an odd level the next node is "pong", after an even one "ping", so the eighth
        // counted node is a "pong". The loop ends at the level that lacks the expected child.
        node = Child(node, depth % 2 ? "pong" : "ping");
    }
    EXPECT_EQ(8, depth);
    DeleteCachedSerializationData(fresh.serializationCache.exchange(nullptr));
}

// Covers nested classes, which are separate managed objects that may be null, and nested structs,
// which lie inside their owner's memory.
TEST_F(TransferScriptingObjectTest, NestedObjectsAreCreatedWhenNullAndTransferredInPlace)
{
    VudiDoverezor& source = NewComponent("NestedHolder");
    Orvex::GameObject& target = NewGameObject();
    MonoObject* instance = source.GetInstance();
    ASSERT_EQ(nullptr, Get<MonoObject*>(instance, "inner"));
    // Writing a null class field first gives it a constructed object.
    dynamic_array<UInt8> initial = Write(source);
    MonoObject* inner = Get<MonoObject*>(instance, "inner");
    ASSERT_NE(nullptr, inner);
    // The value 5 comes from the class's constructor, which shows that the new object was
    // constructed and not merely allocated.
    EXPECT_EQ(5, Get<int>(inner, "value"));
    // The class of "plain" is not serializable, so the field is not visited and stays null.
    EXPECT_EQ(nullptr, Get<MonoObject*>(instance, "plain"));

    Set<int>(inner, "value", 42);
    Set<MonoObject*>(inner, "target", Scripting::ScriptingWrapperFor(&target));
    // Mirrors the memory of the managed struct, with its inner pair flattened to a and b, because
    // Mono copies the field as raw bytes.
    struct Outer
    {
        SInt32 a;
        float b;
        SInt32 c;
    } outer = {6, 1.5f, 9};
    mono_field_set_value(instance, Field(instance, "outer"), &outer);
    dynamic_array<UInt8> bytes = Write(source);
    // value, name (4 + 5 + 3), target (12), then the struct's fields inline.
    EXPECT_EQ(4u + 12u + 12u + 12u, bytes.size());

    VudiDoverezor& copy = NewComponent("NestedHolder");
    Read<false>(copy, bytes);
    MonoObject* readInner = Get<MonoObject*>(copy, "inner");
    ASSERT_NE(nullptr, readInner);
    EXPECT_EQ(42, Get<int>(readInner, "value"));
    EXPECT_EQ("inner", MonoStringToCpp(Get<MonoString*>(readInner, "name")));
    // The stored instance ID leads back to the same managed wrapper object, not just to one for
    // the same game object.
    EXPECT_EQ(Scripting::ScriptingWrapperFor(&target), Get<MonoObject*>(readInner, "target"));
    Outer readOuter = {};
    mono_field_get_value(copy.GetInstance(), Field(copy.GetInstance(), "outer"), &readOuter);
    EXPECT_EQ(0, std::memcmp(&outer, &readOuter, sizeof(outer)));

    // Older data without the nested field leaves the object and its values as they are.
    TypeTree tree;
    Tree(source, tree);
    tree.AssignNameString(Child(tree.Root(), "inner"), "former");
    // A marker that differs from the stored 42, so the check below can tell a kept value from one
    // read again.
    Set<int>(readInner, "value", 77);
    ASSERT_TRUE(ReadThroughTree(copy, tree, bytes));
    // The same object must still be in the field; replacing it would break other managed
    // references to it.
    EXPECT_EQ(readInner, Get<MonoObject*>(copy, "inner"));
    EXPECT_EQ(77, Get<int>(readInner, "value"));
    mono_field_get_value(copy.GetInstance(), Field(copy.GetInstance(), "outer"), &readOuter);
    EXPECT_EQ(9, readOuter.c);
}

// Looks at the tree alone: the node of the collection is named after the element's class, while
// the element template below it has a general type name.
TEST_F(TransferScriptingObjectTest, CollectionsOfNestedObjectsDescribeThemselvesAsGenericMonoElements)
{
    VudiDoverezor& holder = NewComponent("CollectionHolder");
    TypeTree tree;
    Tree(holder, tree);
    // Collections of collections produce nothing.
    EXPECT_EQ("list items pairs", ChildNames(tree.Root()));
    struct Case
    {
        const char* field;
        const char* type;
        const char* elementFields;
    };
    const Case cases[] = {
        {"list", "Inner", "value name target"},
        {"items", "Inner", "value name target"},
        {"pairs", "Pair", "a b"},
    };
    for (const Case& c : cases)
    {
        const TypeTreeIterator field = Child(tree.Root(), c.field);
        EXPECT_STREQ(c.type, field.Type()) << c.field;
        const TypeTreeIterator array = Child(field, "Array");
        ASSERT_FALSE(array.IsNull()) << c.field;
        EXPECT_EQ(1, array->m_IsArray);
        // The array node holds the count and one template that stands for all elements, however
        // many there are.
        EXPECT_EQ("size data", ChildNames(array));
        const TypeTreeIterator data = Child(array, "data");
        EXPECT_STREQ("Generic Mono", data.Type());
        EXPECT_EQ(c.elementFields, ChildNames(data)) << c.field;
    }
    // Describing does not fill the fields.
    EXPECT_EQ(nullptr, Get<MonoObject*>(holder, "list"));
}

// Follows a collection through null, first read, re-read with an equal count and a read through an
// edited tree, comparing addresses to see which objects are kept.
TEST_F(TransferScriptingObjectTest, CollectionsOfNestedObjectsAreReusedWhenTheCountFits)
{
    VudiDoverezor& source = NewComponent("CollectionHolder");
    // A null array is written as count 0 and stays null.
    dynamic_array<UInt8> empty = Write(source);
    // Three collections with a four-byte count of 0 each.
    EXPECT_EQ(12u, empty.size());
    EXPECT_EQ(nullptr, Get<MonoObject*>(source, "items"));

    MonoClass* innerClass = TestClass("Inner");
    MonoArray* items = mono_array_new(mono_domain_get(), innerClass, 2);
    MonoObject* first = mono_object_new(mono_domain_get(), innerClass);
    // mono_object_new only allocates; the constructor has to be run separately.
    mono_runtime_object_init(first);
    Set<int>(first, "value", 8);
    // A reference goes into an array through this call so that the garbage collector is told about
    // it. Slot 1 stays null on purpose.
    mono_array_setref(items, 0, first);
    Set<MonoArray*>(source, "items", items);
    // A null slot is filled with a constructed object when written.
    dynamic_array<UInt8> bytes = Write(source);
    MonoObject* second = mono_array_get(items, MonoObject*, 1);
    ASSERT_NE(nullptr, second);
    // The filled slot shows the constructor's 5, in contrast to the 8 set in slot 0.
    EXPECT_EQ(5, Get<int>(second, "value"));

    VudiDoverezor& copy = NewComponent("CollectionHolder");
    Read<false>(copy, bytes);
    MonoArray* readItems = Get<MonoArray*>(copy, "items");
    ASSERT_NE(nullptr, readItems);
    ASSERT_EQ(2u, mono_array_length(readItems));
    MonoObject* readFirst = mono_array_get(readItems, MonoObject*, 0);
    EXPECT_EQ(8, Get<int>(readFirst, "value"));
    // Null lists read with count 0 still get a list object.
    MonoObject* list = Get<MonoObject*>(copy, "list");
    // A null list and an empty list are the same in the stream, and reading turns both into an
    // empty list.
    ASSERT_NE(nullptr, list);

    // The same count keeps the array and its elements; the fields are overwritten.
    Set<int>(readFirst, "value", 1);
    Read<false>(copy, bytes);
    EXPECT_EQ(readItems, Get<MonoArray*>(copy, "items"));
    // The elements keep their identity as well as the array: the 1 set just above is overwritten
    // with the stored 8 inside the same object.
    EXPECT_EQ(readFirst, mono_array_get(readItems, MonoObject*, 0));
    EXPECT_EQ(8, Get<int>(readFirst, "value"));

    // Through an older tree: an absent collection stays, a stored one of another length replaces it.
    TypeTree tree;
    Tree(source, tree);
    MonoArray* longer = mono_array_new(mono_domain_get(), innerClass, 3);
    // Three slots against two stored elements, so the lengths differ and the array cannot be kept.
    Set<MonoArray*>(copy, "items", longer);
    tree.AssignNameString(Child(tree.Root(), "pairs"), "former");
    MonoArray* pairs = Get<MonoArray*>(copy, "pairs");
    ASSERT_NE(nullptr, pairs); // read before with count 0
    ASSERT_TRUE(ReadThroughTree(copy, tree, bytes));
    MonoArray* replaced = Get<MonoArray*>(copy, "items");
    ASSERT_NE(longer, replaced);
    ASSERT_EQ(2u, mono_array_length(replaced));
    // The value must come from a new element, since the slots of the longer array were null.
    EXPECT_EQ(8, Get<int>(mono_array_get(replaced, MonoObject*, 0), "value"));
    EXPECT_EQ(pairs, Get<MonoArray*>(copy, "pairs"));
}

// The class's first field is the list, so its count is the first thing read from the stream.
TEST_F(TransferScriptingObjectTest, ElementCountsTheDataCannotHoldFailTheRead)
{
    VudiDoverezor& holder = NewComponent("CollectionHolder");
    struct Case
    {
        SInt32 count;
    };
    // After the count 8 bytes remain, so 9 elements cannot fit even at one byte each; -1 and
    // 0x7FFFFFFF are the extremes of a broken count.
    const Case cases[] = {{-1}, {0x7FFFFFFF}, {9}};
    for (const Case& c : cases)
    {
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        bytes.resize_initialized(12, 0);
        std::memcpy(&bytes[0], &c.count, 4);
        ConsoleRecording console;
        const StreamedReadResult read = Read<false>(holder, bytes);
        EXPECT_TRUE(read.failed) << c.count;
        // The read ends at the failure, so the field after the list is not given an empty array
        // although its count in the data is zero.
        EXPECT_EQ(nullptr, Get<MonoObject*>(holder, "items"));
    }
}

// The main road: a script component written with its fields, loaded onto another game object
// and started, shows the values it was written with.
TEST_F(TransferScriptingObjectTest, ALoadedScriptStartsWithItsSerializedFields)
{
    // The object that the script's "other" field refers to; its ID is expected in the output
    // below.
    Orvex::GameObject& other = NewGameObject();
    VudiDoverezor& source = NewComponent("Showcase");
    Set<int>(source, "score", 12);
    Set<MonoString*>(source, "title", scripting_string_new("hello"));
    const float spot[3] = {1.0f, 2.5f, -3.0f};
    mono_field_set_value(source.GetInstance(), Field(source.GetInstance(), "spot"), (void*)spot);
    Set<MonoObject*>(source, "other", Scripting::ScriptingWrapperFor(&other));
    const struct
    {
        SInt32 a;
        float b;
    } pair = {4, 0.5f};
    mono_field_set_value(source.GetInstance(), Field(source.GetInstance(), "pair"), (void*)&pair);
    // Writes the whole component, not ScriptData, so the component's own members, with the game
    // object reference first, precede the script fields.
    dynamic_array<UInt8> bytes = WriteStreamed<false>(source);

    Orvex::GameObject& holder = NewGameObject();
    // Created without a script, which it must get from the loaded data.
    VudiDoverezor& loaded = *static_cast<VudiDoverezor*>(ProduceNew(VudiDoverezor::GetClassIDStatic()));
    Orvex::GameObject::AddComponentInternal(holder, loaded);
    // The stored component belongs to the holder (its game object reference comes first).
    const SInt32 holderID = holder.GetInstanceID();
    // A reference begins with its four-byte ID, so replacing these bytes redirects the component
    // from its old owner to the new one.
    std::memcpy(&bytes[0], &holderID, 4);
    // Empties the log, so that the final Take returns what happens from here on.
    Take();
    EXPECT_FALSE(ReadStreamed<false>(loaded, bytes).failed);
    // The fields are read before the component is awakened, and the frame then runs its start
    // code, so the script already sees the loaded values.
    loaded.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    RunFrame();
    // One part for each field in the order score, title, spot, ID of "other" and pair, which shows
    // that managed code sees the values and not just the test's raw field access.
    EXPECT_EQ("Showcase 12 hello 1,2.5,-3 " + std::to_string(other.GetInstanceID()) + " 4,0.5", Take());
}

struct RecordingFunctor : InstanceIDRemapFunctor
{
    // IDs in the order of the calls, with null references recorded as 0.
    std::vector<int> seen;
    // Returned for all IDs, including the 0 of a null reference.
    int replacement = 0;
    int GenerateInstanceID(int id, TransferMetaFlags) override
    {
        seen.push_back(id);
        return replacement;
    }
};

// The IDs the remapper is asked about while holder's references are remapped to replacement.
std::vector<int> RemapScript(VudiDoverezor& holder, int replacement, bool writeBack)
{
    RecordingFunctor functor;
    functor.replacement = replacement;
    // Without writeBack the functor is still asked, but its answers are not stored in the fields.
    RemapPPtrTransfer remap(0, writeBack);
    remap.SetGenerateIDFunctor(&functor);
    ScriptData data{&holder};
    data.Transfer(remap);
    return functor.seen;
}

TEST_F(TransferScriptingObjectTest, RemappingVisitsOnlyReferencesAndWritesBackWhenAsked)
{
    Orvex::GameObject& target = NewGameObject();
    Orvex::GameObject& other = NewGameObject();
    VudiDoverezor& holder = NewComponent("NestedHolder");
    // The nested object starts as null; writing constructs it, so there is a reference field to
    // fill in.
    Write(holder); // creates the nested object
    MonoObject* inner = Get<MonoObject*>(holder, "inner");
    Set<MonoObject*>(inner, "target", Scripting::ScriptingWrapperFor(&target));

    for (int writeBack = 0; writeBack < 2; ++writeBack)
    {
        const std::vector<int> seen = RemapScript(holder, other.GetInstanceID(), writeBack != 0);
        ASSERT_EQ(1u, seen.size());
        // The first pass sees the target. At the end of the loop body the field is set to the
        // other object, so the second pass sees that one.
        EXPECT_EQ(writeBack ? other.GetInstanceID() : target.GetInstanceID(), seen[0]);
        EXPECT_EQ(Scripting::ScriptingWrapperFor(writeBack ? &other : &target),
                  Get<MonoObject*>(inner, "target"));
        Set<MonoObject*>(inner, "target", Scripting::ScriptingWrapperFor(&other));
    }

    // Without references the remap queue is empty.
    VudiDoverezor& numbers = NewComponent("NumbersOnly");
    bool flag = false;
    const TransferRequestSignature remap = {kTransferRequestRemapPPtr, 1};
    const SerializationCommandArray* commands = FindCommandsInCache(numbers.GetScriptCache(), remap, flag);
    // An empty queue differs from a null result: the lookup succeeded and found nothing to remap.
    ASSERT_NE(nullptr, commands);
    EXPECT_EQ(0u, commands->size());
}

TEST_F(TransferScriptingObjectTest, ReferencesToObjectsOfAnotherClassReadAsNull)
{
    Orvex::GameObject& gameObject = NewGameObject();
    VudiDoverezor& holder = NewComponent("TransformHolder");
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    // A reference is 12 bytes: the instance ID goes into the first four and the rest stays zero.
    bytes.resize_initialized(12, 0);
    const SInt32 id = gameObject.GetInstanceID();
    std::memcpy(&bytes[0], &id, 4);
    // The field starts with a valid reference, so the null after the read shows that the
    // unsuitable object replaced it with null and did not just leave the field alone.
    Set<MonoObject*>(holder, "transformRef",
                     Scripting::ScriptingWrapperFor(&*gameObject.QueryComponent<Transform>()));
    Read<false>(holder, bytes);
    EXPECT_EQ(nullptr, Get<MonoObject*>(holder, "transformRef"));

    const SInt32 transformID = gameObject.QueryComponent<Transform>()->GetInstanceID();
    std::memcpy(&bytes[0], &transformID, 4);
    Read<false>(holder, bytes);
    // With the ID of the Transform itself the same field accepts the reference, so the earlier
    // null was due to the class of the object.
    EXPECT_EQ(Scripting::ScriptingWrapperFor(&*gameObject.QueryComponent<Transform>()),
              Get<MonoObject*>(holder, "transformRef"));
}

// Reads the same bytes three times: over the right wrapper, over a wrong one, and after the object
// has been destroyed.
TEST_F(TransferScriptingObjectTest, AReReadKeepsTheHeldWrapperOnlyWhileItIsTheStoredObjectsLiveOne)
{
    Orvex::GameObject& target = NewGameObject();
    Orvex::GameObject& other = NewGameObject();
    VudiDoverezor& showcase = NewComponent("Showcase");
    MonoObject* targetWrapper = Scripting::ScriptingWrapperFor(&target);
    Set<MonoObject*>(showcase, "other", targetWrapper);
    const dynamic_array<UInt8> bytes = Write(showcase);

    Read<false>(showcase, bytes);
    EXPECT_EQ(targetWrapper, Get<MonoObject*>(showcase, "other"));
    Set<MonoObject*>(showcase, "other", Scripting::ScriptingWrapperFor(&other));
    Read<false>(showcase, bytes);
    // The held wrapper belongs to another object and must be replaced, so finding a wrapper in the
    // field is not reason enough to keep it.
    EXPECT_EQ(targetWrapper, Get<MonoObject*>(showcase, "other"));

    // The field still holds the wrapper, but its object is gone: the stored ID names nothing.
    DestroyObjectHighLevel(&target);
    Read<false>(showcase, bytes);
    // Comparing the held wrapper with the stored ID would not be enough here: the object must also
    // still exist.
    EXPECT_EQ(nullptr, Get<MonoObject*>(showcase, "other"));
}

// The script logs its callbacks, and Take returns and clears the log, so each string covers one
// transfer and also shows the order of outer and nested objects.
TEST_F(TransferScriptingObjectTest, CallbacksRunWhereTheTransferFunctionCallsForThem)
{
    VudiDoverezor& receiver = NewComponent("CallbackReceiver");
    // Drops whatever creating the component has logged.
    Take();
    dynamic_array<UInt8> bytes = Write(receiver);
    // OnBeforeSerialize runs before the fields are written: the value it sets is stored.
    EXPECT_EQ("before:0 nested-before:0", Take());
    SInt32 stored = 0;
    std::memcpy(&stored, &bytes[0], 4);
    // The field was 0 when the callback ran, as its log shows, and the callback sets 100.
    EXPECT_EQ(100, stored);

    VudiDoverezor& copy = NewComponent("CallbackReceiver");
    Read<false>(copy, bytes);
    // Before writing, the outer object is called first; after reading, the nested one is, so the
    // outer callback runs when its nested objects are complete.
    EXPECT_EQ("nested-after:0 after:100", Take());
    TypeTree tree;
    Tree(copy, tree);
    // Describing the type does not read or write values, so no callback runs.
    EXPECT_EQ("", Take());
    ReadThroughTree(copy, tree, bytes);
    EXPECT_EQ("nested-after:0 after:100", Take());

    for (int writeBack = 0; writeBack < 2; ++writeBack)
    {
        RemapPPtrTransfer remap(0, writeBack != 0);
        ScriptData data{&copy};
        data.Transfer(remap);
        // A remap that does not write back changes nothing, so the callbacks that follow a read
        // are left out.
        EXPECT_EQ(writeBack ? "before:100 nested-before:0 nested-after:0 after:100"
                            : "before:100 nested-before:0",
                  Take());
    }

    // A callback that throws is logged and the fields are still written.
    ConsoleRecording console;
    VudiDoverezor& thrower = NewComponent("ThrowingReceiver");
    // The exception must not leave the native writer: the four bytes of the one int are there,
    // with 3 in the lowest byte.
    dynamic_array<UInt8> thrown = Write(thrower);
    ASSERT_EQ(4u, thrown.size());
    EXPECT_EQ(3, thrown[0]);
    bool logged = false;
    for (const std::string& text : console.Texts())
        logged |= text.find("InvalidOperationException") != std::string::npos;
    EXPECT_TRUE(logged);
}

// ---- Collections of values, strings and references

// Little-endian stream bytes built by hand.
struct StreamBuilder
{
    // Grows with each call; the calls return the builder itself so that a stream can be written as
    // one chain.
    dynamic_array<UInt8> bytes{kMemTempAlloc};
    // Writes a count or value in either byte order, so the same builder can feed the normal and
    // the swapping reader.
    StreamBuilder& Int(SInt32 value, bool bigEndian = false)
    {
        UInt8 b[4];
        std::memcpy(b, &value, 4);
        if (bigEndian)
            SwapEndianBytes(b, 4);
        for (UInt8 c : b)
            bytes.push_back(c);
        return *this;
    }
    // Passes the bit pattern on as an int, so that the byte order is handled in one place.
    StreamBuilder& Float(float value, bool bigEndian = false)
    {
        SInt32 word;
        std::memcpy(&word, &value, 4);
        return Int(word, bigEndian);
    }
    StreamBuilder& Bytes(std::initializer_list<UInt8> values)
    {
        for (UInt8 c : values)
            bytes.push_back(c);
        return *this;
    }
};

// Like TestClass, but for classes in a given namespace, such as the engine's own types.
MonoClass* TestClassIn(const char* nameSpace, const char* name)
{
    return scripting_class_from_fullname("OrvexEngine.dll", nameSpace, name);
}

MonoArray* NewArray(MonoClass* klass, uintptr_t length)
{
    return mono_array_new(mono_domain_get(), klass, length);
}

// Small numbers are packed tightly and padded once after the whole array, whereas each string is
// padded on its own.
TEST_F(TransferScriptingObjectTest, SmallElementsAlignAfterTheArrayAndStringsAfterEachElement)
{
    VudiDoverezor& bytesHolder = NewComponent("ByteArrayHolder");
    MonoArray* bytes = NewArray(mono_get_byte_class(), 5);
    for (int i = 0; i < 5; ++i)
        mono_array_set(bytes, UInt8, i, (UInt8)(i + 1));
    Set<MonoArray*>(bytesHolder, "values", bytes);
    VudiDoverezor& shortsHolder = NewComponent("ShortArrayHolder");
    MonoArray* shorts = NewArray(mono_get_int16_class(), 3);
    for (int i = 0; i < 3; ++i)
        mono_array_set(shorts, SInt16, i, (SInt16)(0x101 * (i + 1)));
    Set<MonoArray*>(shortsHolder, "values", shorts);
    VudiDoverezor& stringsHolder = NewComponent("StringArrayHolder");
    MonoArray* strings = NewArray(mono_get_string_class(), 2);
    // Slot 1 stays null and must be written as a string of length 0.
    mono_array_setref(strings, 0, scripting_string_new("ab"));
    Set<MonoArray*>(stringsHolder, "values", strings);

    struct Case
    {
        VudiDoverezor* holder;
        std::vector<UInt8> expected;
    };
    // Five bytes need 3 of padding and three shorts need 2, so both streams are 12 bytes. The
    // strings take 4 for the count, 8 for "ab" with length and padding, and 4 for the empty one.
    const Case cases[] = {
        {&bytesHolder, {5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}},
        {&shortsHolder, {3, 0, 0, 0, 1, 1, 2, 2, 3, 3, 0, 0}},
        {&stringsHolder, {2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<UInt8> written = Write(*c.holder);
        ASSERT_EQ(c.expected.size(), written.size());
        EXPECT_EQ(0, std::memcmp(c.expected.data(), written.data(), written.size()));
    }

    // A null string element reads back as an empty string; equal counts keep the array.
    VudiDoverezor& copy = NewComponent("StringArrayHolder");
    dynamic_array<UInt8> written = Write(stringsHolder);
    EXPECT_FALSE(Read<false>(copy, written).failed);
    MonoArray* read = Get<MonoArray*>(copy, "values");
    ASSERT_EQ(2u, mono_array_length(read));
    EXPECT_EQ("ab", MonoStringToCpp(mono_array_get(read, MonoString*, 0)));
    MonoString* second = mono_array_get(read, MonoString*, 1);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ("", MonoStringToCpp(second));
    EXPECT_FALSE(Read<false>(copy, written).failed);
    EXPECT_EQ(read, Get<MonoArray*>(copy, "values"));
}

// Reads over an array of the same length, first from cut data and then from complete data. A
// failed read must not leave a mixture of old and new strings in the held array.
TEST_F(TransferScriptingObjectTest, StringsReadOverAsManyHeldOnesChangeTheArrayOnlyOnceAllAreRead)
{
    // Lengths about the packed forms' edges; an accent late in a long one takes the general form.
    const char* const texts[] = {"same",          "new text",         "h\xC3\xA9llo",  "",
                                 "nine char",     "twelve chars",     "thirteen char", "sixteen chars ok",
                                 "seventeen chars!", "ten chars\xC3\xA9"};
    const int kCount = (int)(sizeof(texts) / sizeof(texts[0]));
    VudiDoverezor& source = NewComponent("StringArrayHolder");
    MonoArray* strings = NewArray(mono_get_string_class(), kCount);
    for (int i = 0; i < kCount; ++i)
        mono_array_setref(strings, i, scripting_string_new(texts[i]));
    Set<MonoArray*>(source, "values", strings);
    const dynamic_array<UInt8> written = Write(source);

    VudiDoverezor& copy = NewComponent("StringArrayHolder");
    MonoArray* held = NewArray(mono_get_string_class(), kCount);
    MonoString* same = scripting_string_new("same");
    // The first slot already holds the stored text and the second another one; the rest are null.
    // This covers keeping, replacing and filling in a single read.
    mono_array_setref(held, 0, same);
    mono_array_setref(held, 1, scripting_string_new("old"));
    Set<MonoArray*>(copy, "values", held);

    // Cut inside the last string: the held strings stay as they were.
    dynamic_array<UInt8> cut(kMemTempAlloc);
    // The last text has 11 bytes and 1 of padding; removing 4 leaves 8 of its bytes, so the
    // failure comes after all the other strings could be read.
    cut.assign(written.begin(), written.begin() + (written.size() - 4));
    EXPECT_TRUE(Read<false>(copy, cut).failed);
    // The second string was complete in the cut data, yet the old text must remain, so new strings
    // may not be stored before the last one has been read.
    EXPECT_EQ("old", MonoStringToCpp(mono_array_get(held, MonoString*, 1)));
    EXPECT_EQ(nullptr, mono_array_get(held, MonoString*, 2));

    EXPECT_FALSE(Read<false>(copy, written).failed);
    EXPECT_EQ(held, Get<MonoArray*>(copy, "values"));
    // An equal text keeps its string object even when its neighbours in the array are replaced.
    EXPECT_EQ(same, mono_array_get(held, MonoString*, 0));
    for (int i = 0; i < kCount; ++i)
    {
        MonoString* read = mono_array_get(held, MonoString*, i);
        ASSERT_NE(nullptr, read) << i;
        EXPECT_EQ(texts[i], MonoStringToCpp(read)) << i;
    }
    // Written again, the bytes are the source's.
    const dynamic_array<UInt8> again = Write(copy);
    ASSERT_EQ(written.size(), again.size());
    EXPECT_EQ(0, std::memcmp(written.data(), again.data(), written.size()));

    // Enough strings that some cross the reader's blocks, read over as many held ones.
    const int kLong = 60;
    // The 60 texts run from "entry 0" to "entry 413", so their lengths vary between 7 and 9
    // characters and their padding differs.
    MonoArray* many = NewArray(mono_get_string_class(), kLong);
    for (int i = 0; i < kLong; ++i)
        mono_array_setref(many, i, scripting_string_new(("entry " + std::to_string(i * 7)).c_str()));
    Set<MonoArray*>(source, "values", many);
    // An array of equal length with null slots, so the read has as many places as strings but
    // nothing to compare them with.
    Set<MonoArray*>(copy, "values", NewArray(mono_get_string_class(), kLong));
    EXPECT_FALSE(Read<false>(copy, Write(source)).failed);
    MonoArray* readMany = Get<MonoArray*>(copy, "values");
    for (int i = 0; i < kLong; ++i)
        EXPECT_EQ("entry " + std::to_string(i * 7), MonoStringToCpp(mono_array_get(readMany, MonoString*, i)));
}

// A colour is either four single bytes or four floats; just the floats have a byte order, though
// the counts of both arrays are swapped.
TEST_F(TransferScriptingObjectTest, TheSwappingReaderKeepsColourBytesAndSwapsEveryScalar)
{
    VudiDoverezor& holder = NewComponent("ColorArrayHolder");
    StreamBuilder stream;
    // The bytes 1 to 4 are all different, so swapping them as one four-byte word would show up as
    // 4, 3, 2, 1.
    stream.Int(1, true).Bytes({1, 2, 3, 4});
    stream.Int(1, true).Float(0.25f, true).Float(0.5f, true).Float(0.75f, true).Float(1.0f, true);
    EXPECT_FALSE(Read<true>(holder, stream.bytes).failed);
    MonoArray* bytes = Get<MonoArray*>(holder, "bytes");
    ASSERT_EQ(1u, mono_array_length(bytes));
    // The address calculation needs the element size: 4 for the byte colour, 16 for the float
    // colour below.
    const UInt8* colour = (const UInt8*)mono_array_addr_with_size(bytes, 4, 0);
    EXPECT_EQ(1, colour[0]);
    EXPECT_EQ(2, colour[1]);
    EXPECT_EQ(3, colour[2]);
    EXPECT_EQ(4, colour[3]);
    MonoArray* floats = Get<MonoArray*>(holder, "floats");
    ASSERT_EQ(1u, mono_array_length(floats));
    const float* rgba = (const float*)mono_array_addr_with_size(floats, 16, 0);
    EXPECT_EQ(0.25f, rgba[0]);
    EXPECT_EQ(1.0f, rgba[3]);
}

// Looks inside the managed list at "_items", the backing array, and "_size", the number of
// elements in use, because the public count would not show whether the array was replaced.
TEST_F(TransferScriptingObjectTest, ListsKeepTheirBackingArrayWhenTheCountFits)
{
    VudiDoverezor& holder = NewComponent("ListOfIntHolder");
    Write(holder); // a null list is written as count 0 and stays null
    EXPECT_EQ(nullptr, Get<MonoObject*>(holder, "list"));

    // A null list read with 2 gets a new list of exactly 2; a null int[] read with 0 an empty array.
    StreamBuilder two;
    // Two elements, 7 and 9, for the list, then a count of 0 for the int array that follows it.
    two.Int(2).Int(7).Int(9).Int(0);
    EXPECT_FALSE(Read<false>(holder, two.bytes).failed);
    MonoObject* list = Get<MonoObject*>(holder, "list");
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(2, Get<int>(list, "_size"));
    MonoArray* items = Get<MonoArray*>(list, "_items");
    ASSERT_EQ(2u, mono_array_length(items));
    EXPECT_EQ(9, mono_array_get(items, int, 1));
    MonoArray* array = Get<MonoArray*>(holder, "array");
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(0u, mono_array_length(array));

    // Count 2 of capacity 8: read with 2 keeps the array of 8, slots 2 to 7 untouched.
    MonoArray* capacity8 = NewArray(mono_get_int32_class(), 8);
    for (int i = 0; i < 8; ++i)
        mono_array_set(capacity8, int, i, 55);
    // Gives the list spare capacity by hand: two elements in use out of eight slots.
    Set<MonoArray*>(list, "_items", capacity8);
    Set<int>(list, "_size", 2);
    dynamic_array<UInt8> written = Write(holder);
    // Elements are written up to "_size" and not up to the array's length: 4 + 2 * 4 for the list
    // and 4 for the empty array.
    ASSERT_EQ(16u, written.size()); // two elements of the list, an empty array
    EXPECT_FALSE(Read<false>(holder, two.bytes).failed);
    EXPECT_EQ(capacity8, Get<MonoArray*>(list, "_items"));
    EXPECT_EQ(2, Get<int>(list, "_size"));
    EXPECT_EQ(7, mono_array_get(capacity8, int, 0));
    // Slots beyond the stored count are not cleared; the 55s must still be there.
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(55, mono_array_get(capacity8, int, i)) << i;

    // Read with 3: a backing array of exactly 3.
    StreamBuilder three;
    three.Int(3).Int(1).Int(2).Int(3).Int(0);
    EXPECT_FALSE(Read<false>(holder, three.bytes).failed);
    // The list object stays while its backing array is replaced, so managed code that holds the
    // list sees the new elements.
    EXPECT_EQ(list, Get<MonoObject*>(holder, "list"));
    MonoArray* replaced = Get<MonoArray*>(list, "_items");
    ASSERT_EQ(3u, mono_array_length(replaced));
    EXPECT_EQ(3, Get<int>(list, "_size"));
    EXPECT_EQ(3, mono_array_get(replaced, int, 2));
}

// Fills one array per element type with recognizable bytes, checks the round trip through the
// stream and through the tree, and then checks the description of each type.
TEST_F(TransferScriptingObjectTest, EveryElementKindRoundTripsAndDescribesItself)
{
    VudiDoverezor& source = NewComponent("EveryElementKind");
    Orvex::GameObject& target = NewGameObject();
    // Each numeric field gets two elements whose bytes count up.
    struct Kind
    {
        const char* field; // the collection field
        MonoClass* klass;  // its element class
        // Type name of the "data" node, which describes one element.
        const char* data;  // the element template's type
        int vectorFlags;   // meta flags of the "vector" node beyond 0x800
        bool alignedAfter; // the alignment flag on the "vector" node
    };
    // Shortens the lookup of engine classes in the table below.
    auto engine = [](const char* name) { return TestClassIn("OrvexEngine", name); };
    // The bool and char rows carry extra flags because their stored types, UInt8 and UInt16, are
    // shared with the byte and ushort rows and would not tell them apart.
    const Kind kinds[] = {
        {"i1", mono_get_sbyte_class(), "SInt8", 0, true},
        {"u1", mono_get_byte_class(), "UInt8", 0, true},
        {"flags", mono_get_boolean_class(), "UInt8", 0x100, true},
        {"i2", mono_get_int16_class(), "SInt16", 0, true},
        {"u2", mono_get_uint16_class(), "UInt16", 0, true},
        {"chars", mono_get_char_class(), "UInt16", 0x2000000, true},
        {"i4", mono_get_int32_class(), "int", 0, false},
        {"u4", mono_get_uint32_class(), "unsigned int", 0, false},
        {"i8", mono_get_int64_class(), "SInt64", 0, false},
        {"u8", mono_get_uint64_class(), "UInt64", 0, false},
        {"r4", mono_get_single_class(), "float", 0, false},
        {"r8", mono_get_double_class(), "double", 0, false},
        {"v2", engine("Vector2"), "Vector2f", 0, false},
        {"v3", engine("Vector3"), "Vector3f", 0, false},
        {"v4", engine("Vector4"), "Vector4f", 0, false},
        {"rects", engine("Rect"), "Rectf", 0, false},
        {"rotations", engine("Quaternion"), "Quaternionf", 0, false},
        {"matrices", engine("Matrix4x4"), "Matrix4x4f", 0, false},
        {"bounds", engine("Bounds"), "AABB", 0, false},
        {"colors", engine("Color"), "ColorRGBA", 0, false},
        {"colors32", engine("Color32"), "ColorRGBA", 0, false},
        {"masks", engine("LayerMask"), "BitField", 0, false},
        {"intEnums", TestClass("IntKind"), "int", 0, false},
    };
    for (const Kind& k : kinds)
    {
        ASSERT_NE(nullptr, k.klass) << k.field;
        // The size in an array, which for value types is the plain value without an object header.
        const int size = mono_class_array_element_size(k.klass);
        MonoArray* array = NewArray(k.klass, 2);
        UInt8* data = (UInt8*)mono_array_addr_with_size(array, size, 0);
        for (int i = 0; i < 2 * size; ++i)
            data[i] = (UInt8)(i + 1);
        Set<MonoArray*>(source, k.field, array);
    }
    MonoArray* strings = NewArray(mono_get_string_class(), 2);
    mono_array_setref(strings, 0, scripting_string_new("x"));
    mono_array_setref(strings, 1, scripting_string_new("yz"));
    Set<MonoArray*>(source, "strings", strings);
    MonoArray* objects = NewArray(engine("GameObject"), 2);
    // Slot 0 stays null, so a null and a valid reference are both read back.
    mono_array_setref(objects, 1, Scripting::ScriptingWrapperFor(&target));
    Set<MonoArray*>(source, "objects", objects);

    // Compares a copy with the source; pass names the reader in failure messages. An ASSERT that
    // fails in here leaves the lambda, not the test.
    auto check = [&](VudiDoverezor& copy, const char* pass)
    {
        for (const Kind& k : kinds)
        {
            MonoArray* read = Get<MonoArray*>(copy, k.field);
            ASSERT_NE(nullptr, read) << pass << " " << k.field;
            ASSERT_EQ(2u, mono_array_length(read)) << pass << " " << k.field;
            const int size = mono_class_array_element_size(k.klass);
            // Comparing memory also covers types whose stream order differs from memory, such as
            // the matrices.
            EXPECT_EQ(0, std::memcmp(mono_array_addr_with_size(Get<MonoArray*>(source, k.field), size, 0),
                                     mono_array_addr_with_size(read, size, 0), 2 * size))
                << pass << " " << k.field;
        }
        MonoArray* readStrings = Get<MonoArray*>(copy, "strings");
        ASSERT_EQ(2u, mono_array_length(readStrings)) << pass;
        EXPECT_EQ("yz", MonoStringToCpp(mono_array_get(readStrings, MonoString*, 1))) << pass;
        MonoArray* readObjects = Get<MonoArray*>(copy, "objects");
        ASSERT_EQ(2u, mono_array_length(readObjects)) << pass;
        EXPECT_EQ(nullptr, mono_array_get(readObjects, MonoObject*, 0)) << pass;
        EXPECT_EQ(Scripting::ScriptingWrapperFor(&target), mono_array_get(readObjects, MonoObject*, 1))
            << pass;
    };
    dynamic_array<UInt8> bytes = Write(source);
    VudiDoverezor& streamed = NewComponent("EveryElementKind");
    const StreamedReadResult result = Read<false>(streamed, bytes);
    EXPECT_FALSE(result.failed);
    // Reading must use up exactly what was written; a wrong padding rule would end at another
    // offset.
    EXPECT_EQ(bytes.size(), result.end);
    check(streamed, "streamed");

    TypeTree tree;
    Tree(source, tree);
    VudiDoverezor& safe = NewComponent("EveryElementKind");
    ASSERT_TRUE(ReadThroughTree(safe, tree, bytes));
    check(safe, "safe");

    for (const Kind& k : kinds)
    {
        const TypeTreeIterator vector = Child(tree.Root(), k.field);
        EXPECT_STREQ("vector", vector.Type()) << k.field;
        // Masks out 0x4000, which is checked on the next line, and 0x8000, so that what remains is
        // 0x800 and the flags of the row.
        EXPECT_EQ(0x800 | k.vectorFlags, vector->m_MetaFlag & ~0xC000) << k.field;
        EXPECT_EQ(k.alignedAfter, (vector->m_MetaFlag & 0x4000) != 0) << k.field;
        const TypeTreeIterator data = Child(Child(vector, "Array"), "data");
        EXPECT_STREQ(k.data, data.Type()) << k.field;
    }
    EXPECT_STREQ("string", Child(Child(Child(tree.Root(), "strings"), "Array"), "data").Type());
    EXPECT_STREQ("PPtr<$GameObject>", Child(Child(Child(tree.Root(), "objects"), "Array"), "data").Type());
    // Only UInt8 aligns inside its vector too, right after "Array".
    EXPECT_NE(0, Child(Child(tree.Root(), "u1"), "Array")->m_MetaFlag & 0x4000);
    // SInt8 has the same size and is aligned after the vector like UInt8, but its inner "Array"
    // node lacks the flag.
    EXPECT_EQ(0, Child(Child(tree.Root(), "i1"), "Array")->m_MetaFlag & 0x4000);
}

// Remaps an array with one null slot, a null list and an array of floats, first without and then
// with storing the answers.
TEST_F(TransferScriptingObjectTest, RemappingVisitsReferenceCollectionsOnly)
{
    Orvex::GameObject& first = NewGameObject();
    Orvex::GameObject& other = NewGameObject();
    VudiDoverezor& holder = NewComponent("ReferenceArrayHolder");
    MonoArray* objects = NewArray(TestClassIn("OrvexEngine", "GameObject"), 2);
    mono_array_setref(objects, 0, Scripting::ScriptingWrapperFor(&first));
    // From here on the array is held by the component; the test changes its slots directly and
    // expects it to stay in the field.
    Set<MonoArray*>(holder, "objects", objects);
    MonoArray* numbers = NewArray(mono_get_single_class(), 1);
    Set<MonoArray*>(holder, "numbers", numbers);

    for (int writeBack = 0; writeBack < 2; ++writeBack)
    {
        const std::vector<int> seen = RemapScript(holder, other.GetInstanceID(), writeBack != 0);
        // Both slots of the array are visited; the null list has none.
        ASSERT_EQ(2u, seen.size());
        // A null slot is visited too and is asked about with the ID 0.
        EXPECT_EQ(0, seen[1]);
        EXPECT_EQ(objects, Get<MonoArray*>(holder, "objects"));
        EXPECT_EQ(Scripting::ScriptingWrapperFor(writeBack ? &other : &first),
                  mono_array_get(objects, MonoObject*, 0));
        // The functor returns the replacement for ID 0 as well, so with write-back the null slot
        // also ends up with the other object.
        EXPECT_EQ(writeBack ? Scripting::ScriptingWrapperFor(&other) : nullptr,
                  mono_array_get(objects, MonoObject*, 1));
        // With write-back a null list becomes an empty list; without, it stays null.
        MonoObject* list = Get<MonoObject*>(holder, "transforms");
        EXPECT_EQ(writeBack != 0, list != nullptr);
        if (list != nullptr)
        {
            EXPECT_EQ(0, Get<int>(list, "_size"));
        }
        EXPECT_EQ(numbers, Get<MonoArray*>(holder, "numbers"));
        // Restores the starting contents, so that the second pass begins with the same array as
        // the first.
        mono_array_setref(objects, 0, Scripting::ScriptingWrapperFor(&first));
        mono_array_setref(objects, 1, nullptr);
    }
}

// Each stream holds a count and a few zero bytes. The field must stay null, so the count has to be
// checked before memory is requested for the elements.
TEST_F(TransferScriptingObjectTest, CorruptCollectionCountsFailTheObjectBeforeAnythingIsMade)
{
    struct Case
    {
        const char* holder; // a class whose first field is the collection
        SInt32 count;       // the stored count
        size_t extra;       // zero bytes after the count
    };
    // Counts are too large by the least size of an element: 9 bytes, 3 strings with 4-byte
    // lengths, 1 reference of 12 bytes, 3 colours or 3 ints of 4 bytes do not fit into 8. The
    // large counts matter for another reason: 0x40000000 * 4 is 0 in 32 bits.
    const Case cases[] = {
        {"ByteArrayHolder", -1, 8},     {"ByteArrayHolder", 0x7FFFFFFF, 8},
        {"ByteArrayHolder", 9, 8},      {"StringArrayHolder", -5, 8},
        {"StringArrayHolder", 3, 8},    {"StringArrayHolder", 0x40000000, 8},
        {"ReferenceArrayHolder", 1, 8}, {"ReferenceArrayHolder", -2, 24},
        {"ColorArrayHolder", 3, 8},     {"ListOfIntHolder", 0x3FFFFFFF, 8},
        {"ListOfIntHolder", 3, 8},
    };
    for (const Case& c : cases)
    {
        VudiDoverezor& holder = NewComponent(c.holder);
        StreamBuilder stream;
        stream.Int(c.count);
        for (size_t i = 0; i < c.extra; ++i)
            stream.Bytes({0});
        const StreamedReadResult read = Read<false>(holder, stream.bytes);
        EXPECT_TRUE(read.failed) << c.holder << " " << c.count;
        MonoObject* instance = holder.GetInstance();
        MonoClass* klass = mono_object_get_class(instance);
        void* iterator = nullptr;
        // A null iterator starts the enumeration, so the first call returns the first declared
        // field, the collection, whatever its name in the given class.
        MonoClassField* first = mono_class_get_fields(klass, &iterator);
        MonoObject* value = nullptr;
        mono_field_get_value(instance, first, &value);
        EXPECT_EQ(nullptr, value) << c.holder << " " << c.count;
    }
}
} // namespace

// ---- Native-class fields

namespace
{
// Allocates and then runs the default constructor, after which the tests can fetch the wrapper's
// native object with GetNativeWrapperPointer.
MonoObject* NewEngineObject(const char* name)
{
    MonoObject* object = mono_object_new(mono_domain_get(), TestClassIn("OrvexEngine", name));
    mono_runtime_object_init(object);
    return object;
}

// Reads the managed counter that shows how often the wrapper was told that its native value had
// been loaded.
int LoadedVersion(MonoObject* style)
{
    int version = 0;
    mono_field_get_value(
        style, mono_class_get_field_from_name(mono_object_get_class(style), "m_LoadedVersion"), &version);
    return version;
}

// An offset stored with "m_Left" alone, as an older layout wrote it.
struct LeftOnly
{
    // Refers to the owner's value, so the temporary made in StoredLeftOnly::Transfer works
    // directly on that member.
    int& left;
    static const char* GetTypeString() { return "RectOffset"; }
    template <class TF> void Transfer(TF& transfer) { transfer.Transfer(left, "m_Left"); }
};
// Produces tree and bytes in which "offset" has the type name of a RectOffset but contains a
// single member, so the reader accepts the field and finds the others absent.
struct StoredLeftOnly
{
    int left = 5;
    static const char* GetTypeString() { return "ScriptData"; }
    template <class TF> void Transfer(TF& transfer)
    {
        LeftOnly offset{left};
        transfer.Transfer(offset, "offset");
    }
};
} // namespace

// For these fields the managed object is a wrapper around a native value. The test follows null
// fields, existing wrappers and incomplete stored data.
TEST_F(TransferScriptingObjectTest, NativeClassFieldsMoveThroughATemporaryValue)
{
    // A null offset is written as four zeros and stays null.
    VudiDoverezor& offsetHolder = NewComponent("RectOffsetHolder");
    dynamic_array<UInt8> zeros = Write(offsetHolder);
    // Four ints of 4 bytes: a null wrapper is written like a default offset, so that the stream
    // has the same layout either way.
    ASSERT_EQ(16u, zeros.size());
    EXPECT_EQ(std::vector<UInt8>(16, 0), std::vector<UInt8>(zeros.begin(), zeros.end()));
    EXPECT_EQ(nullptr, Get<MonoObject*>(offsetHolder, "offset"));

    // A null style is written as a default style; read into a null field it gets a new wrapper,
    // told once that it was loaded.
    VudiDoverezor& styleHolder = NewComponent("StyleHolder");
    dynamic_array<UInt8> defaultStyle = Write(styleHolder);
    EXPECT_EQ(348u, defaultStyle.size());
    EXPECT_EQ(nullptr, Get<MonoObject*>(styleHolder, "style"));
    // Unlike writing, reading into a null field creates the wrapper.
    EXPECT_FALSE(Read<false>(styleHolder, defaultStyle).failed);
    MonoObject* style = Get<MonoObject*>(styleHolder, "style");
    ASSERT_NE(nullptr, style);
    EXPECT_EQ(1, LoadedVersion(style));
    GUIStyle* native = GetNativeWrapperPointer<GUIStyle>(style);
    ASSERT_NE(nullptr, native);
    // Changes the native value behind the wrapper; the next Write must pick the changes up from
    // there.
    native->m_Name = "abc";
    native->m_FontSize = 13;
    native->m_Border.m_Top = 7;
    dynamic_array<UInt8> named = Write(styleHolder);
    // The name adds 3 characters and 1 pad byte, 348 + 4 = 352; the two numbers changed along with
    // it have a fixed size.
    EXPECT_EQ(352u, named.size());

    VudiDoverezor& copy = NewComponent("StyleHolder");
    MonoObject* existing = NewEngineObject("GUIStyle");
    Set<MonoObject*>(copy, "style", existing);
    EXPECT_FALSE(Read<false>(copy, named).failed);
    // The wrapper already in the field is kept and its native value is overwritten, so managed
    // references to the style stay valid.
    EXPECT_EQ(existing, Get<MonoObject*>(copy, "style"));
    const GUIStyle* read = GetNativeWrapperPointer<GUIStyle>(existing);
    EXPECT_EQ("abc", read->m_Name);
    EXPECT_EQ(13, read->m_FontSize);
    EXPECT_EQ(7, read->m_Border.m_Top);

    // Its type tree: 26 members in order; the name and the two bool pairs align after themselves.
    TypeTree tree;
    Tree(styleHolder, tree);
    const TypeTreeIterator node = Child(tree.Root(), "style");
    EXPECT_STREQ("GUIStyle", node.Type());
    // The order of the names is the order of the bytes in the stream, so it is compared as a
    // whole.
    EXPECT_EQ("m_Name m_Normal m_Hover m_Active m_Focused m_OnNormal m_OnHover m_OnActive m_OnFocused "
              "m_Border m_Margin m_Padding m_Overflow m_Font m_FontSize m_FontStyle m_Alignment m_WordWrap "
              "m_RichText m_TextClipping m_ImagePosition m_ContentOffset m_FixedWidth m_FixedHeight "
              "m_StretchWidth m_StretchHeight",
              ChildNames(node));
    for (const char* aligned : {"m_Name", "m_RichText", "m_StretchHeight"})
        EXPECT_NE(0, Child(node, aligned)->m_MetaFlag & 0x4000) << aligned;
    EXPECT_STREQ("PPtr<Texture2D>", Child(Child(node, "m_Normal"), "m_Background").Type());
    EXPECT_STREQ("PPtr<Font>", Child(node, "m_Font").Type());
    // A style field absent from the stored data keeps its wrapper and is not told anything.
    tree.AssignNameString(node, "former");
    ASSERT_TRUE(ReadThroughTree(copy, tree, named));
    EXPECT_EQ(existing, Get<MonoObject*>(copy, "style"));
    // Still 1 from the earlier read: the absent field caused no second notification.
    EXPECT_EQ(1, LoadedVersion(existing));

    // Through a tree that stores only "m_Left" 5, the whole offset is replaced: (5, 0, 0, 0).
    StoredLeftOnly stored;
    TypeTree leftTree;
    // Tree works on script components only, so the description of this native struct is built by
    // hand with the same root.
    ProxyTransfer proxy(leftTree, 0, nullptr, 0);
    proxy.BeginTransfer("Base", "ScriptData", nullptr, kNoTransferMetaFlags);
    stored.Transfer(proxy);
    proxy.EndTransfer();
    dynamic_array<UInt8> leftBytes = WriteStreamed<false>(stored);
    MonoObject* offset = NewEngineObject("RectOffset");
    // Fetched before the read and used again after it: the new values must appear in this same
    // native object.
    RectOffset* nativeOffset = GetNativeWrapperPointer<RectOffset>(offset);
    ASSERT_NE(nullptr, nativeOffset);
    *nativeOffset = RectOffset{1, 2, 3, 4};
    Set<MonoObject*>(offsetHolder, "offset", offset);
    ASSERT_TRUE(ReadThroughTree(offsetHolder, leftTree, leftBytes));
    EXPECT_EQ(offset, Get<MonoObject*>(offsetHolder, "offset"));
    // The members are read into a fresh offset, which then replaces the old one as a whole. The
    // absent members therefore become 0 and do not keep their 2, 3 and 4.
    EXPECT_EQ(5, nativeOffset->m_Left);
    EXPECT_EQ(0, nativeOffset->m_Right);
    EXPECT_EQ(0, nativeOffset->m_Top);
    EXPECT_EQ(0, nativeOffset->m_Bottom);
}

// Covers the same wrappers as single fields and as array elements, including fields and slots that
// are null in the source.
TEST_F(TransferScriptingObjectTest, CurvesGradientsAndOffsetsRoundTripAsFieldsAndElements)
{
    VudiDoverezor& source = NewComponent("NativeClassHolder");
    MonoObject* curve = NewEngineObject("AnimationCurve");
    AnimationCurveTpl<float>::Keyframe key;
    key.time = 1.0f;
    key.value = 2.0f;
    GetNativeWrapperPointer<AnimationCurveTpl<float>>(curve)->AddKey(key);
    Set<MonoObject*>(source, "curve", curve);
    MonoArray* offsets = NewArray(TestClassIn("OrvexEngine", "RectOffset"), 2);
    MonoObject* offset = NewEngineObject("RectOffset");
    GetNativeWrapperPointer<RectOffset>(offset)->m_Bottom = 9;
    // Slot 1 gets the offset with the marker 9 and slot 0 stays null.
    mono_array_setref(offsets, 1, offset);
    Set<MonoArray*>(source, "offsets", offsets);
    dynamic_array<UInt8> bytes = Write(source);

    VudiDoverezor& copy = NewComponent("NativeClassHolder");
    EXPECT_FALSE(Read<false>(copy, bytes).failed);
    const AnimationCurveTpl<float>* readCurve =
        GetNativeWrapperPointer<AnimationCurveTpl<float>>(Get<MonoObject*>(copy, "curve"));
    ASSERT_NE(nullptr, readCurve);
    ASSERT_EQ(1, readCurve->GetKeyCount());
    EXPECT_EQ(2.0f, readCurve->GetKey(0).value);
    // The source never set a gradient, yet the copy holds one, because reading creates a wrapper
    // for a null field.
    EXPECT_NE(nullptr, Get<MonoObject*>(copy, "gradient"));
    MonoArray* readOffsets = Get<MonoArray*>(copy, "offsets");
    ASSERT_EQ(2u, mono_array_length(readOffsets));
    // The null element was written as a default value and reads back as an object.
    ASSERT_NE(nullptr, mono_array_get(readOffsets, MonoObject*, 0));
    EXPECT_EQ(9, GetNativeWrapperPointer<RectOffset>(mono_array_get(readOffsets, MonoObject*, 1))->m_Bottom);
    EXPECT_EQ(0u, mono_array_length(Get<MonoArray*>(copy, "curves")));

    // Only the style field is in the remapping queue; curves, gradients and offsets are not visited.
    bool flag = false;
    const TransferRequestSignature remap = {kTransferRequestRemapPPtr, 1};
    const SerializationCommandArray* commands = FindCommandsInCache(copy.GetScriptCache(), remap, flag);
    ASSERT_NE(nullptr, commands);
    // Only types that contain references are worth visiting: a style has its backgrounds and font,
    // while a curve, a gradient and an offset consist of plain values.
    ASSERT_EQ(1u, commands->size());
    EXPECT_STREQ("style", (*commands)[0].m_Arguments.m_FieldInfo.m_Name);
}

// Styles hold references inside their native value, so remapping has to go through the wrappers,
// slot by slot.
TEST_F(TransferScriptingObjectTest, RemappingStyleCollectionsFillsNullSlotsAndWritesBackWhenAsked)
{
    Orvex::GameObject& font = NewGameObject();
    Orvex::GameObject& other = NewGameObject();
    VudiDoverezor& holder = NewComponent("StyleArrayHolder");
    for (int writeBack = 0; writeBack < 2; ++writeBack)
    {
        // A new array per pass, so that the notification counts start from zero and slot 1 is null
        // again.
        MonoArray* styles = NewArray(TestClassIn("OrvexEngine", "GUIStyle"), 2);
        MonoObject* first = NewEngineObject("GUIStyle");
        GetNativeWrapperPointer<GUIStyle>(first)->m_Font = PPtr<Object>(font.GetInstanceID());
        mono_array_setref(styles, 0, first);
        Set<MonoArray*>(holder, "styles", styles);

        const std::vector<int> seen = RemapScript(holder, other.GetInstanceID(), writeBack != 0);
        // Nine references per style: eight backgrounds, then the font.
        ASSERT_EQ(18u, seen.size());
        // The references of the first style come first, its eight backgrounds at 0 to 7 and its
        // font at 8.
        EXPECT_EQ(font.GetInstanceID(), seen[8]);
        EXPECT_EQ(styles, Get<MonoArray*>(holder, "styles"));
        EXPECT_EQ(first, mono_array_get(styles, MonoObject*, 0));
        MonoObject* filled = mono_array_get(styles, MonoObject*, 1);
        // The null slot gets a wrapper in both passes, even when the answers are not written back.
        ASSERT_NE(nullptr, filled);
        EXPECT_EQ(writeBack ? other.GetInstanceID() : font.GetInstanceID(),
                  GetNativeWrapperPointer<GUIStyle>(first)->m_Font.GetInstanceID());
        // Each wrapper is told once that it was loaded, regardless of write-back.
        EXPECT_EQ(1, LoadedVersion(first));
        EXPECT_EQ(1, LoadedVersion(filled));
    }
}

namespace
{
// The script data after filler bytes, so that its values meet the stream's block ends and
// alignment at every offset; uncached, the queue is built for the call and run command by command.
struct OffsetScriptData
{
    // Borrowed, as in ScriptData; its script must be set.
    VudiDoverezor* behaviour;
    bool cached;
    // Number of single bytes before the script data; it moves every later value by that much.
    int filler;
    static const char* GetTypeString() { return "OffsetScriptData"; }
    template <class TF> void Transfer(TF& transfer)
    {
        for (int i = 0; i < filler; ++i)
        {
            // A nonzero value stands out from zero padding. When reading, the byte goes into this
            // local and is dropped.
            UInt8 byte = 0xEE;
            transfer.TransferBasicData(byte);
        }
        TransferScriptingObject(transfer, behaviour->GetInstance(), behaviour->GetClass(),
                                cached ? behaviour->GetScriptCache() : nullptr);
    }
};

// Engine strings after the same filler, as the native writer writes a vector of them.
struct OffsetNativeStrings
{
    // Written by the native vector code, which makes its output a reference for the managed string
    // arrays.
    std::vector<std::string> strings;
    int filler;
    static const char* GetTypeString() { return "OffsetNativeStrings"; }
    template <class TF> void Transfer(TF& transfer)
    {
        for (int i = 0; i < filler; ++i)
        {
            UInt8 byte = 0xEE;
            transfer.TransferBasicData(byte);
        }
        transfer.Transfer(strings, "values");
    }
};

// Compares the sizes first, so memcmp does not run past the shorter buffer.
bool SameBytes(const dynamic_array<UInt8>& a, const dynamic_array<UInt8>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// The 12 bytes of the managed nested struct, with its pair flattened, for use with Set.
struct NativeOuter
{
    SInt32 a;
    float b;
    SInt32 c;
};
} // namespace

// The cached queue and the plain command loop are two ways to the same result. The test compares
// their output for five classes at many stream offsets and also on data that ends too early.
TEST_F(TransferScriptingObjectTest, CachedStreamedFieldsMatchTheirCommandsAtEveryStreamOffset)
{
    VudiDoverezor& values = NewComponent("ValueKinds");
    Set<SInt16>(values, "small", 0x1234);
    Set<UInt16>(values, "letter", 'q');
    Set<double>(values, "precise", 0.375);
    // The colour is set as one four-byte word, which is enough because the two paths are compared
    // with each other.
    Set<UInt32>(values, "tint", 0x01020304u);
    Set<UInt32>(values, "mask", 0x55u);
    Set<Vector3f>(values, "position", Vector3f(1, 2, 3));
    Set<float>(values, "ratio", 0.5f);
    Set<SInt32>(values, "count", -7);
    VudiDoverezor& padded = NewComponent("PaddedFields");
    Set<UInt8>(padded, "first", 1);
    Set<UInt8>(padded, "second", 1);
    Set<SInt32>(padded, "number", 99);
    VudiDoverezor& nested = NewComponent("NumbersOnly");
    Set<NativeOuter>(nested, "outer", NativeOuter{3, 4.5f, 6});
    Set<MonoString*>(nested, "text", scripting_string_new("twelve chars"));
    VudiDoverezor& showcase = NewComponent("Showcase");
    Set<SInt32>(showcase, "score", 12);
    Set<MonoString*>(showcase, "title", scripting_string_new("mixed"));
    Set<Vector3f>(showcase, "spot", Vector3f(4, 5, 6));
    // A held reference: re-reads keep it, in the middle of the fixed-size fields around it.
    Set<MonoObject*>(showcase, "other", Scripting::ScriptingWrapperFor(&NewGameObject()));
    VudiDoverezor& longRun = NewComponent("LongFixedRun");
    Set<Vector4f>(longRun, "second", Vector4f(1, 2, 3, 4));
    Set<SInt32>(longRun, "number", 5);
    Set<SInt16>(longRun, "small", -6);
    Set<Vector4f>(longRun, "fourth", Vector4f(7, 8, 9, 10));
    Set<UInt8>(longRun, "last", 11);

    VudiDoverezor* const holders[] = {&values, &padded, &nested, &showcase, &longRun};
    for (VudiDoverezor* holder : holders)
    {
        const std::string name = holder->GetScriptClassName();
        // Two components of the same class: one is read through the cached queue, the other
        // through the commands.
        VudiDoverezor& stepped = NewComponent(name.c_str());
        VudiDoverezor& commanded = NewComponent(name.c_str());
        if (holder == &longRun)
        {
            // Its 76 bytes of fixed-size fields are checked for as two runs: at most 64 bytes each.
            WriteStreamed<false>(*holder);
            // Available because the write just before made the cache build and publish its queues.
            const CachedSerializationData* data = holder->GetScriptCache()->serializationCache.load();
            ASSERT_NE(nullptr, data);
            int heads = 0, inRun = 0;
            for (const StreamedStep& step : data->m_Entries[0].m_Steps)
            {
                // A head starts a run and the steps marked as in a run follow it; each run is
                // checked against the remaining bytes as a unit.
                heads += step.m_RunRole == kStepRunHead;
                inRun += step.m_RunRole == kStepInRun;
                // The bound applies to all steps, whether or not they belong to a run.
                EXPECT_LE(step.m_RunBytes, 64);
            }
            EXPECT_EQ(2, heads);
            EXPECT_EQ(3, inRun);
        }
        // Past one block end at every offset, from every alignment.
        for (int filler = 0; filler < 264; ++filler)
        {
            OffsetScriptData cachedData{holder, true, filler};
            OffsetScriptData commandData{holder, false, filler};
            // The command loop's output is the reference, both for the cached writer here and for
            // the reads below.
            const dynamic_array<UInt8> expected = WriteStreamed<false>(commandData);
            ASSERT_TRUE(SameBytes(expected, WriteStreamed<false>(cachedData))) << name << " " << filler;

            // Read back through the cached queue, whole and cut at every length, the values are
            // the command loop's.
            for (size_t cut = (filler % 64 == 0 ? 0 : expected.size()); cut <= expected.size(); ++cut)
            {
                // The cut starts from 0 for fillers 0, 64, 128, 192 and 256 and from the full size
                // otherwise, which keeps the number of reads within limits.
                OffsetScriptData steppedRead{&stepped, true, filler};
                OffsetScriptData commandRead{&commanded, false, filler};
                // The results are not checked, since cut data is expected to fail; what counts is
                // that both components end up with the same values.
                ReadStreamed<false>(steppedRead, expected, cut);
                ReadStreamed<false>(commandRead, expected, cut);
                // Both are written through the command loop, so that a difference can only come
                // from the way they were read. They are kept from one cut to the next and so share
                // the same history.
                OffsetScriptData steppedData{&stepped, false, filler};
                OffsetScriptData commandedData{&commanded, false, filler};
                ASSERT_TRUE(SameBytes(WriteStreamed<false>(commandedData), WriteStreamed<false>(steppedData)))
                    << name << " " << filler << " " << cut;
                if (cut == expected.size())
                {
                    // After a complete read the copies must equal the source and not just each
                    // other.
                    EXPECT_TRUE(SameBytes(expected, WriteStreamed<false>(steppedData))) << name << " " << filler;
                }
            }
        }
    }
}

// Writes the same texts once as a managed string array and once as a native vector, and requires
// equal bytes at each of the 264 offsets.
TEST_F(TransferScriptingObjectTest, StringElementsOfEveryLengthWriteAsEngineStringsAtEveryOffset)
{
    std::vector<std::string> texts;
    // Lengths 0 to 20 run through all four padding amounts several times.
    for (int length = 0; length <= 20; ++length)
        texts.push_back(std::string("abcdefghijklmnopqrstuvwxyz").substr(0, (size_t)length));
    texts.push_back("h\xC3\xA9llo w\xC3\xB6rld");  // eleven characters, two of them above 127
    // The literal is split because a hexadecimal escape takes in as many hex digits as follow, and
    // b to f are hex digits.
    texts.push_back("\x7F" "bcdefgh\x7F");        // the highest ASCII character at both ends
    texts.push_back(std::string());               // a null element writes as an empty string
    VudiDoverezor& holder = NewComponent("StringArrayHolder");
    MonoArray* strings = NewArray(mono_get_string_class(), texts.size());
    // Stops one short, so the last slot stays null and is compared with the empty string at the
    // end of the native list.
    for (size_t i = 0; i + 1 < texts.size(); ++i)
        mono_array_setref(strings, i, scripting_string_new(texts[i].c_str()));
    Set<MonoArray*>(holder, "values", strings);
    for (int filler = 0; filler < 264; ++filler)
    {
        OffsetScriptData script{&holder, true, filler};
        OffsetNativeStrings native{texts, filler};
        // The filler is the same on both sides, so the strings meet the block ends at the same
        // places.
        EXPECT_TRUE(SameBytes(WriteStreamed<false>(native), WriteStreamed<false>(script))) << filler;
    }
}
