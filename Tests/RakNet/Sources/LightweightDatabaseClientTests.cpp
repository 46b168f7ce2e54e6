// The database client's messages, read by a loopback double of a database server that speaks the
// query, update and remove messages and answers with a table, an unknown table or a bad password.
#include "PeerTestSupport.h"

#include "RakNet/Sources/LightweightDatabaseClient.h"
#include "RakNet/Sources/StringCompressor.h"
#include "RakNet/Sources/TableSerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace RakNet;
using DataStructures::Table;

namespace
{
// What the double read of one request.
struct Request
{
    unsigned char id = 0;
    std::string table, password;
    bool hasPassword = false;
    std::vector<std::string> columns;
    std::vector<DatabaseFilter*> filters;
    std::vector<unsigned> rowIds;
    unsigned char mode = 0;
    bool hasRowId = false;
    std::vector<DatabaseCellUpdate*> updates;
    std::vector<unsigned char> bytes;
    BitSize_t unreadBits = 0;
    ~Request()
    {
        for (DatabaseFilter* f : filters)
            delete f;
        for (DatabaseCellUpdate* u : updates)
            delete u;
    }
};

bool ReadString(BitStream& in, int limit, std::string* out)
{
    std::vector<char> text(limit);
    if (!StringCompressor::Instance()->DecodeString(text.data(), limit, &in, 0))
        return false;
    *out = text.data();
    return true;
}

// Reads one request of ids 75 to 77; false when it is malformed.
bool ParseRequest(const Packet* p, Request* r)
{
    r->bytes.assign(p->data, p->data + p->length);
    BitStream in(p->data, p->length, false);
    if (!in.Read(r->id))
        return false;
    if (r->id != ID_DATABASE_REMOVE_ROW)
        in.IgnoreBytes(3);
    if (!ReadString(in, 32, &r->table) || !in.Read(r->hasPassword) ||
        (r->hasPassword && !ReadString(in, 32, &r->password)))
        return false;
    unsigned char count = 0;
    if (r->id == ID_DATABASE_REMOVE_ROW)
    {
        r->rowIds.resize(1);
        if (!in.Read(r->rowIds[0]))
            return false;
    }
    else if (r->id == ID_DATABASE_UPDATE_ROW)
    {
        unsigned rowId = 0;
        if (!in.Read(r->mode) || !in.Read(r->hasRowId) || (r->hasRowId && !in.Read(rowId)) || !in.Read(count))
            return false;
        if (r->hasRowId)
            r->rowIds.push_back(rowId);
        for (unsigned i = 0; i < count; ++i)
        {
            r->updates.push_back(new DatabaseCellUpdate);
            if (!r->updates.back()->Deserialize(&in))
                return false;
        }
    }
    else
    {
        if (!in.Read(count))
            return false;
        for (unsigned i = 0; i < count; ++i)
        {
            r->columns.emplace_back();
            if (!ReadString(in, 256, &r->columns.back()))
                return false;
        }
        if (!in.Read(count))
            return false;
        for (unsigned i = 0; i < count; ++i)
        {
            r->filters.push_back(new DatabaseFilter);
            if (!r->filters.back()->Deserialize(&in))
                return false;
        }
        if (!in.Read(count))
            return false;
        for (unsigned i = 0; i < count; ++i)
        {
            r->rowIds.emplace_back();
            if (!in.Read(r->rowIds.back()))
                return false;
        }
    }
    r->unreadBits = in.GetNumberOfUnreadBits();
    return true;
}

struct LightweightDatabaseClientTests : public ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(PeerTest::Start(server, 1));
        server.SetMaximumIncomingConnections(1);
        ASSERT_TRUE(PeerTest::Start(client, 1));
        client.AttachPlugin(&database);
        ASSERT_TRUE(PeerTest::Connect(client, server));
        target = server.GetInternalID(UNASSIGNED_SYSTEM_ADDRESS, 0);
        games.AddColumn("name", Table::STRING);
        games.AddColumn("players", Table::NUMERIC);
        games.AddRow(4)->UpdateCell(0, "arena");
        games.GetRowByID(4)->UpdateCell(1, 3.0);
    }
    void TearDown() override { client.DetachPlugin(&database); }

    // The next request the double receives, answered as a database server would.
    bool Serve(Request* r)
    {
        Packet* p = nullptr;
        const Time end = GetTime() + 3000;
        while (p == nullptr && GetTime() < end)
        {
            p = server.Receive();
            if (p != nullptr && (p->length == 0 || p->data[0] < ID_DATABASE_QUERY_REQUEST ||
                                 p->data[0] > ID_DATABASE_REMOVE_ROW))
            {
                server.DeallocatePacket(p);
                p = nullptr;
            }
            if (p == nullptr)
                RakSleep(1);
        }
        if (p == nullptr)
            return false;
        const bool ok = ParseRequest(p, r);
        server.DeallocatePacket(p);
        BitStream reply;
        if (r->table != "games")
            reply.Write((unsigned char)ID_DATABASE_UNKNOWN_TABLE);
        else if (r->password != "secret")
            reply.Write((unsigned char)ID_DATABASE_INCORRECT_PASSWORD);
        else
        {
            reply.Write((unsigned char)ID_DATABASE_QUERY_REPLY);
            TableSerializer::SerializeTable(&games, &reply);
        }
        server.Send(&reply, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(client.GetInternalID(UNASSIGNED_SYSTEM_ADDRESS, 0)),
                    false);
        return ok;
    }

    RakPeer server, client;
    LightweightDatabaseClient database;
    SystemAddress target;
    Table games;
};
} // namespace

