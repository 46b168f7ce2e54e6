#pragma once

// A plug-in that asks a remote database server to query, add or update, and remove rows of named
// tables. It only sends: the replies (query reply, unknown table, incorrect password) go on to the
// other plug-ins and the user. Passwords travel in clear (the protocol) and are never logged.
#include "RakNet/Sources/DS_Table.h"
#include "RakNet/Sources/PluginInterface2.h"

namespace RakNet
{
class BitStream;

// Only the number travels; its meaning is the server's.
enum RowUpdateMode : unsigned char
{
    RUM_UPDATE_EXISTING_ROW,
    RUM_UPDATE_OR_ADD_ROW,
    RUM_ADD_NEW_ROW
};

struct DatabaseFilter
{
    void Serialize(BitStream* out);
    bool Deserialize(BitStream* in);

    DataStructures::Table::Cell cellValue;
    DataStructures::Table::FilterQueryType operation = DataStructures::Table::QF_EQUAL;
    DataStructures::Table::ColumnType columnType = DataStructures::Table::NUMERIC;
    char columnName[64] = {};
};

struct DatabaseCellUpdate
{
    void Serialize(BitStream* out);
    bool Deserialize(BitStream* in);

    DataStructures::Table::Cell cellValue;
    DataStructures::Table::ColumnType columnType = DataStructures::Table::NUMERIC;
    char columnName[64] = {};
};

class LightweightDatabaseClient : public PluginInterface2
{
  public:
    // prefix points at three bytes sent as they are (zeros when null).
    void QueryTable(const char* prefix, const char* tableName, const char* queryPassword, const char** columnNames,
                    unsigned char columnSubsetCount, DatabaseFilter* filter, unsigned char filterCount,
                    unsigned* rowIds, unsigned char rowIdCount, SystemAddress systemAddress, bool broadcast);
    void RemoveRow(const char* tableName, const char* removePassword, unsigned rowId, SystemAddress systemAddress,
                   bool broadcast);
    void UpdateRow(const char* prefix, const char* tableName, const char* updatePassword,
                   RowUpdateMode updateMode, bool hasRowId, unsigned rowId, DatabaseCellUpdate* cellUpdates,
                   unsigned char numCellUpdates, SystemAddress systemAddress, bool broadcast);
};
} // namespace RakNet
