/*
 * Checks reading stored data into types whose fields differ from the stored ones. A test writes an
 * object to bytes, describes the stored layout in a type tree, and lets ReadSafe fill another type
 * by looking its fields up in that tree. Stored and wanted types share a type name but may differ
 * in field types, order or number. Most scenarios run in both byte orders, and s_Errors shows
 * whether a difference was accepted quietly or reported as corruption.
 */
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

#include "Runtime/Graphics/RectTransform/RectTransform.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Serialize/TransferTestTypes.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <string>
#include <vector>

using UI::RectTransform;

namespace
{
// One field "a" of type T in a structure "Single".
template <class T> struct Single
{
    T a = T();
    static const char* GetTypeString() { return "Single"; }
    // The member name becomes the stored field name, so two instantiations match by name and
    // differ only in the type of the value.
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(a); }
};

struct WithExtra
{
    SInt32 first = 0;
    std::string extra;
    SInt16 more = 0;
    float last = 0.0f;
    static const char* GetTypeString() { return "Record"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(first);
        TRANSFER(extra);
        TRANSFER(more);
        // Pads to a four-byte boundary after the two-byte field, so the position of last depends
        // on both the text length and the padding. A reader that skips the extra fields has to
        // account for both.
        transfer.Align();
        TRANSFER(last);
    }
};

struct WithoutExtra
{
    // The starting values differ from those the test stores, so a field the reader failed to fill
    // is noticed.
    SInt32 first = -1;
    float last = -1.0f;
    // No stored counterpart exists, so 77 must survive the read.
    SInt32 missing = 77;
    static const char* GetTypeString() { return "Record"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(first);
        TRANSFER(last);
        TRANSFER(missing);
    }
};

// Elements of variable size (OldItem), stored with a field the running code dropped and in
// another order.
struct NewItem
{
    SInt32 value = 0;
    std::string name;
    static const char* GetTypeString() { return "Item"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Requested before the name although the name comes first in the stored bytes, so the
        // reader cannot simply move forward.
        TRANSFER(value);
        TRANSFER(name);
    }
};
template <class Item> struct Inventory
{
    std::vector<Item> items;
    std::vector<SInt32> counts;
    static const char* GetTypeString() { return "Inventory"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(items);
        // Follows the items in the stream, so it comes out right only if the reader finds the true
        // end of the last item.
        TRANSFER(counts);
    }
};

class SafeBinaryReadTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        // What the rect transform registers when its class initialises.
        RegisterAllowNameConversion("RectTransform", "m_Position", "m_AnchoredPosition");
        InitializeStdConverters();
    }
    // Undoes the set-up in reverse: the converters go before the classes of the base fixture.
    void TearDown() override
    {
        CleanupStdConverters();
        RegisteredClassesTest::TearDown();
    }

    // Writes stored in the given byte order and reads it into wanted through stored's tree.
    template <class Stored, class Wanted>
    static bool ReadAs(Stored& stored, Wanted& wanted, bool swap, int flags = 0)
    {
        // The tree, the bytes and the read must use the same flags, or the tree would describe a
        // different layout. Byte order is a template argument for the writer but a flag for the
        // reader, so the swap flag is added only at the read.
        TypeTree tree;
        BuildTypeTree(stored, tree, flags);
        const dynamic_array<UInt8> bytes =
            swap ? WriteStreamed<true>(stored, flags) : WriteStreamed<false>(stored, flags);
        return ReadSafe(wanted, tree, bytes.data(), bytes.size(), flags | (swap ? kTransferSwapBytes : 0));
    }
};

