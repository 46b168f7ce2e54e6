/*
 * Implements an in-memory table: a list of typed columns, and rows kept by id in a tree whose
 * linked pages are walked for whole-table work. Each row has one heap cell per column at the same
 * position; AddColumn, RemoveColumn and the AddRow overloads keep the two lists in step, and
 * queries, sorting and printing rely on that. A cell does not record its type, so its content is
 * read according to the column's type. QueryTable filters rows through RowPasses and copies them
 * into a result table, while SortTable only hands out pointers to this table's rows.
 */
#include "RakNet/Sources/DS_Table.h"

#include "RakNet/Sources/RakMemoryOverride.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace DataStructures
{
namespace
{
const char kFile[] = "RakNet/Sources/DS_Table";
const unsigned kNone = (unsigned)-1;

char* CopyBytes(const char* data, size_t length)
{
    char* copy = (char*)rakMalloc_Ex(length, kFile, __LINE__);
    if (copy != nullptr)
        memcpy(copy, data, length);
    return copy;
}

// Appends text to out (used bytes so far, outLength its room), cut to fit; false when cut.
bool Append(char* out, size_t& used, size_t outLength, const char* text)
{
    const size_t length = strlen(text);
    // One byte is kept for the terminator, so used must stay below outLength. With outLength 8,
    // used 5 and the text abcd, room is 2: two characters are copied, used becomes 7 and the
    // result is false.
    const size_t room = outLength - 1 - used;
    const size_t n = length < room ? length : room;
    memcpy(out + used, text, n);
    used += n;
    out[used] = 0;
    return n == length;
}
} // namespace

// ---- cells ----

Table::Cell::Cell()
    : isEmpty(true)
    , i(0)
    , c(nullptr)
    , ptr(0)
{
}

Table::Cell::~Cell()
{
    Clear();
}

// Delegating to the default constructor makes c null first; the setters begin with Clear, which
// would otherwise free an uninitialised pointer.
Table::Cell::Cell(double numericValue, char* charValue, uint32_t p, ColumnType type)
    : Cell()
{
    SetByType(numericValue, charValue, p, type);
}

Table::Cell::Cell(const Cell& input)
    : isEmpty(input.isEmpty)
    , i(input.i)
    , c(nullptr)
    , ptr(input.ptr)
{
    if (input.c != nullptr && input.i > 0)
        c = CopyBytes(input.c, (size_t)input.i);
}

Table::Cell& Table::Cell::operator=(const Cell& input)
{
    // Without this test a self-assignment would free the bytes in Clear before copying them.
    if (this == &input)
        return *this;
    Clear();
    isEmpty = input.isEmpty;
    i = input.i;
    ptr = input.ptr;
    if (input.c != nullptr && input.i > 0)
        c = CopyBytes(input.c, (size_t)input.i);
    return *this;
}

// Picks the part of the value that the column type uses: for BINARY the number is the byte count
// of charValue, while for STRING it is ignored, because Set measures the text itself. A type other
// than NUMERIC, STRING or BINARY is stored as a pointer.
void Table::Cell::SetByType(double numericValue, char* charValue, uint32_t p, ColumnType type)
{
    if (type == NUMERIC)
        Set(numericValue);
    else if (type == STRING)
        Set(charValue);
    else if (type == BINARY)
        Set(charValue, (int)numericValue);
    else
        SetPtr(p);
}

void Table::Cell::Clear()
{
    rakFree_Ex(c, kFile, __LINE__);
    c = nullptr;
    isEmpty = true;
}

void Table::Cell::Set(int input)
{
    Set((double)input);
}

void Table::Cell::Set(unsigned int input)
{
    Set((double)input);
}

void Table::Cell::Set(double input)
{
    Clear();
    i = input;
    ptr = 0;
    isEmpty = false;
}

// A null input yields a cell that holds no bytes yet is not empty, unlike a cleared one. The input
// must not be this cell's own bytes, since Clear frees them before the copy.
void Table::Cell::Set(const char* input)
{
    Clear();
    i = 0;
    if (input != nullptr)
    {
        // The terminator is counted and stored, so abc gives a length of 4. The strcmp calls in
        // RowPasses and SortTable rely on it.
        const size_t length = strlen(input) + 1;
        c = CopyBytes(input, length);
        i = c != nullptr ? (double)length : 0;
    }
    ptr = 0;
    isEmpty = false;
}

// The bytes are kept as they are, with no terminator added; a zero or negative length gives a cell
// without bytes that still counts as filled.
void Table::Cell::Set(const char* input, int inputLength)
{
    Clear();
    i = 0;
    if (input != nullptr && inputLength > 0)
    {
        c = CopyBytes(input, (size_t)inputLength);
        i = c != nullptr ? inputLength : 0;
    }
    ptr = 0;
    isEmpty = false;
}

void Table::Cell::SetPtr(uint32_t p)
{
    Clear();
    ptr = p;
    isEmpty = false;
}

void Table::Cell::Get(int* output) const
{
    *output = (int)i;
}

void Table::Cell::Get(double* output) const
{
    *output = i;
}

void Table::Cell::Get(char* output, size_t outputLength) const
{
    if (output == nullptr || outputLength == 0)
        return;
    size_t n = 0;
    if (c != nullptr)
    {
        // strnlen keeps the read within the stored bytes even when binary data has no terminator.
        // The text hello in a buffer of 4 comes out as hel plus the terminator.
        const size_t length = strnlen(c, (size_t)i);
        n = length < outputLength - 1 ? length : outputLength - 1;
        memcpy(output, c, n);
    }
    output[n] = 0;
}

// All or nothing, unlike the text overload: a buffer that is too small gets no partial data and a
// length of 0. A cell without bytes succeeds with length 0, even when output is null.
bool Table::Cell::Get(char* output, int* outputLength, size_t capacity) const
{
    const size_t n = c != nullptr && i > 0 ? (size_t)i : 0;
    if (n > capacity || (n > 0 && output == nullptr))
    {
        *outputLength = 0;
        return false;
    }
    if (n > 0)
        memcpy(output, c, n);
    *outputLength = (int)n;
    return true;
}

void Table::Cell::ToString(ColumnType columnType, char* out, size_t outLength) const
{
    if (out == nullptr || outLength == 0)
        return;
    out[0] = 0;
    if (isEmpty)
        return;
    if (columnType == NUMERIC)
        snprintf(out, outLength, "%f", i);
    else if (columnType == STRING)
        Get(out, outLength);
    else if (columnType == BINARY)
        snprintf(out, outLength, "<Binary>");
    else if (columnType == POINTER)
        snprintf(out, outLength, "%p", (void*)(uintptr_t)ptr);
}

Table::ColumnType Table::Cell::EstimateColumnType() const
{
    if (c != nullptr)
        return i == 0 ? STRING : BINARY;
    return ptr != 0 ? POINTER : NUMERIC;
}

// ---- columns, rows, filters ----

Table::ColumnDescriptor::ColumnDescriptor()
    : columnType(NUMERIC)
{
    columnName[0] = 0;
}

Table::ColumnDescriptor::ColumnDescriptor(const char* name, ColumnType type)
    : columnType(type)
{
    // strncpy writes no terminator when the name fills the buffer, so the last byte is set by
    // hand; longer names are cut.
    strncpy(columnName, name, sizeof(columnName) - 1);
    columnName[sizeof(columnName) - 1] = 0;
}

// The column's type is not looked up here, so the caller must choose the overload that matches it;
// otherwise later reads by column type look at the wrong part of the cell.
bool Table::Row::UpdateCell(unsigned columnIndex, double value)
{
    if (columnIndex >= cells.Size())
        return false;
    cells[columnIndex]->Clear();
    cells[columnIndex]->Set(value);
    return true;
}

bool Table::Row::UpdateCell(unsigned columnIndex, const char* str)
{
    if (columnIndex >= cells.Size())
        return false;
    cells[columnIndex]->Clear();
    cells[columnIndex]->Set(str);
    return true;
}

bool Table::Row::UpdateCell(unsigned columnIndex, int byteLength, const char* data)
{
    if (columnIndex >= cells.Size())
        return false;
    cells[columnIndex]->Clear();
    cells[columnIndex]->Set(data, byteLength);
    return true;
}

Table::FilterQuery::FilterQuery()
    : columnIndex(0)
    , cellValue(nullptr)
    , operation(QF_EQUAL)
{
    columnName[0] = 0;
}

// Leaves columnName empty, which makes QueryTable use columnIndex as given; a name would replace
// the index. The cell is held by pointer and has to outlive the query.
Table::FilterQuery::FilterQuery(unsigned column, Cell* cell, FilterQueryType op)
    : columnIndex(column)
    , cellValue(cell)
    , operation(op)
{
    columnName[0] = 0;
}

// ---- the table ----

Table::Table() {}

Table::~Table()
{
    Clear();
}

Table& Table::operator=(const Table& input)
{
    if (this == &input)
        return *this;
    Clear();
    // Columns must exist before rows, since AddRow creates as many cells as there are columns.
    // Passing false for copyCells still duplicates the bytes, through SetByType.
    for (unsigned i = 0; i < input.columns.Size(); ++i)
        AddColumn(input.columns[i].columnName, input.columns[i].columnType);
    for (RowTree::PageType* page = input.GetListHead(); page != nullptr; page = page->next)
        for (int j = 0; j < page->size; ++j)
            AddRow(page->keys[j], page->data[j]->cells, false);
    return *this;
}

unsigned Table::AddColumn(const char* columnName, ColumnType columnType)
{
    if (columnName == nullptr || columnName[0] == 0)
        return kNone;
    columns.Insert(ColumnDescriptor(columnName, columnType), kFile, __LINE__);
    // Rows that already exist get an empty cell at the end, so that cell positions keep matching
    // column positions. Duplicate names are accepted; ColumnIndex finds the first.
    for (RowTree::PageType* page = rows.GetListHead(); page != nullptr; page = page->next)
        for (int j = 0; j < page->size; ++j)
            page->data[j]->cells.Insert(RakNet::OP_NEW<Cell>(kFile, __LINE__), kFile, __LINE__);
    return columns.Size() - 1;
}

void Table::RemoveColumn(unsigned columnIndex)
{
    if (columnIndex >= columns.Size())
        return;
    columns.RemoveAtIndex(columnIndex);
    for (RowTree::PageType* page = rows.GetListHead(); page != nullptr; page = page->next)
        for (int j = 0; j < page->size; ++j)
        {
            Row* row = page->data[j];
            RakNet::OP_DELETE(row->cells[columnIndex], kFile, __LINE__);
            row->cells.RemoveAtIndex(columnIndex);
        }
}

unsigned Table::ColumnIndex(const char* columnName) const
{
    if (columnName == nullptr)
        return kNone;
    for (unsigned i = 0; i < columns.Size(); ++i)
        if (strcmp(columnName, columns[i].columnName) == 0)
            return i;
    return kNone;
}

const char* Table::ColumnName(unsigned index) const
{
    return index < columns.Size() ? columns[index].columnName : nullptr;
}

Table::ColumnType Table::GetColumnType(unsigned index) const
{
    return index < columns.Size() ? columns[index].columnType : NUMERIC;
}

// Takes ownership of the row: when the tree refuses it, the row and its cells are deleted here and
// the caller gets null.
Table::Row* Table::AddRowColumns(unsigned rowId, Row* row)
{
    if (!rows.Insert(rowId, row))
    {
        for (unsigned i = 0; i < row->cells.Size(); ++i)
            RakNet::OP_DELETE(row->cells[i], kFile, __LINE__);
        RakNet::OP_DELETE(row, kFile, __LINE__);
        return nullptr;
    }
    return row;
}

Table::Row* Table::AddRow(unsigned rowId)
{
    if (GetRowByID(rowId) != nullptr)
        return nullptr;
    Row* row = RakNet::OP_NEW<Row>(kFile, __LINE__);
    for (unsigned i = 0; i < columns.Size(); ++i)
        row->cells.Insert(RakNet::OP_NEW<Cell>(kFile, __LINE__), kFile, __LINE__);
    return AddRowColumns(rowId, row);
}

// Missing and empty values leave empty cells, and surplus values are ignored. Values are stored by
// column type: a NUMERIC column takes only the number, even if the value carries bytes.
Table::Row* Table::AddRow(unsigned rowId, DataStructures::List<Cell>& initialCellValues)
{
    if (GetRowByID(rowId) != nullptr)
        return nullptr;
    Row* row = RakNet::OP_NEW<Row>(kFile, __LINE__);
    for (unsigned i = 0; i < columns.Size(); ++i)
    {
        Cell* cell = RakNet::OP_NEW<Cell>(kFile, __LINE__);
        if (i < initialCellValues.Size() && !initialCellValues[i].isEmpty)
        {
            const Cell& v = initialCellValues[i];
            cell->SetByType(v.i, v.c, v.ptr, columns[i].columnType);
        }
        row->cells.Insert(cell, kFile, __LINE__);
    }
    return AddRowColumns(rowId, row);
}

Table::Row* Table::AddRow(unsigned rowId, DataStructures::List<Cell*>& initialCellValues, bool copyCells)
{
    if (GetRowByID(rowId) != nullptr)
        return nullptr;
    Row* row = RakNet::OP_NEW<Row>(kFile, __LINE__);
    for (unsigned i = 0; i < columns.Size(); ++i)
    {
        Cell* cell = RakNet::OP_NEW<Cell>(kFile, __LINE__);
        const Cell* v = i < initialCellValues.Size() ? initialCellValues[i] : nullptr;
        if (v != nullptr && !v->isEmpty)
        {
            // A plain copy keeps number, bytes and pointer whatever the column; SetByType keeps
            // just the part that the column's type selects.
            if (copyCells)
                *cell = *v;
            else
                cell->SetByType(v->i, v->c, v->ptr, columns[i].columnType);
        }
        row->cells.Insert(cell, kFile, __LINE__);
    }
    return AddRowColumns(rowId, row);
}

bool Table::RemoveRow(unsigned rowId)
{
    Row* row;
    if (!rows.Delete(rowId, row))
        return false;
    for (unsigned i = 0; i < row->cells.Size(); ++i)
        RakNet::OP_DELETE(row->cells[i], kFile, __LINE__);
    RakNet::OP_DELETE(row, kFile, __LINE__);
    return true;
}

void Table::RemoveRows(Table* tableContainingRowIDs)
{
    if (tableContainingRowIDs == nullptr)
        return;
    // Ids are gathered first because the argument may be this very table, and RemoveRow would then
    // change the pages during the walk. Ids with no row here are ignored.
    std::vector<unsigned> ids;
    for (RowTree::PageType* page = tableContainingRowIDs->GetListHead(); page != nullptr; page = page->next)
        for (int j = 0; j < page->size; ++j)
            ids.push_back(page->keys[j]);
    for (unsigned id : ids)
        RemoveRow(id);
}

Table::Row* Table::GetRowByID(unsigned rowId) const
{
    Row* row;
    return rows.Get(rowId, row) ? row : nullptr;
}

// Skips whole pages by their size: with pages of 3 and 4 rows, index 5 becomes 2 on the second
// page. A row's index can shift when others are added or removed. key may be null.
Table::Row* Table::GetRowByIndex(unsigned rowIndex, unsigned* key) const
{
    for (RowTree::PageType* page = rows.GetListHead(); page != nullptr; page = page->next)
    {
        if (rowIndex < (unsigned)page->size)
        {
            if (key != nullptr)
                *key = page->keys[rowIndex];
            return page->data[rowIndex];
        }
        rowIndex -= (unsigned)page->size;
    }
    return nullptr;
}

// Finds the first gap after the lowest id, relying on pages in ascending key order. Ids 3, 4, 6
// give 5 and 3, 4, 5 give 6; ids below the lowest are not offered. Nothing is reserved, so two
// calls without an AddRow between them return the same id.
unsigned Table::GetAvailableRowId() const
{
    RowTree::PageType* page = rows.GetListHead();
    if (page == nullptr || page->size == 0)
        return 0;
    unsigned expected = page->keys[0] + 1;
    bool first = true;
    for (; page != nullptr; page = page->next)
        for (int j = 0; j < page->size; ++j)
        {
            if (first)
            {
                first = false;
                continue;
            }
            if (page->keys[j] != expected)
                return expected;
            ++expected;
        }
    return expected;
}

bool Table::UpdateCell(unsigned rowId, unsigned columnIndex, int value)
{
    Row* row = GetRowByID(rowId);
    return row != nullptr && row->UpdateCell(columnIndex, (double)value);
}

bool Table::UpdateCell(unsigned rowId, unsigned columnIndex, char* str)
{
    Row* row = GetRowByID(rowId);
    return row != nullptr && row->UpdateCell(columnIndex, str);
}

bool Table::UpdateCell(unsigned rowId, unsigned columnIndex, int byteLength, char* data)
{
    Row* row = GetRowByID(rowId);
    return row != nullptr && row->UpdateCell(columnIndex, byteLength, data);
}

// Takes a position as GetRowByIndex counts it, not a row id, and walks the pages on each call.
bool Table::UpdateCellByIndex(unsigned rowIndex, unsigned columnIndex, int value)
{
    Row* row = GetRowByIndex(rowIndex, nullptr);
    return row != nullptr && row->UpdateCell(columnIndex, (double)value);
}

bool Table::UpdateCellByIndex(unsigned rowIndex, unsigned columnIndex, char* str)
{
    Row* row = GetRowByIndex(rowIndex, nullptr);
    return row != nullptr && row->UpdateCell(columnIndex, str);
}

bool Table::UpdateCellByIndex(unsigned rowIndex, unsigned columnIndex, int byteLength, char* data)
{
    Row* row = GetRowByIndex(rowIndex, nullptr);
    return row != nullptr && row->UpdateCell(columnIndex, byteLength, data);
}

// The output is left untouched when the row or column does not exist, so the caller should
// initialise it.
void Table::GetCellValueByIndex(unsigned rowIndex, unsigned columnIndex, int* output) const
{
    Row* row = GetRowByIndex(rowIndex, nullptr);
    if (row != nullptr && columnIndex < row->cells.Size())
        row->cells[columnIndex]->Get(output);
}

void Table::GetCellValueByIndex(unsigned rowIndex, unsigned columnIndex, char* output, size_t outputLength) const
{
    Row* row = GetRowByIndex(rowIndex, nullptr);
    if (row != nullptr && columnIndex < row->cells.Size())
        row->cells[columnIndex]->Get(output, outputLength);
}

// *outputLength is written only if the cell exists; false can mean a missing cell or a buffer that
// is too small.
bool Table::GetCellValueByIndex(unsigned rowIndex, unsigned columnIndex, char* output, int* outputLength,
                                size_t capacity) const
{
    Row* row = GetRowByIndex(rowIndex, nullptr);
    return row != nullptr && columnIndex < row->cells.Size() &&
           row->cells[columnIndex]->Get(output, outputLength, capacity);
}

// ---- queries ----

namespace
{
// Text is compared by passing the strcmp result as a and 0 as b, so one switch serves numbers,
// text and pointers. Emptiness tests are settled in RowPasses before this is called.
template <class T> bool Compare(const T& a, const T& b, Table::FilterQueryType op)
{
    switch (op)
    {
    case Table::QF_EQUAL:
        return a == b;
    case Table::QF_NOT_EQUAL:
        return a != b;
    case Table::QF_GREATER_THAN:
        return a > b;
    case Table::QF_GREATER_THAN_OR_EQUAL:
        return a >= b;
    case Table::QF_LESS_THAN:
        return a < b;
    case Table::QF_LESS_THAN_OR_EQUAL:
        return a <= b;
    default:
        return false;
    }
}
} // namespace

// Filters are joined by and: one that fails rejects the row. A filter skipped without setting
// anyPassed neither accepts nor rejects, so a row whose filters were all skipped is refused, while
// a call with no filters accepts it.
bool Table::RowPasses(Row* row, FilterQuery* filters, unsigned count) const
{
    if (count == 0)
        return true;
    bool anyPassed = false;
    for (unsigned k = 0; k < count; ++k)
    {
        const FilterQuery& f = filters[k];
        const unsigned ci = f.columnIndex;
        // QueryTable turns an unknown column into kNone, which lies beyond the cells and is
        // treated like an empty cell: only QF_IS_EMPTY accepts it.
        const Cell* cell = ci < row->cells.Size() ? row->cells[ci] : nullptr;
        if (cell == nullptr || cell->isEmpty)
        {
            if (f.operation != QF_IS_EMPTY)
                return false;
            anyPassed = true;
            continue;
        }
        const ColumnType type = columns[ci].columnType;
        const Cell* value = f.cellValue;
        if (type == STRING && (cell->c == nullptr || value == nullptr || value->c == nullptr))
            continue;
        if (f.operation == QF_NOT_EMPTY)
        {
            anyPassed = true;
            continue;
        }
        if (f.operation == QF_IS_EMPTY || f.operation > QF_NOT_EMPTY)
            return false;
        // A comparison without a value to compare with says nothing.
        if (value == nullptr)
            continue;
        bool passed;
        if (type == NUMERIC)
            passed = Compare(cell->i, value->i, f.operation);
        else if (type == STRING)
            passed = Compare(strcmp(cell->c, value->c), 0, f.operation);
        else if (type == POINTER)
            passed = Compare(cell->ptr, value->ptr, f.operation);
        else
        {
            // Binary values are tested for equality only; an ordering operation is skipped, not
            // failed.
            if (f.operation != QF_EQUAL && f.operation != QF_NOT_EQUAL)
                continue;
            // The sizes are compared first, so memcmp stays within both blocks; two values of size
            // 0 are equal without touching their bytes.
            const bool same = cell->i == value->i &&
                              (cell->i <= 0 || (cell->c != nullptr && value->c != nullptr &&
                                                memcmp(cell->c, value->c, (size_t)cell->i) == 0));
            passed = f.operation == QF_EQUAL ? same : !same;
        }
        if (!passed)
            return false;
        anyPassed = true;
    }
    return anyPassed;
}

void Table::QueryTable(unsigned* columnIndicesSubset, unsigned numColumnSubset, FilterQuery* inclusionFilters,
                       unsigned numInclusionFilters, unsigned* rowIds, unsigned numRowIDs, Table* result)
{
    // The result is emptied before anything is read, so it must be a different table from this
    // one.
    result->Clear();
    std::vector<unsigned> chosen;
    if (columnIndicesSubset != nullptr && numColumnSubset > 0)
    {
        for (unsigned i = 0; i < numColumnSubset; ++i)
            if (columnIndicesSubset[i] < columns.Size())
                chosen.push_back(columnIndicesSubset[i]);
    }
    else
        for (unsigned i = 0; i < columns.Size(); ++i)
            chosen.push_back(i);
    // Indices out of range were dropped above; if none is left, the result stays without columns
    // and rows.
    if (chosen.empty())
        return;
    for (unsigned c : chosen)
        result->AddColumn(columns[c].columnName, columns[c].columnType);
    if (inclusionFilters == nullptr)
        numInclusionFilters = 0;
    for (unsigned k = 0; k < numInclusionFilters; ++k)
    {
        // Writes the resolved index back into the caller's filters; a column name, if given, wins
        // over columnIndex. Doing it here avoids a name search for every row.
        FilterQuery& f = inclusionFilters[k];
        if (f.columnName[0] != 0)
            f.columnIndex = ColumnIndex(f.columnName);
        if (f.columnIndex >= columns.Size())
            f.columnIndex = kNone;
    }
    auto visit = [&](unsigned id, Row* row) {
        if (!RowPasses(row, inclusionFilters, numInclusionFilters))
            return;
        // The row keeps its id in the result. A repeated id in rowIds yields null the second time
        // and is skipped.
        Row* out = result->AddRow(id);
        if (out == nullptr)
            return;
        for (unsigned j = 0; j < chosen.size(); ++j)
        {
            const Cell* source = row->cells[chosen[j]];
            if (!source->isEmpty)
                out->cells[j]->SetByType(source->i, source->c, source->ptr, columns[chosen[j]].columnType);
        }
    };
    if (rowIds != nullptr && numRowIDs > 0)
    {
        for (unsigned k = 0; k < numRowIDs; ++k)
            if (Row* row = GetRowByID(rowIds[k]))
                visit(rowIds[k], row);
    }
    else
        for (RowTree::PageType* page = rows.GetListHead(); page != nullptr; page = page->next)
            for (int j = 0; j < page->size; ++j)
                visit(page->keys[j], page->data[j]);
}

// out needs room for every row of the table and receives pointers that the table still owns; a
// pointer goes bad when its row is removed. The sort is stable, so rows that tie on every key stay
// in page order.
void Table::SortTable(SortQuery* sortQueries, unsigned numSortQueries, Row** out)
{
    std::vector<Row*> sorted;
    for (RowTree::PageType* page = rows.GetListHead(); page != nullptr; page = page->next)
        for (int j = 0; j < page->size; ++j)
            sorted.push_back(page->data[j]);
    std::vector<SortQuery> used;
    // Queries on unknown columns or on types other than NUMERIC and STRING are ignored; the rest
    // apply in the given order, a later one deciding only the ties of the earlier.
    for (unsigned k = 0; sortQueries != nullptr && k < numSortQueries; ++k)
        if (sortQueries[k].columnIndex < columns.Size() &&
            (columns[sortQueries[k].columnIndex].columnType == NUMERIC ||
             columns[sortQueries[k].columnIndex].columnType == STRING))
            used.push_back(sortQueries[k]);
    if (!used.empty())
        std::stable_sort(sorted.begin(), sorted.end(), [&](const Row* a, const Row* b) {
            for (const SortQuery& q : used)
            {
                const Cell* x = a->cells[q.columnIndex];
                const Cell* y = b->cells[q.columnIndex];
                // Empty cells go last whatever the direction.
                if (x->isEmpty != y->isEmpty)
                    return y->isEmpty;
                if (x->isEmpty)
                    continue;
                int order;
                if (columns[q.columnIndex].columnType == NUMERIC)
                    order = x->i < y->i ? -1 : (x->i > y->i ? 1 : 0);
                else
                    order = strcmp(x->c != nullptr ? x->c : "", y->c != nullptr ? y->c : "");
                if (order != 0)
                    return q.operation == QS_INCREASING_ORDER ? order < 0 : order > 0;
            }
            return false;
        });
    for (size_t k = 0; k < sorted.size(); ++k)
        out[k] = sorted[k];
}

void Table::PrintColumnHeaders(char* out, int outLength, char columnDelineator) const
{
    if (out == nullptr || outLength < 1)
        return;
    out[0] = 0;
    size_t used = 0;
    const char delimiter[2] = {columnDelineator, 0};
    for (unsigned i = 0; i < columns.Size(); ++i)
    {
        if (i > 0)
        {
            // Names are written whole or not at all. With outLength 8, a comma and columns id,
            // name and x, the text ends as id,name because its 7 characters and the terminator
            // fill the buffer.
            if (used + 1 >= (size_t)outLength)
                return;
            Append(out, used, (size_t)outLength, delimiter);
        }
        if (used + strlen(columns[i].columnName) >= (size_t)outLength)
            return;
        Append(out, used, (size_t)outLength, columns[i].columnName);
    }
}

void Table::PrintRow(char* out, int outLength, char columnDelineator, bool printDelineatorForBinary,
                     Row* inputRow) const
{
    if (out == nullptr || outLength < 1)
        return;
    out[0] = 0;
    size_t used = 0;
    if (inputRow == nullptr || inputRow->cells.Size() != columns.Size())
    {
        Append(out, used, (size_t)outLength, "Cell width does not match column width.\n");
        return;
    }
    const char delimiter[2] = {columnDelineator, 0};
    for (unsigned i = 0; i < columns.Size(); ++i)
    {
        const bool last = i + 1 == columns.Size();
        const Cell* cell = inputRow->cells[i];
        // Large enough for %f of the largest double, which takes about 317 characters; text is cut
        // to 510 characters by the 511 passed to Get.
        char field[512];
        field[0] = 0;
        if (columns[i].columnType == BINARY)
        {
            // The bytes themselves are not printed. Without printDelineatorForBinary the column
            // leaves no trace in the line, so later fields stand one place before their headers.
            if (printDelineatorForBinary && !last && !Append(out, used, (size_t)outLength, delimiter))
                return;
            continue;
        }
        // An empty cell leaves field blank, but its delimiter still follows to hold the column's
        // place.
        if (!cell->isEmpty)
        {
            if (columns[i].columnType == NUMERIC)
                snprintf(field, sizeof(field), "%f", cell->i);
            else if (columns[i].columnType == STRING)
                cell->Get(field, 511);
            else
                snprintf(field, sizeof(field), "%p", (void*)(uintptr_t)cell->ptr);
        }
        // A false from Append means that the buffer is full, so the row ends here, possibly in the
        // middle of a field.
        if (!Append(out, used, (size_t)outLength, field))
            return;
        if (!last && !Append(out, used, (size_t)outLength, delimiter))
            return;
    }
}

void Table::Clear()
{
    for (RowTree::PageType* page = rows.GetListHead(); page != nullptr; page = page->next)
        for (int j = 0; j < page->size; ++j)
        {
            // Rows and cells are deleted while the pages can still be walked; rows.Clear comes
            // after. The columns go too, so a cleared table needs AddColumn before it can hold
            // values again.
            Row* row = page->data[j];
            for (unsigned i = 0; i < row->cells.Size(); ++i)
                RakNet::OP_DELETE(row->cells[i], kFile, __LINE__);
            RakNet::OP_DELETE(row, kFile, __LINE__);
        }
    rows.Clear();
    columns.Clear(true, kFile, __LINE__);
}
} // namespace DataStructures
