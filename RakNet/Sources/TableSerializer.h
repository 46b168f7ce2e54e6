#pragma once

// The table, its rows, cells and filter queries on a bit stream. Readers check every count
// against the unread bits and the limits below before they allocate, and fail with false.
#include "RakNet/Sources/DS_List.h"
#include "RakNet/Sources/DS_Table.h"

#include <cstddef>

namespace RakNet
{
class BitStream;

class TableSerializer
{
  public:
    static const unsigned kMaxColumns = 10000;
    static const unsigned kMaxRows = 100000;
    static const unsigned kMaxBinaryBytes = 10000000;

    static void SerializeTable(DataStructures::Table* in, BitStream* out);
    static bool DeserializeTable(unsigned char* serializedTable, unsigned dataLength, DataStructures::Table* out);
    static bool DeserializeTable(BitStream* in, DataStructures::Table* out);
    static void SerializeColumns(DataStructures::Table* in, BitStream* out);
    static void SerializeColumns(DataStructures::Table* in, BitStream* out,
                                 DataStructures::List<int>& skipColumnIndices);
    static bool DeserializeColumns(BitStream* in, DataStructures::Table* out);
    static void SerializeRow(DataStructures::Table::Row* in, unsigned keyIn,
                             const DataStructures::List<DataStructures::Table::ColumnDescriptor>& columns,
                             BitStream* out);
    static void SerializeRow(DataStructures::Table::Row* in, unsigned keyIn,
                             const DataStructures::List<DataStructures::Table::ColumnDescriptor>& columns,
                             BitStream* out, DataStructures::List<int>& skipColumnIndices);
    static bool DeserializeRow(BitStream* in, DataStructures::Table* out);
    static void SerializeCell(BitStream* out, DataStructures::Table::Cell* cell,
                              DataStructures::Table::ColumnType columnType);
    static bool DeserializeCell(BitStream* in, DataStructures::Table::Cell* cell,
                                DataStructures::Table::ColumnType columnType);
    static void SerializeFilterQuery(BitStream* out, DataStructures::Table::FilterQuery* query);
    // query->cellValue must point at a cell.
    static bool DeserializeFilterQuery(BitStream* in, DataStructures::Table::FilterQuery* query);
    static void SerializeFilterQueryList(BitStream* out, DataStructures::Table::FilterQuery* query,
                                         unsigned int numQueries, unsigned int maxQueries);
    // A new array of the queries read (at most maxQueries) and allocateExtraQueries empty ones,
    // each read query with a cell of its own; free it with DeallocateQueryList.
    static bool DeserializeFilterQueryList(BitStream* in, DataStructures::Table::FilterQuery** query,
                                           unsigned int* numQueries, unsigned int maxQueries,
                                           int allocateExtraQueries = 0);
    static void DeallocateQueryList(DataStructures::Table::FilterQuery* query, unsigned int numQueries);

    // What one table read may hold in all: 10,000 columns × 100,000 rows would otherwise be 10⁹
    // cells from one reply. Defaults 1,000,000 cells and 16 MiB of string and binary data.
    static void SetReadLimits(size_t maxCells, size_t maxBytes);
    static size_t GetMaxCells();
    static size_t GetMaxBytes();
};
} // namespace RakNet
