// libFuzzer target over the table reads from network bytes: whole tables (a database reply's
// body), rows into a table of every column type, single cells, filter-query lists and the
// database requests' filters and cell updates. The input is read in place.

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/LightweightDatabaseClient.h"
#include "RakNet/Sources/TableSerializer.h"

#include <cstddef>
#include <cstdint>

using DataStructures::Table;
using RakNet::TableSerializer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t plan = data[0];
    RakNet::BitStream stream((unsigned char*)data + 1, (unsigned int)(size - 1), false);
    Table rows;
    rows.AddColumn("n", Table::NUMERIC);
    rows.AddColumn("s", Table::STRING);
    rows.AddColumn("b", Table::BINARY);
    rows.AddColumn("p", Table::POINTER);
    for (int step = 0; step < 8 && stream.GetNumberOfUnreadBits() > 0; ++step)
    {
        switch ((plan + step) % 6)
        {
        case 0:
        {
            // A reply: its id, then the table.
            unsigned char id = 0;
            Table reply;
            if (stream.Read(id))
                TableSerializer::DeserializeTable(&stream, &reply);
            break;
        }
        case 1:
            TableSerializer::DeserializeRow(&stream, &rows);
            break;
        case 2:
        {
            Table::Cell cell;
            TableSerializer::DeserializeCell(&stream, &cell, (Table::ColumnType)((plan >> 4) % 5));
            break;
        }
        case 3:
        {
            Table::FilterQuery* queries = nullptr;
            unsigned count = 0;
            TableSerializer::DeserializeFilterQueryList(&stream, &queries, &count, 1u + plan * 4u, plan % 3);
            // A query list as a table query would use it.
            if (queries != nullptr && count > 0)
            {
                Table result;
                rows.QueryTable(nullptr, 0, queries, count, nullptr, 0, &result);
            }
            TableSerializer::DeallocateQueryList(queries, count);
            break;
        }
        case 4:
        {
            RakNet::DatabaseFilter filter;
            filter.Deserialize(&stream);
            break;
        }
        default:
        {
            RakNet::DatabaseCellUpdate update;
            update.Deserialize(&stream);
            break;
        }
        }
    }
    char text[128];
    for (unsigned i = 0; i < rows.GetRowCount(); ++i)
        rows.PrintRow(text, sizeof(text), ',', true, rows.GetRowByIndex(i, nullptr));
    return 0;
}
