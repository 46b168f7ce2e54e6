// The transport's table: columns, rows, free ids, queries, sorting and the text form.
#include "RakNet/Sources/DS_Table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using DataStructures::Table;

namespace
{
// (name: string, score: number, level: number), rows 1..4 with score 5, 20, empty, 20.
struct TransportTableTests : public ::testing::Test
{
    void SetUp() override
    {
        table.AddColumn("name", Table::STRING);
        table.AddColumn("score", Table::NUMERIC);
        table.AddColumn("level", Table::NUMERIC);
        const char* names[] = {"d", "b", "c", "a"};
        // The -1 marks a score that is left out, which gives row 3 its empty cell.
        const int scores[] = {5, 20, -1, 20};
        for (unsigned i = 0; i < 4; ++i)
        {
            Table::Row* row = table.AddRow(i + 1);
            row->UpdateCell(0, names[i]);
            if (scores[i] >= 0)
                row->UpdateCell(1, (double)scores[i]);
            // Levels are 0, 10, 20 and 30 for the rows 1 to 4.
            row->UpdateCell(2, (double)(i * 10));
        }
    }
    // Reads ids by position until no row is returned. Positions run in ascending id order, so
    // results can be compared as plain vectors.
    std::vector<unsigned> Ids(const Table& t)
    {
        std::vector<unsigned> ids;
        unsigned key;
        for (unsigned i = 0; t.GetRowByIndex(i, &key) != nullptr; ++i)
            ids.push_back(key);
        return ids;
    }
    Table table;
};
} // namespace

TEST_F(TransportTableTests, ColumnsRowsAndFreeIds)
{
    Table t;
    // An empty or null name adds nothing and gives the largest unsigned value; the first real
    // column is still number 0.
    EXPECT_EQ(t.AddColumn("", Table::NUMERIC), (unsigned)-1);
    EXPECT_EQ(t.AddColumn(nullptr, Table::NUMERIC), (unsigned)-1);
    EXPECT_EQ(t.AddColumn("a", Table::NUMERIC), 0u);
    ASSERT_NE(t.AddRow(7), nullptr);
    // An id in use is refused with null, and the row already there stays.
    EXPECT_EQ(t.AddRow(7), nullptr);
    EXPECT_EQ(t.GetRowCount(), 1u);
    // Added while a row exists, so that row must grow an empty cell to stay as wide as the table.
    // The name is cut from 80 characters to 63.
    EXPECT_EQ(t.AddColumn(std::string(80, 'n').c_str(), Table::STRING), 1u);
    EXPECT_EQ(strlen(t.ColumnName(1)), 63u);
    ASSERT_EQ(t.GetRowByID(7)->cells.Size(), 2u);
    EXPECT_TRUE(t.GetRowByID(7)->cells[1]->isEmpty);
    EXPECT_EQ(t.ColumnIndex("a"), 0u);
    EXPECT_EQ(t.ColumnIndex("A"), (unsigned)-1);
    // A column number past the end reads as NUMERIC, so the type alone does not prove that a
    // column exists.
    EXPECT_EQ(t.GetColumnType(9), Table::NUMERIC);
    EXPECT_FALSE(t.UpdateCell(8, 0, 3));
    EXPECT_TRUE(t.UpdateCell(7, 0, 3));

    // The free id is the first gap after the lowest id in use, not the lowest free number: 5, 6, 8
    // gives 7, and 5 alone gives 6 although 0 is free. An empty table gives 0.
    const std::vector<std::pair<std::vector<unsigned>, unsigned>> cases = {
        {{}, 0}, {{5, 6, 8}, 7}, {{0, 1, 2}, 3}, {{5}, 6}};
    for (const auto& c : cases)
    {
        Table ids;
        for (unsigned id : c.first)
            ids.AddRow(id);
        EXPECT_EQ(ids.GetAvailableRowId(), c.second);
    }
    // Enough rows for several pages of the row tree.
    Table many;
    // Ids go in from high to low with 500 left out, so 999 rows exist and the last position is
    // 998, holding id 1000.
    for (unsigned id = 1000; id > 0; --id)
        if (id != 500)
            many.AddRow(id);
    EXPECT_EQ(many.GetAvailableRowId(), 500u);
    unsigned key = 0;
    ASSERT_NE(many.GetRowByIndex(998, &key), nullptr);
    EXPECT_EQ(key, 1000u);
    EXPECT_EQ(many.GetRowByIndex(999, &key), nullptr);
    EXPECT_TRUE(many.RemoveRow(1));
    EXPECT_FALSE(many.RemoveRow(1));
}

