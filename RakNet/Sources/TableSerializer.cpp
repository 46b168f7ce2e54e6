/*
 * Writes tables, rows, cells and filter queries to a bit stream and reads them back in the same
 * order. A table goes as its columns, a row count and the rows; a row is a key, a cell count and
 * pairs of column index and cell. Cells do not carry their type, so the columns must be known
 * before a row can be read. A whole-table read charges one Budget across its rows, while reads of
 * a single row or cell pass none. The two limits behind the budget are shared by the whole
 * process.
 */
#include "RakNet/Sources/TableSerializer.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/RakMemoryOverride.h"
#include "RakNet/Sources/StringCompressor.h"

#include <atomic>
#include <cstring>
#include <vector>

using DataStructures::Table;

namespace RakNet
{
namespace
{
const char kFile[] = "RakNet/Sources/TableSerializer";
const int kMaxStringBytes = 65535;
// The fewest bits a column (an empty name and its type), a row (id and cell count), a cell (its
// index and the empty flag) and a filter query take: counts beyond what the stream could hold fail
// before anything is sized by them.
const uint64_t kMinColumnBits = 1 + 8;
const uint64_t kMinRowBits = 64;
const uint64_t kMinCellBits = 33;
const uint64_t kMinQueryBits = 1 + 1 + 8 + 1;

// Both limits are loaded anew at each comparison, so SetReadLimits also affects a table read
// already under way.
std::atomic<size_t> maxCells{1000000};
std::atomic<size_t> maxBytes{16u << 20};

StringCompressor* Compressor()
{
    return StringCompressor::Persistent();
}

// What one table read has taken so far.
struct Budget
{
    size_t cells = 0;
    size_t bytes = 0;
};

bool CellBytes(const Table::Cell& cell, Budget* budget)
{
    // Only cells with data behind c are charged, by their i. The charge comes after the cell is
    // set, so the last cell can take the sum past the limit before the read fails.
    if (budget == nullptr || cell.c == nullptr)
        return true;
    budget->bytes += (size_t)cell.i;
    return budget->bytes <= maxBytes;
}

// The indices of the columns not skipped, in order; written first as their count.
std::vector<unsigned> WriteKeptCount(const DataStructures::List<Table::ColumnDescriptor>& columns,
                                     DataStructures::List<int>* skip, BitStream* out)
{
    // With four columns and skip holding 1, the count 3 goes out and 0, 2, 3 are returned;
    // GetIndexOf answers (unsigned)-1 for an index not in the list.
    std::vector<unsigned> kept;
    for (unsigned i = 0; i < columns.Size(); ++i)
        if (skip == nullptr || skip->GetIndexOf((int)i) == (unsigned)-1)
            kept.push_back(i);
    out->Write((unsigned)kept.size());
    return kept;
}

void WriteColumns(Table* in, BitStream* out, DataStructures::List<int>* skip)
{
    const DataStructures::List<Table::ColumnDescriptor>& columns = in->GetColumns();
    for (unsigned i : WriteKeptCount(columns, skip, out))
    {
        Compressor()->EncodeString(columns[i].columnName, 64, out, 0);
        out->Write((unsigned char)columns[i].columnType);
    }
}

void WriteRow(Table::Row* in, unsigned key, const DataStructures::List<Table::ColumnDescriptor>& columns,
              BitStream* out, DataStructures::List<int>* skip)
{
    out->Write(key);
    for (unsigned i : WriteKeptCount(columns, skip, out))
    {
        // The index is the position in the full column list, not among the kept ones: after
        // skipping column 1, column 2 is still sent as 2.
        out->Write(i);
        TableSerializer::SerializeCell(out, i < in->cells.Size() ? in->cells[i] : nullptr, columns[i].columnType);
    }
}

// Clears the cell and reads its empty flag.
bool ReadEmptyFlag(BitStream* in, Table::Cell* cell, bool* empty)
{
    // Cleared first, so an empty flag or a failed read leaves no earlier value behind.
    cell->Clear();
    return in->Read(*empty);
}

// length bytes from the next byte boundary into the cell, straight from the stream's buffer.
bool CopyAlignedBytes(BitStream* in, unsigned length, Table::Cell* cell)
{
    in->AlignReadToByteBoundary();
    const BitSize_t offset = in->GetReadOffset();
    // Aligning can move the offset past the end: with 20 bits used, offset 17 becomes 24. That is
    // tested first because the unsigned subtraction would wrap; the length is multiplied in 64
    // bits so that it cannot overflow.
    if (offset > in->GetNumberOfBitsUsed() || (uint64_t)length * 8 > (uint64_t)in->GetNumberOfBitsUsed() - offset)
        return false;
    cell->Set((const char*)in->GetData() + offset / 8, (int)length);
    in->SetReadOffset(offset + (BitSize_t)length * 8);
    return true;
}

// The column type picks the format; a type that is none of the three tested is read as
// length-prefixed bytes, matching SerializeCell. On failure, an exceeded budget included, the cell
// ends up cleared.
bool ReadCell(BitStream* in, Table::Cell* cell, Table::ColumnType type, Budget* budget)
{
    bool empty;
    if (!ReadEmptyFlag(in, cell, &empty))
        return false;
    if (empty)
        return true;
    bool ok = false;
    if (type == Table::NUMERIC)
    {
        double value;
        ok = in->Read(value);
        if (ok)
            cell->Set(value);
    }
    else if (type == Table::POINTER)
    {
        uint32_t value;
        ok = in->Read(value);
        if (ok)
            cell->SetPtr(value);
    }
    else if (type == Table::STRING)
    {
        char text[kMaxStringBytes];
        ok = Compressor()->DecodeString(text, kMaxStringBytes, in, 0);
        if (ok)
            cell->Set(text);
    }
    else
    {
        unsigned length;
        ok = in->Read(length) && length <= TableSerializer::kMaxBinaryBytes && CopyAlignedBytes(in, length, cell);
    }
    if (ok && !CellBytes(*cell, budget))
        ok = false;
    if (!ok)
        cell->Clear();
    return ok;
}

bool ReadRow(BitStream* in, Table* out, Budget* budget)
{
    unsigned key, count;
    if (!in->Read(key))
        return false;
    // A count of 1,000 needs at least 33,000 unread bits. The product is 64 bits wide, since a
    // large count times 33 would wrap in 32 bits and could pass the test.
    if (!in->Read(count) || (uint64_t)count * kMinCellBits > in->GetNumberOfUnreadBits())
        return false;
    // The whole count is charged before AddRow, so a row over the limit is never added. A column
    // index sent twice counts twice.
    if (budget != nullptr)
    {
        budget->cells += count;
        if (budget->cells > maxCells)
            return false;
    }
    Table::Row* row = out->AddRow(key);
    if (row == nullptr)
        return false;
    for (unsigned k = 0; k < count; ++k)
    {
        unsigned index;
        // The index is checked before it reaches the cells or the column types. Cells the row does
        // not name stay as AddRow left them, and a repeated index replaces the earlier value.
        if (!in->Read(index) || index >= out->GetColumnCount() ||
            !ReadCell(in, row->cells[index], out->GetColumnType(index), budget))
        {
            // Only the half-read row is removed; rows read earlier stay in the table.
            out->RemoveRow(key);
            return false;
        }
    }
    return true;
}
} // namespace

void TableSerializer::SetReadLimits(size_t cells, size_t bytes)
{
    maxCells = cells;
    maxBytes = bytes;
}

size_t TableSerializer::GetMaxCells()
{
    return maxCells;
}

size_t TableSerializer::GetMaxBytes()
{
    return maxBytes;
}

void TableSerializer::SerializeTable(Table* in, BitStream* out)
{
    WriteColumns(in, out, nullptr);
    out->Write(in->GetRowCount());
    for (Table::RowTree::PageType* page = in->GetListHead(); page != nullptr; page = page->next)
        for (int j = 0; j < page->size; ++j)
            WriteRow(page->data[j], page->keys[j], in->GetColumns(), out, nullptr);
}

bool TableSerializer::DeserializeTable(unsigned char* serializedTable, unsigned dataLength, Table* out)
{
    BitStream in(serializedTable, dataLength, false);
    return DeserializeTable(&in, out);
}

bool TableSerializer::DeserializeTable(BitStream* in, Table* out)
{
    if (!DeserializeColumns(in, out))
        return false;
    unsigned rowCount;
    // A row has a cell for every column even if it sends few, so rows times columns is limited up
    // front: with 10,000 columns and the default limit, 100 rows pass and 101 fail.
    if (!in->Read(rowCount) || rowCount > kMaxRows ||
        (uint64_t)rowCount * kMinRowBits > in->GetNumberOfUnreadBits() ||
        (uint64_t)rowCount * out->GetColumnCount() > maxCells)
        return false;
    Budget budget;
    for (unsigned i = 0; i < rowCount; ++i)
        if (!ReadRow(in, out, &budget))
            return false;
    return true;
}

void TableSerializer::SerializeColumns(Table* in, BitStream* out)
{
    WriteColumns(in, out, nullptr);
}

void TableSerializer::SerializeColumns(Table* in, BitStream* out, DataStructures::List<int>& skipColumnIndices)
{
    WriteColumns(in, out, &skipColumnIndices);
}

bool TableSerializer::DeserializeColumns(BitStream* in, Table* out)
{
    unsigned count;
    if (!in->Read(count) || count > kMaxColumns || (uint64_t)count * kMinColumnBits > in->GetNumberOfUnreadBits())
        return false;
    // Cleared only once the count is accepted: a refused count leaves the old table, a later
    // failure leaves the columns added so far.
    out->Clear();
    for (unsigned i = 0; i < count; ++i)
    {
        // 31 characters are kept of the 63 a writer may send.
        char name[32];
        unsigned char type;
        if (!Compressor()->DecodeString(name, 32, in, 0) || !in->Read(type))
            return false;
        out->AddColumn(name, (Table::ColumnType)type);
    }
    return true;
}

void TableSerializer::SerializeRow(Table::Row* in, unsigned keyIn,
                                   const DataStructures::List<Table::ColumnDescriptor>& columns, BitStream* out)
{
    WriteRow(in, keyIn, columns, out, nullptr);
}

void TableSerializer::SerializeRow(Table::Row* in, unsigned keyIn,
                                   const DataStructures::List<Table::ColumnDescriptor>& columns, BitStream* out,
                                   DataStructures::List<int>& skipColumnIndices)
{
    WriteRow(in, keyIn, columns, out, &skipColumnIndices);
}

bool TableSerializer::DeserializeRow(BitStream* in, Table* out)
{
    // Without a budget the cell count is bounded by the unread bits alone. The table must already
    // have the columns the row refers to.
    return ReadRow(in, out, nullptr);
}

void TableSerializer::SerializeCell(BitStream* out, Table::Cell* cell, Table::ColumnType columnType)
{
    if (cell == nullptr || cell->isEmpty)
    {
        out->Write(true);
        return;
    }
    out->Write(false);
    if (columnType == Table::NUMERIC)
        out->Write(cell->i);
    else if (columnType == Table::STRING)
        Compressor()->EncodeString(cell->c, kMaxStringBytes, out, 0);
    else if (columnType == Table::POINTER)
        out->Write(cell->ptr);
    else
    {
        // A null c or an i of zero or less sends length 0, which also keeps a negative number out
        // of the unsigned cast.
        const unsigned length = cell->c != nullptr && cell->i > 0 ? (unsigned)cell->i : 0;
        out->Write(length);
        // Done for length 0 too, because ReadCell aligns whatever the length. For three bytes
        // written from bit 0, flag and length end at bit 33, padding at 40 and data at 64.
        out->AlignWriteToByteBoundary();
        if (length > 0)
            out->WriteAlignedBytes((const unsigned char*)cell->c, length);
    }
}

bool TableSerializer::DeserializeCell(BitStream* in, Table::Cell* cell, Table::ColumnType columnType)
{
    return ReadCell(in, cell, columnType, nullptr);
}

void TableSerializer::SerializeFilterQuery(BitStream* out, Table::FilterQuery* query)
{
    Compressor()->EncodeString(query->columnName, 64, out, 0);
    out->WriteCompressed(query->columnIndex);
    out->Write((unsigned char)query->operation);
    const Table::Cell* cell = query->cellValue;
    if (cell == nullptr || cell->isEmpty)
    {
        out->Write(true);
        return;
    }
    // With no column type at hand, number, bytes and pointer are all sent, and the reader takes
    // them in this order.
    out->Write(false);
    out->Write(cell->i);
    const unsigned length = cell->c != nullptr && cell->i > 0 ? (unsigned)cell->i : 0;
    out->WriteAlignedBytesSafe(cell->c, length, kMaxBinaryBytes);
    out->Write(cell->ptr);
}

bool TableSerializer::DeserializeFilterQuery(BitStream* in, Table::FilterQuery* query)
{
    unsigned char op;
    if (!Compressor()->DecodeString(query->columnName, 64, in, 0) || !in->ReadCompressed(query->columnIndex) ||
        !in->Read(op))
        return false;
    query->operation = (Table::FilterQueryType)op;
    Table::Cell* cell = query->cellValue;
    if (cell == nullptr)
        return false;
    bool empty;
    if (!ReadEmptyFlag(in, cell, &empty))
        return false;
    if (empty)
        return true;
    double number;
    unsigned length;
    if (!in->Read(number) || !in->ReadCompressed(length))
        return false;
    if (length > kMaxBinaryBytes)
        length = kMaxBinaryBytes;
    cell->Set(number);
    if (length > 0 && !CopyAlignedBytes(in, length, cell))
    {
        cell->Clear();
        return false;
    }
    uint32_t pointer;
    const bool ok = in->Read(pointer);
    cell->ptr = pointer;
    if (!ok)
        cell->Clear();
    return ok;
}

void TableSerializer::SerializeFilterQueryList(BitStream* out, Table::FilterQuery* query, unsigned int numQueries,
                                               unsigned int)
{
    if (query == nullptr || numQueries == 0)
    {
        out->Write(false);
        return;
    }
    out->Write(true);
    out->WriteCompressed(numQueries);
    for (unsigned i = 0; i < numQueries; ++i)
        SerializeFilterQuery(out, &query[i]);
}

bool TableSerializer::DeserializeFilterQueryList(BitStream* in, Table::FilterQuery** query,
                                                 unsigned int* numQueries, unsigned int maxQueries,
                                                 int allocateExtraQueries)
{
    *query = nullptr;
    *numQueries = 0;
    const int extra = allocateExtraQueries > 0 ? allocateExtraQueries : 0;
    bool present;
    if (!in->Read(present))
        return false;
    unsigned count = 0;
    if (present && !in->ReadCompressed(count))
        return false;
    if (count > maxQueries)
        count = maxQueries;
    // The sum is also held to the int range, because it is cast to int for the array size.
    if ((uint64_t)count * kMinQueryBits > in->GetNumberOfUnreadBits() || (uint64_t)count + extra > 0x7fffffff)
        return false;
    if (count + (unsigned)extra == 0)
        return true;
    *query = OP_NEW_ARRAY<Table::FilterQuery>((int)(count + (unsigned)extra), kFile, __LINE__);
    if (*query == nullptr)
        return false;
    // DeserializeFilterQuery fails on a null cell, so each query gets one before reading starts.
    // The extra entries get none and are not counted in *numQueries.
    for (unsigned i = 0; i < count; ++i)
        (*query)[i].cellValue = OP_NEW<Table::Cell>(kFile, __LINE__);
    *numQueries = count;
    // *numQueries already covers the cells made above, so after a failure here the caller still
    // holds an array to pass to DeallocateQueryList.
    for (unsigned i = 0; i < count; ++i)
        if (!DeserializeFilterQuery(in, &(*query)[i]))
            return false;
    return true;
}

void TableSerializer::DeallocateQueryList(Table::FilterQuery* query, unsigned int numQueries)
{
    if (query == nullptr)
        return;
    // The cells go before the array that holds their pointers; entries from numQueries on are not
    // looked at.
    for (unsigned i = 0; i < numQueries; ++i)
        OP_DELETE(query[i].cellValue, kFile, __LINE__);
    OP_DELETE_ARRAY(query, kFile, __LINE__);
}
} // namespace RakNet
