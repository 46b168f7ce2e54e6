// The table, rows, cells and filter queries on the wire, and what a reader refuses.
#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/StringCompressor.h"
#include "RakNet/Sources/TableSerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using DataStructures::Table;
using RakNet::BitStream;
using RakNet::TableSerializer;

namespace
{
// Whole bytes are copied, so a last byte that is partly used comes along: 65 bits give nine bytes.
std::vector<unsigned char> StreamBytes(const BitStream& bs)
{
    return std::vector<unsigned char>(bs.GetData(), bs.GetData() + bs.GetNumberOfBytesUsed());
}

struct TableSerializerTests : public ::testing::Test
{
    // Names and string cells are coded by the shared compressor, and one test calls its Instance()
    // directly, so a reference is held while each test runs and given back in TearDown.
    void SetUp() override { RakNet::StringCompressor::AddReference(); }
    void TearDown() override { RakNet::StringCompressor::RemoveReference(); }
};
} // namespace

TEST_F(TableSerializerTests, WireFormOfTablesAndCells)
{
    Table empty;
    BitStream bs;
    TableSerializer::SerializeTable(&empty, &bs);
    // Two 32-bit counts, columns and rows, are written even for an empty table.
    EXPECT_EQ(bs.GetNumberOfBitsUsed(), 64u);
    EXPECT_EQ(StreamBytes(bs), std::vector<unsigned char>(8, 0));
    Table back;
    // A column put here beforehand shows that reading replaces the table's contents instead of
    // adding to them.
    back.AddColumn("old", Table::NUMERIC);
    ASSERT_TRUE(TableSerializer::DeserializeTable(&bs, &back));
    EXPECT_EQ(back.GetColumnCount(), 0u);

    Table::Cell one;
    one.Set(1.0);
    BitStream number;
    TableSerializer::SerializeCell(&number, &one, Table::NUMERIC);
    EXPECT_EQ(number.GetNumberOfBitsUsed(), 65u);
    // A 0 bit for "not empty" comes first and moves the double down by one bit. 1.0 is 3F F0
    // followed by zeros, so the bytes become 1F F8 and zeros, nine in all.
    EXPECT_EQ(StreamBytes(number), (std::vector<unsigned char>{0x1F, 0xF8, 0, 0, 0, 0, 0, 0, 0}));
    Table::Cell nothing;
    BitStream emptyCell;
    TableSerializer::SerializeCell(&emptyCell, &nothing, Table::STRING);
    // An empty cell costs its flag and nothing more.
    EXPECT_EQ(emptyCell.GetNumberOfBitsUsed(), 1u);

    // Binary after one used bit: flag, u32 3, padding, the bytes.
    Table::Cell binary;
    binary.Set("\xAA\xBB\xCC", 3);
    BitStream bin;
    bin.Write(true);
    TableSerializer::SerializeCell(&bin, &binary, Table::BINARY);
    // The used bit, the flag and the 32-bit length take 34 bits. The two ones of the length 3 land
    // at the top of the fifth byte, C0, and six padding bits bring the data to a byte boundary.
    EXPECT_EQ(StreamBytes(bin), (std::vector<unsigned char>{0x80, 0, 0, 0, 0xC0, 0xAA, 0xBB, 0xCC}));
    // The reader must skip the same leading bit, or the flag, the length and the padding would all
    // be read from the wrong place.
    bin.IgnoreBits(1);
    Table::Cell read;
    ASSERT_TRUE(TableSerializer::DeserializeCell(&bin, &read, Table::BINARY));
    // For a binary cell the number field holds the byte length.
    EXPECT_EQ(read.i, 3);
    EXPECT_EQ(memcmp(read.c, "\xAA\xBB\xCC", 3), 0);
}