TEST_F(TransportTableTests, CellsCopyAndRefuseShortBuffers)
{
    Table::Cell a;
    EXPECT_TRUE(a.isEmpty);
    a.Set("hello");
    // A text's stored length counts the terminator: five letters and one.
    EXPECT_EQ(a.i, 6);
    Table::Cell b(a);
    // Changing the source after the copy shows that the copy has its own text.
    a.Set(1.5);
    char text[4];
    b.Get(text, sizeof(text));
    EXPECT_STREQ(text, "hel");
    Table::Cell binary;
    binary.Set("\x01\x02\x03\x04\x05", 5);
    EXPECT_EQ(binary.EstimateColumnType(), Table::BINARY);
    char bytes[5];
    int length = -1;
    // Binary data is refused whole when the buffer is short, unlike text, which is cut to fit. The
    // length is then set to 0 instead of keeping its old value.
    EXPECT_FALSE(binary.Get(bytes, &length, 4));
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(binary.Get(bytes, &length, 5));
    EXPECT_EQ(length, 5);
    EXPECT_EQ(bytes[4], 5);
    char shown[32];
    binary.ToString(Table::BINARY, shown, sizeof(shown));
    EXPECT_STREQ(shown, "<Binary>");
    a.ToString(Table::NUMERIC, shown, sizeof(shown));
    EXPECT_STREQ(shown, "1.500000");
}