TEST_F(SafeBinaryReadTest, PlainValuesConvertByValueOrStayWhenNoConversionExists)
{
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap);
        Single<SInt32> three;
        three.a = 3;
        Single<float> asFloat;
        ASSERT_TRUE(ReadAs(three, asFloat, swap));
        EXPECT_EQ(3.0f, asFloat.a);

        // Nothing converts a 64-bit integer to a 32-bit one here. The read still succeeds and the
        // target keeps its -7.
        Single<SInt64> wide;
        wide.a = 5;
        Single<SInt32> unchanged;
        unchanged.a = -7;
        ASSERT_TRUE(ReadAs(wide, unchanged, swap));
        EXPECT_EQ(-7, unchanged.a);

        Single<UInt8> storedBool; // a bool byte of 2, stored as "bool"
        storedBool.a = 2;
        TypeTree tree;
        BuildTypeTree(storedBool, tree);
        // Only the type name in the tree changes; the byte remains 2. The reader then takes the
        // route for a stored bool, and the result shows that the value is passed on as 2 and not
        // reduced to 1. A single byte has no order, so the same bytes serve both rounds.
        tree.AssignTypeString(tree.Root().Children(), "bool");
        const dynamic_array<UInt8> boolBytes = WriteStreamed<false>(storedBool);
        Single<SInt32> fromBool;
        ASSERT_TRUE(
            ReadSafe(fromBool, tree, boolBytes.data(), boolBytes.size(), swap ? kTransferSwapBytes : 0));
        EXPECT_EQ(2, fromBool.a);

        // 256 has a low byte of 0, so narrowing to a byte gives 0. The bool must still be true,
        // which shows that it is tested on the whole value and not on the narrowed one.
        Single<SInt32> big;
        big.a = 256;
        Single<UInt8> narrow;
        Single<bool> truth;
        ASSERT_TRUE(ReadAs(big, narrow, swap));
        ASSERT_TRUE(ReadAs(big, truth, swap));
        EXPECT_EQ(0, narrow.a);
        EXPECT_TRUE(truth.a);

        Single<double> precise;
        precise.a = 0.1;
        Single<float> rounded;
        ASSERT_TRUE(ReadAs(precise, rounded, swap));
        EXPECT_EQ(0.1f, rounded.a);
    }
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(SafeBinaryReadTest, ExtraStoredFieldsAreSkippedAndMissingOnesKeepTheirValues)
{
    for (bool swap : {false, true})
    {
        WithExtra stored;
        stored.first = 11;
        stored.extra = "in between";
        stored.more = 3;
        stored.last = 2.5f;
        WithoutExtra wanted;
        ASSERT_TRUE(ReadAs(stored, wanted, swap));
        EXPECT_EQ(11, wanted.first);
        EXPECT_EQ(2.5f, wanted.last);
        EXPECT_EQ(77, wanted.missing);
    }
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(SafeBinaryReadTest, VariableSizeElementsAreFoundByWalkingInBothByteOrders)
{
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap);
        Inventory<OldItem> stored;
        // Lengths of 0, 5 and 34 give each item a different size, so multiplying an index by one
        // item's size would miss the later items.
        const char* names[] = {"", "sword", "a much longer name than the others"};
        for (int i = 0; i < 3; ++i)
        {
            OldItem item;
            item.name = names[i];
            // The dropped field holds 1, 2, 3, which cannot be mistaken for the expected values
            // 100, 200, 300.
            item.tag = (SInt16)(i + 1);
            item.value = 100 * (i + 1);
            stored.items.push_back(item);
        }
        stored.counts = {4, 5, 6};
        Inventory<NewItem> wanted;
        ASSERT_TRUE(ReadAs(stored, wanted, swap));
        ASSERT_EQ(3u, wanted.items.size());
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(100 * (i + 1), wanted.items[i].value);
            EXPECT_EQ(names[i], wanted.items[i].name);
        }
        EXPECT_EQ(stored.counts, wanted.counts);

        // No elements: the container empties and nothing else is looked up.
        Inventory<OldItem> none;
        // Leaves old items in the target, so its emptiness afterwards has to come from the read.
        wanted.items.resize(2);
        ASSERT_TRUE(ReadAs(none, wanted, swap));
        EXPECT_TRUE(wanted.items.empty());
    }
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(SafeBinaryReadTest, RenamedFieldOfARectTransformFillsItsNewName)
{
    RectTransform* source = static_cast<RectTransform*>(ProduceNew(RectTransform::GetClassIDStatic()));
    source->Reset();
    source->SetAnchoredPosition(Vector2f(3.0f, -4.0f));
    for (bool swap : {false, true})
    {
        TypeTree tree;
        BuildTypeTree(*source, tree, kTransferSkipObjectLinks);
        TypeTreeIterator renamed = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_AnchoredPosition");
        ASSERT_FALSE(renamed.IsNull());
        // Names exist in the tree and not in the bytes, so this alone makes the data look as if it
        // was stored under the old name. The conversion registered in SetUp leads the request for
        // m_AnchoredPosition to it.
        tree.AssignNameString(renamed, "m_Position");
        const dynamic_array<UInt8> bytes = swap ? WriteStreamed<true>(*source, kTransferSkipObjectLinks)
                                                : WriteStreamed<false>(*source, kTransferSkipObjectLinks);

        // A fresh object for each round, reset to defaults, so the position cannot be left over
        // from the source or the round before.
        RectTransform* read = static_cast<RectTransform*>(ProduceNew(RectTransform::GetClassIDStatic()));
        read->Reset();
        ASSERT_TRUE(ReadSafe(*read, tree, bytes.data(), bytes.size(),
                             kTransferSkipObjectLinks | (swap ? kTransferSwapBytes : 0)));
        EXPECT_EQ(Vector2f(3.0f, -4.0f), read->GetAnchoredPosition());
        // A field that was not renamed must still be matched as usual.
        EXPECT_EQ(source->GetPivot(), read->GetPivot());
    }
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(SafeBinaryReadTest, CorruptCountsAndPositionsStopTheReadWithOneMessage)
{
    Inventory<OldItem> stored;
    OldItem item;
    item.name = "x";
    stored.items.assign(2, item);
    stored.counts = {1, 2};
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const dynamic_array<UInt8> good = WriteStreamed<false>(stored);
    struct Case
    {
        const char* what;
        size_t offset; // of the damaged word: 0 the item count, 4 the first name's length
        SInt32 value;
        size_t cut; // bytes taken off the end
    };
    // The first three damage a length word. The last writes the correct count of 2 over itself, so
    // its only defect is the missing final byte, which belongs to the last entry of counts.
    const Case cases[] = {
        {"item count beyond the data", 0, 1000, 0},
        {"negative item count", 0, -2, 0},
        {"name longer than the data", 4, 0x40000000, 0},
        {"one byte short", 0, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Errors are counted per case: a read that fails must report once, not once for each field
        // after the damage.
        s_Errors.clear();
        // Starts from the intact bytes each time, so damage does not add up from case to case.
        dynamic_array<UInt8> bytes = good;
        // Copies the word in the machine's own byte order, which matches the unswapped writer.
        memcpy(bytes.data() + c.offset, &c.value, 4);
        Inventory<NewItem> wanted;
        wanted.counts = {9};
        EXPECT_FALSE(ReadSafe(wanted, tree, bytes.data(), bytes.size() - c.cut));
        ASSERT_EQ(1u, s_Errors.size());
        EXPECT_EQ(MemoryStreamCorruptedMessage(), s_Errors[0]);
    }
}
} // namespace

namespace
{
// A fixed-size element whose requests depend on its own data.
struct Shape
{
    SInt32 kind = 0;
    float radius = 0.0f;
    SInt32 retired = 0;
    float size = 0.0f;
    static const char* GetTypeString() { return "Shape"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Has to come first, since a read decides by its value whether to ask for the radius.
        TRANSFER(kind);
        // Writing, and passes that neither read nor write, visit every field, so each stored
        // element has the same four fields and 16 bytes. A read asks for the radius only when kind
        // is 1.
        if (kind == 1 || transfer.IsWriting() || !transfer.IsReading())
            TRANSFER(radius);
        // Stored but not requested by a read, so it keeps its initial 0.
        if (transfer.IsWriting() || !transfer.IsReading())
            TRANSFER(retired);
        TRANSFER(size);
    }
};

TEST_F(SafeBinaryReadTest, FixedSizeElementsReadByPositionEvenWhenTheirRequestsDiffer)
{
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap);
        Inventory<Shape> stored;
        for (int i = 0; i < 6; ++i)
        {
            Shape shape;
            // Gives kinds 0, 1, 0, 0, 1, 0. The first element does not ask for its radius but the
            // second does, so the requests of one element cannot be assumed for the next. After
            // the four-byte count, element i starts at 4 + 16 * i, for example at 52 for i = 3.
            shape.kind = i % 3 == 1 ? 1 : 0;
            shape.radius = 0.5f * (float)i;
            shape.retired = 99;
            shape.size = (float)(i + 10);
            stored.items.push_back(shape);
        }
        Inventory<Shape> wanted;
        ASSERT_TRUE(ReadAs(stored, wanted, swap));
        ASSERT_EQ(6u, wanted.items.size());
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(stored.items[i].kind, wanted.items[i].kind);
            // Element 2 has a stored radius of 1.0 but is expected to show 0, because its kind
            // never asks for it; element 4 gets its 2.0.
            EXPECT_EQ(stored.items[i].kind == 1 ? stored.items[i].radius : 0.0f, wanted.items[i].radius);
            EXPECT_EQ(0, wanted.items[i].retired);
            EXPECT_EQ(stored.items[i].size, wanted.items[i].size);
        }
    }
    EXPECT_TRUE(s_Errors.empty());
}