TEST_F(TableSerializerTests, TableRoundTripsAndNamesAreCut)
{
    Table t;
    t.AddColumn("name", Table::STRING);
    t.AddColumn("score", Table::NUMERIC);
    t.AddColumn("blob", Table::BINARY);
    t.AddColumn("handle", Table::POINTER);
    // The table itself keeps up to 63 characters of a name, so the cut from 40 to 31 seen below
    // happens on the way through the stream.
    t.AddColumn(std::string(40, 'c').c_str(), Table::NUMERIC);
    Table::Row* row = t.AddRow(9);
    row->UpdateCell(0, "hello");
    row->UpdateCell(1, 2.25);
    row->UpdateCell(2, 2, "\x00\x01");
    row->cells[3]->SetPtr(0xDEADBEEF);
    // Only the score is filled in; the other four cells must come back empty, not as zero or "".
    t.AddRow(3)->UpdateCell(1, -1.0);
    BitStream bs;
    TableSerializer::SerializeTable(&t, &bs);
    Table back;
    ASSERT_TRUE(TableSerializer::DeserializeTable(bs.GetData(), bs.GetNumberOfBytesUsed(), &back));
    ASSERT_EQ(back.GetColumnCount(), 5u);
    EXPECT_EQ(std::string(back.ColumnName(4)), std::string(31, 'c'));
    EXPECT_EQ(back.GetColumnType(3), Table::POINTER);
    ASSERT_EQ(back.GetRowCount(), 2u);
    const Table::Row* r = back.GetRowByID(9);
    EXPECT_STREQ(r->cells[0]->c, "hello");
    EXPECT_EQ(r->cells[1]->i, 2.25);
    EXPECT_EQ(r->cells[2]->i, 2);
    EXPECT_EQ(r->cells[3]->ptr, 0xDEADBEEFu);
    EXPECT_TRUE(r->cells[4]->isEmpty);
    EXPECT_EQ(back.GetRowByID(3)->cells[1]->i, -1.0);
    EXPECT_TRUE(back.GetRowByID(3)->cells[0]->isEmpty);

    // Skipped columns leave gaps in the indices and are read into the full table's columns.
    DataStructures::List<int> skip;
    // Leaves out column 1, the score, so the cells that are sent carry the indices 0, 2, 3 and 4.
    skip.Insert(1, __FILE__, __LINE__);
    BitStream partial;
    // The row goes out under id 11 instead of its own 9, because the receiving table already has a
    // row 9.
    TableSerializer::SerializeRow(row, 11, t.GetColumns(), &partial, skip);
    ASSERT_TRUE(TableSerializer::DeserializeRow(&partial, &back));
    EXPECT_TRUE(back.GetRowByID(11)->cells[1]->isEmpty);
    EXPECT_STREQ(back.GetRowByID(11)->cells[0]->c, "hello");
    partial.ResetReadPointer();
    // The same bytes were read well a moment ago, but row 11 now exists and a table refuses a
    // second row with the same id.
    EXPECT_FALSE(TableSerializer::DeserializeRow(&partial, &back));
}

TEST_F(TableSerializerTests, ReadersRefuseCountsBeforeAllocating)
{
    // Writes the opening of a table by hand: the column count, a name and type per column, then
    // the row count. Without the columns it serves for counts that are refused before any column
    // is read.
    auto header = [](BitStream& bs, unsigned columns, unsigned rows, bool withColumns) {
        bs.Write(columns);
        if (withColumns)
            for (unsigned i = 0; i < columns; ++i)
            {
                RakNet::StringCompressor::Instance()->EncodeString("c", 64, &bs, 0);
                bs.Write((unsigned char)Table::BINARY);
            }
        bs.Write(rows);
    };
    Table t;
    t.AddColumn("kept", Table::NUMERIC);
    BitStream tooManyColumns;
    header(tooManyColumns, 10001, 0, false);
    EXPECT_FALSE(TableSerializer::DeserializeTable(&tooManyColumns, &t));
    // The refused count leaves the old column in place, so the check comes before the table is
    // cleared.
    EXPECT_EQ(t.GetColumnCount(), 1u);
    BitStream tooManyRows;
    header(tooManyRows, 1, 100001, true);
    EXPECT_FALSE(TableSerializer::DeserializeTable(&tooManyRows, &t));
    EXPECT_EQ(t.GetRowCount(), 0u);
    // 10⁹ one-byte cells claimed: refused on the counts alone.
    BitStream product;
    header(product, 10000, 100000, true);
    EXPECT_FALSE(TableSerializer::DeserializeTable(&product, &t));
    EXPECT_EQ(t.GetRowCount(), 0u);

    // A row naming a column past the last, and one with a binary cell longer than the stream.
    struct Case
    {
        unsigned index;
        // The length the cell claims; one byte of data follows it in each case.
        unsigned length;
    };
    // One column means index 0 is the last valid one, so index 1 is refused. The other two name a
    // valid column but claim 4 and 10000001 bytes where one is present.
    for (const Case c : {Case{1, 1}, Case{0, 4}, Case{0, 10000001}})
    {
        BitStream bs;
        header(bs, 1, 1, true);
        // The row by hand: id 5, one cell, its column index, a false flag for "not empty", the
        // length, padding, then the single data byte.
        bs.Write(5u);
        bs.Write(1u);
        bs.Write(c.index);
        bs.Write(false);
        bs.Write(c.length);
        bs.AlignWriteToByteBoundary();
        bs.Write((unsigned char)7);
        Table out;
        EXPECT_FALSE(TableSerializer::DeserializeTable(&bs, &out)) << c.index << " " << c.length;
        // A row that fails part way must not stay behind in the table.
        EXPECT_EQ(out.GetRowByID(5), nullptr);
    }
    // The total-bytes cap across cells.
    Table big;
    big.AddColumn("b", Table::BINARY);
    std::string blob(1000, 'x');
    for (unsigned i = 0; i < 20; ++i)
        big.AddRow(i)->UpdateCell(0, (int)blob.size(), blob.data());
    BitStream bs;
    TableSerializer::SerializeTable(&big, &bs);
    // The limits are static and outlast this call. The twenty cells hold 20000 bytes together,
    // twice the cap, though each one alone is far below it.
    TableSerializer::SetReadLimits(1000000, 10000);
    Table out;
    EXPECT_FALSE(TableSerializer::DeserializeTable(&bs, &out));
    // Rows read before the cap was reached may remain, so the exact count is left open.
    EXPECT_LT(out.GetRowCount(), 20u);
    // Raises the cap to 16777216 bytes again, for the read below and for later tests in the same
    // process.
    TableSerializer::SetReadLimits(1000000, 16u << 20);
    bs.ResetReadPointer();
    // The table may still hold rows of the failed read; their ids would clash if they were not
    // dropped first.
    EXPECT_TRUE(TableSerializer::DeserializeTable(&bs, &out));
}