TEST_F(TransportTableTests, SubsetAndFilters)
{
    Table result;
    // The order given here is the column order of the result: level first, then name. 9 matches no
    // column and is skipped.
    unsigned subset[] = {2, 0, 9};
    table.QueryTable(subset, 3, nullptr, 0, nullptr, 0, &result);
    ASSERT_EQ(result.GetColumnCount(), 2u);
    EXPECT_STREQ(result.ColumnName(0), "level");
    EXPECT_EQ(result.GetColumnType(0), Table::NUMERIC);
    EXPECT_STREQ(result.ColumnName(1), "name");
    EXPECT_EQ(result.GetColumnType(1), Table::STRING);
    EXPECT_EQ(result.GetRowByID(2)->cells[0]->i, 10);
    EXPECT_STREQ(result.GetRowByID(2)->cells[1]->c, "b");

    Table::Cell ten;
    ten.Set(10);
    Table::Cell twenty;
    twenty.Set(20);
    Table::Cell text;
    text.Set("b");
    struct Case
    {
        const char* column;
        // Counts only when the column name is empty: the "score" cases carry index 0, which is the
        // name column, and still filter on the score.
        unsigned index;
        Table::Cell* value;
        Table::FilterQueryType op;
        std::vector<unsigned> ids;
    };
    // An empty cell fails each comparison with a value, even "not equal": row 3 has no score, so
    // not equal to 20 leaves row 1 alone. A column that does not exist acts as empty in all rows,
    // so it passes the empty test and fails "equal".
    const std::vector<Case> cases = {
        {"score", 0, &ten, Table::QF_GREATER_THAN, {2, 4}},
        {"score", 0, nullptr, Table::QF_IS_EMPTY, {3}},
        {"score", 0, nullptr, Table::QF_NOT_EMPTY, {1, 2, 4}},
        {"", 1, &twenty, Table::QF_LESS_THAN_OR_EQUAL, {1, 2, 4}},
        {"", 1, &twenty, Table::QF_NOT_EQUAL, {1}},
        {"name", 0, &text, Table::QF_GREATER_THAN, {1, 3}},
        {"missing", 0, &ten, Table::QF_EQUAL, {}},
        {"missing", 0, nullptr, Table::QF_IS_EMPTY, {1, 2, 3, 4}},
        {"", 9, nullptr, Table::QF_IS_EMPTY, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        Table::FilterQuery f(c.index, c.value, c.op);
        strcpy(f.columnName, c.column);
        // The same result table serves all the cases, and each query replaces what the last one
        // left.
        table.QueryTable(nullptr, 0, &f, 1, nullptr, 0, &result);
        EXPECT_EQ(Ids(result), c.ids) << c.column << " " << c.op;
    }
    // Every filter must let the row through; row ids are visited in the order given.
    Table::FilterQuery both[2] = {Table::FilterQuery(1, &ten, Table::QF_GREATER_THAN),
                                  Table::FilterQuery(0, &text, Table::QF_EQUAL)};
    table.QueryTable(nullptr, 0, both, 2, nullptr, 0, &result);
    EXPECT_EQ(Ids(result), (std::vector<unsigned>{2}));
    // Id 9 has no row and is passed over. The result lists 1 before 4 because a table keeps its
    // rows by id.
    unsigned rowIds[] = {4, 9, 1};
    table.QueryTable(nullptr, 0, nullptr, 0, rowIds, 3, &result);
    EXPECT_EQ(Ids(result), (std::vector<unsigned>{1, 4}));
}

TEST_F(TransportTableTests, SortingPutsEmptyCellsLast)
{
    // SortTable writes one pointer per row, so the array needs a place for each of the four rows.
    Table::Row* out[4];
    auto sortedIds = [&](std::vector<Table::SortQuery> queries) {
        table.SortTable(queries.data(), (unsigned)queries.size(), out);
        std::vector<unsigned> ids;
        for (Table::Row* row : out)
            for (unsigned i = 0;; ++i)
            {
                unsigned key;
                // Finds the id by comparing pointers, since the sort hands out the table's own
                // rows and not copies. The search ends only on a match, so each pointer must
                // belong to this table.
                if (table.GetRowByIndex(i, &key) == row)
                {
                    ids.push_back(key);
                    break;
                }
            }
        return ids;
    };
    // Falling scores put 2 and 4 (both 20) before 1 (5). The tie goes to the names, "a" for row 4
    // and "b" for row 2, and row 3 without a score comes last.
    EXPECT_EQ(sortedIds({{1, Table::QS_DECREASING_ORDER}, {0, Table::QS_INCREASING_ORDER}}),
              (std::vector<unsigned>{4, 2, 1, 3}));
    // Rows 2 and 4 tie here, so only the last place, held by the empty score, is checked.
    EXPECT_EQ(sortedIds({{1, Table::QS_INCREASING_ORDER}}).back(), 3u);
    EXPECT_EQ(sortedIds({{0, Table::QS_INCREASING_ORDER}}), (std::vector<unsigned>{4, 2, 3, 1}));
    // Column 7 does not exist, and the rows come out in id order.
    EXPECT_EQ(sortedIds({{7, Table::QS_INCREASING_ORDER}}), (std::vector<unsigned>{1, 2, 3, 4}));
}

TEST_F(TransportTableTests, PrintingRowsAndHeaders)
{
    Table t;
    t.AddColumn("level", Table::NUMERIC);
    t.AddColumn("name", Table::STRING);
    t.AddColumn("extra", Table::NUMERIC);
    Table::Row* row = t.AddRow(1);
    row->UpdateCell(0, 3.5);
    row->UpdateCell(1, "ab");
    char out[64];
    t.PrintRow(out, sizeof(out), ',', false, row);
    // The third cell was never set, so it prints as nothing and leaves a comma at the end.
    EXPECT_STREQ(out, "3.500000,ab,");
    // The size includes the terminator: six bytes hold five characters, cut in the middle of the
    // number.
    t.PrintRow(out, 6, ',', false, row);
    EXPECT_STREQ(out, "3.500");
    t.PrintColumnHeaders(out, sizeof(out), '|');
    EXPECT_STREQ(out, "level|name|extra");
    // Eleven characters fit, exactly up to the second separator.
    t.PrintColumnHeaders(out, 12, '|');
    EXPECT_STREQ(out, "level|name|");
    // This row has no cells while the table has three columns, so a message is printed in place of
    // the values.
    Table::Row stray;
    t.PrintRow(out, sizeof(out), ',', false, &stray);
    EXPECT_STREQ(out, "Cell width does not match column width.\n");

    Table copy;
    // The copy gets its own rows and cells, so removing a column from the source below does not
    // reach it.
    copy = t;
    EXPECT_EQ(copy.GetColumnCount(), 3u);
    EXPECT_STREQ(copy.GetRowByID(1)->cells[1]->c, "ab");
    // Later columns move down by one, and each row loses the matching cell, so rows stay as wide
    // as the table.
    t.RemoveColumn(0);
    EXPECT_STREQ(t.ColumnName(0), "name");
    EXPECT_EQ(t.GetRowByID(1)->cells.Size(), 2u);
}