TEST_F(LightweightDatabaseClientTests, EmptyQueryAndLongTableName)
{
    const char prefix[3] = {2, 0, 0};
    database.QueryTable(prefix, "games", nullptr, nullptr, 0, nullptr, 0, nullptr, 0, target, false);
    Request empty;
    ASSERT_TRUE(Serve(&empty));
    BitStream expected;
    expected.Write((unsigned char)ID_DATABASE_QUERY_REQUEST);
    expected.Write(prefix, 3);
    StringCompressor::Instance()->EncodeString("games", 32, &expected, 0);
    expected.Write(false);
    for (int i = 0; i < 3; ++i)
        expected.Write((unsigned char)0);
    EXPECT_EQ(empty.bytes,
              std::vector<unsigned char>(expected.GetData(), expected.GetData() + expected.GetNumberOfBytesUsed()));
    EXPECT_LT(empty.unreadBits, 8u);

    const std::string longName(40, 't');
    database.QueryTable(prefix, longName.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0, target, false);
    Request cut;
    ASSERT_TRUE(Serve(&cut));
    EXPECT_EQ(cut.table, std::string(31, 't'));
    Packet* p = PeerTest::WaitFor(client, ID_DATABASE_QUERY_REPLY, 500);
    EXPECT_EQ(p, nullptr);
    client.DeallocatePacket(p);
}

TEST_F(LightweightDatabaseClientTests, QueriesAndRepliesAreHandedOn)
{
    const char* columns[] = {"name"};
    DatabaseFilter filters[2];
    strcpy(filters[0].columnName, "players");
    filters[0].operation = Table::QF_GREATER_THAN;
    filters[0].cellValue.Set(2);
    strcpy(filters[1].columnName, "name");
    filters[1].columnType = Table::STRING;
    filters[1].operation = Table::QF_NOT_EMPTY;
    unsigned ids[] = {4, 7};
    database.QueryTable(nullptr, "games", "secret", columns, 1, filters, 2, ids, 2, target, false);
    Request query;
    ASSERT_TRUE(Serve(&query));
    EXPECT_EQ(query.password, "secret");
    EXPECT_EQ(query.columns, std::vector<std::string>{"name"});
    ASSERT_EQ(query.filters.size(), 2u);
    EXPECT_EQ(query.filters[0]->cellValue.i, 2);
    EXPECT_TRUE(query.filters[1]->cellValue.isEmpty);
    EXPECT_EQ(query.rowIds, (std::vector<unsigned>{4, 7}));
    EXPECT_LT(query.unreadBits, 8u);

    Packet* p = PeerTest::WaitFor(client, ID_DATABASE_QUERY_REPLY);
    ASSERT_NE(p, nullptr);
    Table reply;
    ASSERT_TRUE(TableSerializer::DeserializeTable(p->data + 1, p->length - 1, &reply));
    client.DeallocatePacket(p);
    EXPECT_STREQ(reply.GetRowByID(4)->cells[0]->c, "arena");

    database.RemoveRow("games", "wrong", 4, target, false);
    Request remove;
    ASSERT_TRUE(Serve(&remove));
    EXPECT_EQ(remove.rowIds, std::vector<unsigned>{4});
    client.DeallocatePacket(p = PeerTest::WaitFor(client, ID_DATABASE_INCORRECT_PASSWORD));
    EXPECT_NE(p, nullptr);
    database.RemoveRow("missing", nullptr, 4, target, false);
    Request unknown;
    ASSERT_TRUE(Serve(&unknown));
    EXPECT_FALSE(unknown.hasPassword);
    client.DeallocatePacket(p = PeerTest::WaitFor(client, ID_DATABASE_UNKNOWN_TABLE));
    EXPECT_NE(p, nullptr);
}

TEST_F(LightweightDatabaseClientTests, UpdatesAndWhatIsNotSent)
{
    DatabaseCellUpdate updates[2];
    strcpy(updates[0].columnName, "name");
    updates[0].columnType = Table::STRING;
    updates[0].cellValue.Set("lobby");
    strcpy(updates[1].columnName, "players");
    const char prefix[3] = {2, 0, 0};
    // None of these sends: no table name, no cells, or no peer.
    database.UpdateRow(prefix, "", nullptr, RUM_UPDATE_OR_ADD_ROW, false, 0, updates, 2, target, false);
    database.UpdateRow(prefix, "games", nullptr, RUM_UPDATE_OR_ADD_ROW, false, 0, nullptr, 2, target, false);
    database.UpdateRow(prefix, "games", nullptr, RUM_UPDATE_OR_ADD_ROW, false, 0, updates, 0, target, false);
    database.RemoveRow(nullptr, nullptr, 1, target, false);
    LightweightDatabaseClient detached;
    detached.QueryTable(prefix, "games", nullptr, nullptr, 0, nullptr, 0, nullptr, 0, target, false);

    database.UpdateRow(prefix, "games", "secret", RUM_UPDATE_OR_ADD_ROW, true, 12, updates, 2, target, false);
    Request update;
    ASSERT_TRUE(Serve(&update));
    ASSERT_EQ(update.id, ID_DATABASE_UPDATE_ROW);
    EXPECT_EQ(update.mode, 1);
    EXPECT_EQ(update.rowIds, std::vector<unsigned>{12});
    ASSERT_EQ(update.updates.size(), 2u);
    EXPECT_STREQ(update.updates[0]->cellValue.c, "lobby");
    EXPECT_TRUE(update.updates[1]->cellValue.isEmpty);
    EXPECT_LT(update.unreadBits, 8u);
}