TEST_F(TableSerializerTests, FilterQueryLists)
{
    // The third value is never set, so it is an empty cell and must arrive as one.
    Table::Cell values[3];
    values[0].Set(4.0);
    values[1].Set("text");
    Table::FilterQuery queries[3] = {Table::FilterQuery(1, &values[0], Table::QF_GREATER_THAN),
                                     Table::FilterQuery(2, &values[1], Table::QF_EQUAL),
                                     Table::FilterQuery(3, &values[2], Table::QF_IS_EMPTY)};
    const std::string longName(40, 'n');
    strcpy(queries[1].columnName, longName.c_str());
    BitStream bs;
    TableSerializer::SerializeFilterQueryList(&bs, queries, 3, 3);
    Table::FilterQuery* read = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(TableSerializer::DeserializeFilterQueryList(&bs, &read, &count, 3, 1));
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(read[0].columnIndex, 1u);
    EXPECT_EQ(read[0].operation, Table::QF_GREATER_THAN);
    EXPECT_EQ(read[0].cellValue->i, 4.0);
    // All 40 characters arrive: a query's column name is not cut to 31 as a table's is.
    EXPECT_EQ(std::string(read[1].columnName), longName);
    EXPECT_STREQ(read[1].cellValue->c, "text");
    EXPECT_TRUE(read[2].cellValue->isEmpty);
    // The last argument asked for one spare entry, which makes index 3 valid although the count is
    // 3. Its cell pointer is null.
    EXPECT_EQ(read[3].cellValue, nullptr);
    TableSerializer::DeallocateQueryList(read, count);

    bs.ResetReadPointer();
    // A limit of 2 reads two of the three queries and succeeds, with the bits of the third left
    // unread.
    ASSERT_TRUE(TableSerializer::DeserializeFilterQueryList(&bs, &read, &count, 2));
    EXPECT_EQ(count, 2u);
    EXPECT_GT(bs.GetNumberOfUnreadBits(), 0u);
    TableSerializer::DeallocateQueryList(read, count);

    BitStream none;
    TableSerializer::SerializeFilterQueryList(&none, nullptr, 5, 5);
    ASSERT_TRUE(TableSerializer::DeserializeFilterQueryList(&none, &read, &count, 5, 2));
    EXPECT_EQ(count, 0u);
    // The two spare entries give a real array even for a count of zero, so it has to be released
    // as well.
    ASSERT_NE(read, nullptr);
    TableSerializer::DeallocateQueryList(read, count);
    ASSERT_TRUE(TableSerializer::DeserializeFilterQueryList(&none, &read, &count, 5, 0) == false);

    // A count far beyond the stream fails before the array is made.
    BitStream huge;
    huge.Write(true);
    huge.WriteCompressed(4000000000u);
    // The limit passed here is the largest unsigned value and lets the count of 4000000000 pass,
    // so the refusal has to come from the size of the stream.
    EXPECT_FALSE(TableSerializer::DeserializeFilterQueryList(&huge, &read, &count, 0xFFFFFFFFu));
    // The failed call resets the pointer, which would otherwise still point at the list released
    // above.
    EXPECT_EQ(read, nullptr);
}