// Fixed-size elements whose replayed fields are read in place (plain values of the stored type,
// bools, both byte orders) or still converted (a stored int asked for as a float).
struct StoredTick
{
    SInt32 count = 0;
    bool on = false;
    SInt16 step = 0;
    double when = 0.0;
    static const char* GetTypeString() { return "Tick"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The stream follows this order and not that of the members: 4 + 8 + 2 + 1 bytes with no
        // padding call. At 15 bytes an element, later values fall on odd positions.
        TRANSFER(count);
        TRANSFER(when);
        TRANSFER(step);
        TRANSFER(on);
    }
};
struct WantedTick
{
    float count = -1.0f;
    bool on = true;
    SInt16 step = -1;
    double when = -1.0;
    static const char* GetTypeString() { return "Tick"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The one field whose type differs from the stored one, so it needs a conversion while its
        // neighbours can be taken as they are.
        TRANSFER(count);
        TRANSFER(when);
        TRANSFER(step);
        TRANSFER(on);
    }
};

TEST_F(SafeBinaryReadTest, ReplayedElementsReadPlainValuesInPlaceAndStillConvert)
{
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap);
        Inventory<StoredTick> stored;
        for (int i = 0; i < 5; ++i)
        {
            StoredTick tick;
            // Gives -1, 999, 1999, 2999 and 3999, all exact as floats, so the comparison below
            // needs no tolerance.
            tick.count = 1000 * i - 1;
            tick.on = i % 2 == 0;
            // From -300 on, the two bytes of these values differ, so a missed byte swap changes
            // the result.
            tick.step = (SInt16)(-300 * i);
            tick.when = 0.25 * i;
            stored.items.push_back(tick);
        }
        stored.counts = {7, 8};
        Inventory<WantedTick> wanted;
        ASSERT_TRUE(ReadAs(stored, wanted, swap));
        ASSERT_EQ(5u, wanted.items.size());
        for (int i = 0; i < 5; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ((float)stored.items[i].count, wanted.items[i].count);
            EXPECT_EQ(stored.items[i].on, wanted.items[i].on);
            EXPECT_EQ(stored.items[i].step, wanted.items[i].step);
            EXPECT_EQ(stored.items[i].when, wanted.items[i].when);
        }
        EXPECT_EQ(stored.counts, wanted.counts);
    }
    EXPECT_TRUE(s_Errors.empty());
}
} // namespace

