#pragma once

// The transport's in-memory table: named, typed columns and rows of cells keyed by a 32-bit row
// id, with filtered queries, sorting and a text form. Queries to a remote database and their
// replies travel as tables, filters and cells.
#include "RakNet/Sources/DS_BPlusTree.h"
#include "RakNet/Sources/DS_List.h"

#include <cstddef>
#include <cstdint>

namespace DataStructures
{
class Table
{
  public:
    // Fixed 32-bit types: a type or an operation from the wire may hold any value.
    enum ColumnType : int32_t
    {
        NUMERIC,
        STRING,
        BINARY,
        // An opaque 32-bit value: a pointer of one process means nothing to another, and a 64-bit
        // one does not fit the wire's 32 bits.
        POINTER
    };

    struct Cell
    {
        Cell();
        ~Cell();
        Cell(double numericValue, char* charValue, uint32_t ptr, ColumnType type);
        Cell(const Cell& input);
        Cell& operator=(const Cell& input);

        void SetByType(double numericValue, char* charValue, uint32_t ptr, ColumnType type);
        void Clear();
        void Set(int input);
        void Set(unsigned int input);
        void Set(double input);
        // A copy of the text with its terminator; the number is its length + 1.
        void Set(const char* input);
        void Set(const char* input, int inputLength);
        void SetPtr(uint32_t p);
        void Get(int* output) const;
        void Get(double* output) const;
        // The text cut to outputLength - 1 characters, always terminated.
        void Get(char* output, size_t outputLength) const;
        // The data bytes into output's capacity bytes; a longer cell is refused (false, length 0).
        bool Get(char* output, int* outputLength, size_t capacity) const;
        // Text of the cell as a column of that type shows it, into out's outLength bytes.
        void ToString(ColumnType columnType, char* out, size_t outLength) const;
        ColumnType EstimateColumnType() const;

        bool isEmpty;
        // The number, or the byte count of string and binary data.
        double i;
        char* c;
        uint32_t ptr;
    };

    struct ColumnDescriptor
    {
        ColumnDescriptor();
        ColumnDescriptor(const char* name, ColumnType type);
        char columnName[64];
        ColumnType columnType;
    };

    struct Row
    {
        // Set on the cell of that column; false past the last column.
        bool UpdateCell(unsigned columnIndex, double value);
        bool UpdateCell(unsigned columnIndex, const char* str);
        bool UpdateCell(unsigned columnIndex, int byteLength, const char* data);
        DataStructures::List<Cell*> cells;
    };

    enum FilterQueryType : int32_t
    {
        QF_EQUAL,
        QF_NOT_EQUAL,
        QF_GREATER_THAN,
        QF_GREATER_THAN_OR_EQUAL,
        QF_LESS_THAN,
        QF_LESS_THAN_OR_EQUAL,
        QF_IS_EMPTY,
        QF_NOT_EMPTY
    };

    struct FilterQuery
    {
        FilterQuery();
        FilterQuery(unsigned column, Cell* cell, FilterQueryType op);
        // Selects the column by name when not empty, else columnIndex does.
        char columnName[64];
        unsigned columnIndex;
        // Not owned.
        Cell* cellValue;
        FilterQueryType operation;
    };

    enum SortQueryType : int32_t
    {
        QS_INCREASING_ORDER,
        QS_DECREASING_ORDER
    };

    struct SortQuery
    {
        unsigned columnIndex;
        SortQueryType operation;
    };

    typedef BPlusTree<unsigned, Row*, 16> RowTree;

    Table();
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table& input);

    // The new column's index; (unsigned)-1 for a null or empty name. Every row gets an empty cell.
    unsigned AddColumn(const char* columnName, ColumnType columnType);
    void RemoveColumn(unsigned columnIndex);
    unsigned ColumnIndex(const char* columnName) const;
    const char* ColumnName(unsigned index) const;
    ColumnType GetColumnType(unsigned index) const;
    unsigned GetColumnCount() const { return columns.Size(); }
    const DataStructures::List<ColumnDescriptor>& GetColumns() const { return columns; }

    // Every form refuses an id already present (null).
    Row* AddRow(unsigned rowId);
    Row* AddRow(unsigned rowId, DataStructures::List<Cell>& initialCellValues);
    Row* AddRow(unsigned rowId, DataStructures::List<Cell*>& initialCellValues, bool copyCells = false);
    bool RemoveRow(unsigned rowId);
    void RemoveRows(Table* tableContainingRowIDs);
    Row* GetRowByID(unsigned rowId) const;
    Row* GetRowByIndex(unsigned rowIndex, unsigned* key) const;
    unsigned GetRowCount() const { return rows.Size(); }
    RowTree& GetRows() { return rows; }
    RowTree::PageType* GetListHead() const { return rows.GetListHead(); }
    // The first id after the lowest used one that is free; 0 for an empty table.
    unsigned GetAvailableRowId() const;

    bool UpdateCell(unsigned rowId, unsigned columnIndex, int value);
    bool UpdateCell(unsigned rowId, unsigned columnIndex, char* str);
    bool UpdateCell(unsigned rowId, unsigned columnIndex, int byteLength, char* data);
    bool UpdateCellByIndex(unsigned rowIndex, unsigned columnIndex, int value);
    bool UpdateCellByIndex(unsigned rowIndex, unsigned columnIndex, char* str);
    bool UpdateCellByIndex(unsigned rowIndex, unsigned columnIndex, int byteLength, char* data);
    void GetCellValueByIndex(unsigned rowIndex, unsigned columnIndex, int* output) const;
    void GetCellValueByIndex(unsigned rowIndex, unsigned columnIndex, char* output, size_t outputLength) const;
    bool GetCellValueByIndex(unsigned rowIndex, unsigned columnIndex, char* output, int* outputLength,
                             size_t capacity) const;

    // Filters resolve their column by name and write the index found (or -1) back.
    void QueryTable(unsigned* columnIndicesSubset, unsigned numColumnSubset, FilterQuery* inclusionFilters,
                    unsigned numInclusionFilters, unsigned* rowIds, unsigned numRowIDs, Table* result);
    // out has room for every row.
    void SortTable(SortQuery* sortQueries, unsigned numSortQueries, Row** out);
    void PrintColumnHeaders(char* out, int outLength, char columnDelineator) const;
    void PrintRow(char* out, int outLength, char columnDelineator, bool printDelineatorForBinary,
                  Row* inputRow) const;
    void Clear();

  private:
    Row* AddRowColumns(unsigned rowId, Row* row);
    bool RowPasses(Row* row, FilterQuery* filters, unsigned count) const;

    DataStructures::List<ColumnDescriptor> columns;
    RowTree rows;
};
} // namespace DataStructures
