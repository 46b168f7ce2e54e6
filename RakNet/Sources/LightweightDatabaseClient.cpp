#include "RakNet/Sources/LightweightDatabaseClient.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/StringCompressor.h"
#include "RakNet/Sources/TableSerializer.h"

using DataStructures::Table;

namespace RakNet
{
namespace
{
const int kTableNameLimit = 32;
const int kPasswordLimit = 32;
const int kColumnNameLimit = 64;
const int kQueryColumnNameLimit = 256;

void WriteString(const char* text, int limit, BitStream* out)
{
    StringCompressor::Persistent()->EncodeString(text, limit, out, 0);
}

void WritePrefix(const char* prefix, BitStream* out)
{
    const unsigned char zeros[3] = {};
    out->Write(prefix != nullptr ? prefix : (const char*)zeros, 3);
}

void WritePassword(const char* password, BitStream* out)
{
    const bool has = password != nullptr && password[0] != 0;
    out->Write(has);
    if (has)
        WriteString(password, kPasswordLimit, out);
}

void Send(PluginInterface2* plugin, const BitStream& out, SystemAddress target, bool broadcast)
{
    plugin->SendUnified(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(target), broadcast);
}
} // namespace

void DatabaseFilter::Serialize(BitStream* out)
{
    WriteString(columnName, kColumnNameLimit, out);
    out->Write((unsigned char)columnType);
    out->Write((unsigned char)operation);
    if (operation != Table::QF_IS_EMPTY && operation != Table::QF_NOT_EMPTY)
        TableSerializer::SerializeCell(out, &cellValue, columnType);
}

bool DatabaseFilter::Deserialize(BitStream* in)
{
    unsigned char type, op;
    if (!StringCompressor::Persistent()->DecodeString(columnName, kColumnNameLimit, in, 0) || !in->Read(type) ||
        !in->Read(op))
        return false;
    columnType = (Table::ColumnType)type;
    operation = (Table::FilterQueryType)op;
    if (operation == Table::QF_IS_EMPTY || operation == Table::QF_NOT_EMPTY)
        return true;
    return TableSerializer::DeserializeCell(in, &cellValue, columnType);
}

void DatabaseCellUpdate::Serialize(BitStream* out)
{
    WriteString(columnName, kColumnNameLimit, out);
    out->Write((unsigned char)columnType);
    TableSerializer::SerializeCell(out, &cellValue, columnType);
}

bool DatabaseCellUpdate::Deserialize(BitStream* in)
{
    unsigned char type;
    if (!StringCompressor::Persistent()->DecodeString(columnName, kColumnNameLimit, in, 0) || !in->Read(type))
        return false;
    columnType = (Table::ColumnType)type;
    return TableSerializer::DeserializeCell(in, &cellValue, columnType);
}

void LightweightDatabaseClient::QueryTable(const char* prefix, const char* tableName, const char* queryPassword,
                                           const char** columnNames, unsigned char columnSubsetCount,
                                           DatabaseFilter* filter, unsigned char filterCount, unsigned* rowIds,
                                           unsigned char rowIdCount, SystemAddress systemAddress, bool broadcast)
{
    if (tableName == nullptr || tableName[0] == 0 || rakPeerInterface == nullptr)
        return;
    if (columnNames == nullptr)
        columnSubsetCount = 0;
    if (filter == nullptr)
        filterCount = 0;
    if (rowIds == nullptr)
        rowIdCount = 0;
    BitStream out;
    out.Write((unsigned char)ID_DATABASE_QUERY_REQUEST);
    WritePrefix(prefix, &out);
    WriteString(tableName, kTableNameLimit, &out);
    WritePassword(queryPassword, &out);
    out.Write(columnSubsetCount);
    for (unsigned i = 0; i < columnSubsetCount; ++i)
        WriteString(columnNames[i], kQueryColumnNameLimit, &out);
    out.Write(filterCount);
    for (unsigned i = 0; i < filterCount; ++i)
        filter[i].Serialize(&out);
    out.Write(rowIdCount);
    for (unsigned i = 0; i < rowIdCount; ++i)
        out.Write(rowIds[i]);
    Send(this, out, systemAddress, broadcast);
}

void LightweightDatabaseClient::RemoveRow(const char* tableName, const char* removePassword, unsigned rowId,
                                          SystemAddress systemAddress, bool broadcast)
{
    if (tableName == nullptr || tableName[0] == 0 || rakPeerInterface == nullptr)
        return;
    BitStream out;
    out.Write((unsigned char)ID_DATABASE_REMOVE_ROW);
    WriteString(tableName, kTableNameLimit, &out);
    WritePassword(removePassword, &out);
    out.Write(rowId);
    Send(this, out, systemAddress, broadcast);
}

void LightweightDatabaseClient::UpdateRow(const char* prefix, const char* tableName, const char* updatePassword,
                                          RowUpdateMode updateMode, bool hasRowId, unsigned rowId,
                                          DatabaseCellUpdate* cellUpdates, unsigned char numCellUpdates,
                                          SystemAddress systemAddress, bool broadcast)
{
    if (tableName == nullptr || tableName[0] == 0 || rakPeerInterface == nullptr || cellUpdates == nullptr ||
        numCellUpdates == 0)
        return;
    BitStream out;
    out.Write((unsigned char)ID_DATABASE_UPDATE_ROW);
    WritePrefix(prefix, &out);
    WriteString(tableName, kTableNameLimit, &out);
    WritePassword(updatePassword, &out);
    out.Write((unsigned char)updateMode);
    out.Write(hasRowId);
    if (hasRowId)
        out.Write(rowId);
    out.Write(numCellUpdates);
    for (unsigned i = 0; i < numCellUpdates; ++i)
        cellUpdates[i].Serialize(&out);
    Send(this, out, systemAddress, broadcast);
}
} // namespace RakNet