namespace
{
// A raw block whose size is known before its memory.
struct RawBlock
{
    std::vector<UInt8> bytes;
    SInt32 after = 0;
    static const char* GetTypeString() { return "RawBlock"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        SInt32 size = (SInt32)bytes.size();
        // Passed by address because a read stores the count here, while a write takes it from
        // here.
        transfer.TransferTypeless(&size, "m_Data");
        // Must stand between the two calls: the count is known only after the first, and the
        // second needs memory of that size to fill.
        if (transfer.IsReading())
            bytes.resize((size_t)size);
        // An empty vector has no first element to take the address of, so null is passed with a
        // size of 0.
        transfer.TransferTypelessData(size, bytes.empty() ? nullptr : &bytes[0]);
        TRANSFER(after);
    }
};

TEST_F(SafeBinaryReadTest, TypelessDataIsCountedAlignedAndReadByBothReaders)
{
    RawBlock stored;
    stored.bytes = {1, 2, 3, 4, 5};
    stored.after = -9;
    TypeTree tree;
    BuildTypeTree(stored, tree);
    // The block is the first field of the root. Its align flag is what tells a reader working from
    // the tree that padding follows the bytes.
    const TypeTreeIterator data = tree.Root().Children();
    EXPECT_STREQ("TypelessData", data.Type());
    EXPECT_TRUE(data->m_IsArray);
    EXPECT_EQ((UInt32)kMetaAlignBytes, data->m_MetaFlag & kMetaAlignBytes);
    for (bool swap : {false, true})
    {
        const dynamic_array<UInt8> bytes = swap ? WriteStreamed<true>(stored) : WriteStreamed<false>(stored);
        // Count, five bytes, three bytes of padding up to the next multiple of four, then the
        // integer: 16 in all.
        EXPECT_EQ(4u + 5u + 3u + 4u, bytes.size());
        RawBlock streamed;
        // This reader gets no tree and relies on Transfer making the same calls as the writer. The
        // value after the block shows that the padding was skipped, here as in the tree-based read
        // below.
        swap ? ReadStreamed<true>(streamed, bytes) : ReadStreamed<false>(streamed, bytes);
        EXPECT_EQ(stored.bytes, streamed.bytes);
        EXPECT_EQ(-9, streamed.after);
        RawBlock safe;
        ASSERT_TRUE(ReadSafe(safe, tree, bytes.data(), bytes.size(), swap ? kTransferSwapBytes : 0));
        EXPECT_EQ(stored.bytes, safe.bytes);
        EXPECT_EQ(-9, safe.after);
    }
    EXPECT_TRUE(s_Errors.empty());
}
} // namespace
