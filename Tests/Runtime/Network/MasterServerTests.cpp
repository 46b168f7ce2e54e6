// The master-server interface against a master-server double on 127.0.0.1 that speaks only the
// database requests and the replies 78, 200, 201 and 202; the wall clock is the test's own.
#include "Runtime/Network/MasterServerInterface.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/StringCompressor.h"
#include "RakNet/Sources/TableSerializer.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkManager.h"
#include "Tests/Runtime/Network/NetworkManagerFixture.h"
#include "Tests/Runtime/Network/NetworkViewFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using nettest::WasLogged;


// One row update as the double read it.
struct RowUpdate
{
    std::string table;
    unsigned char mode = 0;
    bool hasRowID = false;
    unsigned rowID = 0;
    std::vector<std::string> columns;
    std::vector<double> numbers;
    std::vector<std::string> texts;
};

bool ParseRowUpdate(const RakNet::Packet& p, RowUpdate& out)
{
    RakNet::BitStream in(p.data, p.length, false);
    in.IgnoreBytes(4);
    char text[64] = {};
    bool hasPassword = false;
    unsigned char count = 0;
    if (!RakNet::StringCompressor::Instance()->DecodeString(text, 32, &in, 0) || !in.Read(hasPassword) ||
        hasPassword || !in.Read(out.mode) || !in.Read(out.hasRowID) || (out.hasRowID && !in.Read(out.rowID)) ||
        !in.Read(count))
        return false;
    out.table = text;
    for (unsigned i = 0; i < count; ++i)
    {
        RakNet::DatabaseCellUpdate cell;
        if (!cell.Deserialize(&in))
            return false;
        out.columns.push_back(cell.columnName);
        out.numbers.push_back(cell.cellValue.i);
        out.texts.push_back(cell.columnType == DataStructures::Table::STRING && cell.cellValue.c != nullptr
                                ? std::string(cell.cellValue.c)
                                : std::string());
    }
    return true;
}

// Reads the row updates, counts queries and removals, and answers queries with the reply set.
struct MasterServerDouble : nettest::ServiceDouble
{
    MasterServerDouble()
    {
        onPacket = [this](RakNet::Packet& p) {
            if (p.data[0] == ID_DATABASE_UPDATE_ROW)
            {
                updates.emplace_back();
                parsed = ParseRowUpdate(p, updates.back()) && parsed;
                updateSender = p.senderAddress;
            }
            else if (p.data[0] == ID_DATABASE_QUERY_REQUEST)
            {
                ++queries;
                querySender = p.senderAddress;
                if (reply)
                    Send(*reply, p.senderAddress);
            }
            else if (p.data[0] == ID_DATABASE_REMOVE_ROW)
                ++removals;
        };
    }

    bool parsed = true;
    std::vector<RowUpdate> updates;
    int queries = 0;
    int removals = 0;
    RakNet::SystemAddress updateSender, querySender;
    std::unique_ptr<RakNet::BitStream> reply;
};

// A host-list reply: the master server's 4 columns, then the 9 the interface reads.
struct HostRow
{
    const char* name;
    double players;
    std::vector<char> ip;
    double port;
    const char* guid;
};
std::unique_ptr<RakNet::BitStream> HostListReply(const std::vector<HostRow>& rows)
{
    using DataStructures::Table;
    Table table;
    const Table::ColumnType types[13] = {Table::NUMERIC, Table::NUMERIC, Table::NUMERIC, Table::NUMERIC,
                                         Table::NUMERIC, Table::STRING,  Table::NUMERIC, Table::NUMERIC,
                                         Table::NUMERIC, Table::BINARY,  Table::NUMERIC, Table::STRING,
                                         Table::STRING};
    for (int c = 0; c < 13; ++c)
        table.AddColumn(("column" + std::to_string(c)).c_str(), types[c]);
    unsigned id = 0;
    for (const HostRow& host : rows)
    {
        Table::Row* row = table.AddRow(id++);
        row->UpdateCell(4, 1.0);
        row->UpdateCell(5, host.name);
        row->UpdateCell(6, host.players);
        row->UpdateCell(7, 8.0);
        row->UpdateCell(8, 1.0);
        row->UpdateCell(9, (int)host.ip.size(), host.ip.data());
        row->UpdateCell(10, host.port);
        row->UpdateCell(11, "hello");
        if (host.guid != nullptr)
            row->UpdateCell(12, host.guid);
    }
    std::unique_ptr<RakNet::BitStream> out(new RakNet::BitStream());
    out->Write((unsigned char)ID_DATABASE_QUERY_REPLY);
    RakNet::TableSerializer::SerializeTable(&table, out.get());
    return out;
}

std::vector<char> Slots(std::initializer_list<const char*> addresses, size_t bytes)
{
    std::vector<char> ip(bytes, '\0');
    size_t at = 0;
    for (const char* address : addresses)
    {
        memcpy(ip.data() + at, address, strlen(address));
        at += 16;
    }
    return ip;
}

class MasterServerTests : public nettest::NetworkManagerTest
{
  protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        nettest::TestNow() = 1000;
        ConnectionTester::SetClock(nettest::TestClock);
        Object* object =
            Object::Produce(MasterServerInterface::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal);
        master = static_cast<MasterServerInterface*>(object);
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, master);
        manager = &NewManager();
        master->GetMasterServerAddress() = server.Address();
    }
    void TearDown() override
    {
        DestroySingleObject(master);
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, nullptr);
        NetworkManagerTest::TearDown();
        ConnectionTester::SetClock(nullptr);
    }
    bool PumpAll(const std::function<bool()>& done, unsigned timeoutMs = 5000)
    {
        return nettest::PumpManagers({manager}, [&] {
            master->NetworkUpdate();
            server.Poll();
            other.Poll();
            return done();
        }, timeoutMs);
    }
    void Settle(unsigned ms)
    {
        PumpAll([] { return false; }, ms);
    }
    // Sends a packet from the double to the interface's query peer.
    void SendToQueryPeer(MasterServerDouble& from, RakNet::BitStream& out)
    {
        from.Send(out, from.querySender);
    }

    MasterServerDouble server, other;
    MasterServerInterface* master = nullptr;
    NetworkManager* manager = nullptr;
};

TEST_F(MasterServerTests, RegistrationSendsTheEightCellsOnceAndUpdatesCarryTheRowID)
{
    // Refused before anything is sent.
    master->RegisterHost("", "G", "C");
    EXPECT_TRUE(WasLogged("Empty game type given during host registration, aborting"));
    master->RegisterHost("T", "", "C");
    EXPECT_TRUE(WasLogged("Empty game name given during host registration, aborting"));
    master->RegisterHost("T", "G", "C");
    EXPECT_TRUE(WasLogged("It's not possible to register a host until it is running."));

    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    master->RegisterHost("T", "G", "C");
    EXPECT_TRUE(master->IsPendingRegistration());
    ASSERT_TRUE(PumpAll([&] { return !server.updates.empty(); }));
    ASSERT_TRUE(server.parsed);
    const RowUpdate& first = server.updates[0];
    EXPECT_EQ("T", first.table);
    EXPECT_EQ(1, first.mode);
    EXPECT_FALSE(first.hasRowID);
    const std::vector<std::string> columns = {"NAT",        "Game name", "Connected players", "Player limit",
                                              "Password protected", "IP address", "Port", "Comment"};
    EXPECT_EQ(columns, first.columns);
    EXPECT_EQ("G", first.texts[1]);
    EXPECT_EQ(1.0, first.numbers[2]); // the server counts itself
    EXPECT_EQ(5.0, first.numbers[3]);
    EXPECT_EQ(manager->GetPort(), (int)first.numbers[6]);
    EXPECT_EQ("C", first.texts[7]);
    EXPECT_TRUE(server.updateSender.port == manager->GetPort());
    EXPECT_TRUE(master->IsRegistered());
    EXPECT_TRUE(WasLogged("Sent host registration to master server, registering a non-NAT assisted game as\n \"G\", "
                          "1, 5, not password protected, \"C\""));

    // Within 2 s: nothing more.
    nettest::TestNow() += 1;
    master->RegisterHost("T", "G", "C");
    Settle(200);
    EXPECT_EQ(1u, server.updates.size());

    // The row identifier arrives.
    RakNet::BitStream id;
    id.Write((unsigned char)kMsgMasterServerRowID);
    id.Write((unsigned int)7);
    server.Send(id, server.updateSender);
    ASSERT_TRUE(PumpAll([&] { return master->GetRowID() == 7; }));
    EXPECT_TRUE(WasLogged("Received identifier 7 from master server"));

    // A one-character name is never updated periodically, even when something changed.
    master->SetDedicatedServer(true);
    nettest::TestNow() += 11;
    Settle(200);
    EXPECT_EQ(1u, server.updates.size());
    // An update carries the row; one with nothing changed is not sent.
    master->SendHostUpdate();
    ASSERT_TRUE(PumpAll([&] { return server.updates.size() == 2; }));
    EXPECT_TRUE(server.updates[1].hasRowID);
    EXPECT_EQ(7u, server.updates[1].rowID);
    EXPECT_EQ(0.0, server.updates[1].numbers[2]);
    EXPECT_EQ(4.0, server.updates[1].numbers[3]);
    EXPECT_TRUE(WasLogged("Sent host update to master server with identifier 7"));
    master->SendHostUpdate();
    Settle(200);
    EXPECT_EQ(2u, server.updates.size());

    // A longer name is updated every 10 s, and only when something changed.
    master->UnregisterHost();
    ASSERT_TRUE(PumpAll([&] { return server.removals == 1; }));
    EXPECT_EQ(-1, master->GetRowID());
    nettest::TestNow() += 3;
    master->RegisterHost("T", "Game", "C");
    ASSERT_TRUE(PumpAll([&] { return server.updates.size() == 3; }));
    EXPECT_FALSE(server.updates[2].hasRowID);
    nettest::TestNow() += 11;
    Settle(200);
    EXPECT_EQ(3u, server.updates.size());
    manager->SetMaxConnections(2);
    ASSERT_TRUE(PumpAll([&] { return server.updates.size() == 4; }));
    EXPECT_EQ(2.0, server.updates[3].numbers[3]);
    EXPECT_TRUE(WasLogged("Sent new host update to master server"));
}

TEST_F(MasterServerTests, AHostListKeepsGoodRowsAndDropsMalformedAddresses)
{
    server.reply = HostListReply({
        {"One", 3.0, Slots({"10.0.0.1", "10.0.0.2"}, 48), 4000.0, "11"},
        {"Two", std::nan(""), Slots({"10.0.0.3"}, 40), 4001.0, "12"},
        {"Three", 1e12, Slots({"10.0.0.4"}, 16), 4002.0, nullptr},
    });
    master->QueryHostList("T");
    EXPECT_TRUE(master->IsPendingQuery());
    ASSERT_TRUE(PumpAll([&] { return master->PollHostList().size() == 2; }));
    const std::vector<HostData> hosts = master->PollHostList();
    EXPECT_EQ("One", hosts[0].gameName);
    EXPECT_EQ("T", hosts[0].gameType);
    EXPECT_EQ(1, hosts[0].useNat);
    EXPECT_EQ(3, hosts[0].connectedPlayers);
    EXPECT_EQ(8, hosts[0].playerLimit);
    EXPECT_TRUE(hosts[0].passwordProtected);
    EXPECT_EQ(4000, hosts[0].port);
    EXPECT_EQ("hello", hosts[0].comment);
    EXPECT_EQ("11", hosts[0].guid);
    EXPECT_EQ((std::vector<std::string>{"10.0.0.1", "10.0.0.2"}), hosts[0].IP);
    EXPECT_EQ("Two", hosts[1].gameName);
    EXPECT_EQ(0, hosts[1].connectedPlayers);
    EXPECT_TRUE(hosts[1].IP.empty());
    EXPECT_TRUE(WasLogged("Malformed data inside IP information packet. Size was 40.000000"));
    EXPECT_TRUE(WasLogged("Received malformed data in the host list from the master server"));
    master->ClearHostList();
    EXPECT_TRUE(master->PollHostList().empty());

    // A reply that does not read: an error, the list left empty.
    RakNet::BitStream broken;
    broken.Write((unsigned char)ID_DATABASE_QUERY_REPLY);
    broken.Write((unsigned int)0xFFFFFFFFu);
    SendToQueryPeer(server, broken);
    ASSERT_TRUE(PumpAll([&] { return WasLogged("Failed to read the host list from the master server"); }));

    // Texts: bounded by the packet.
    RakNet::BitStream text;
    text.Write((unsigned char)kMsgMasterServerText);
    text.Write((int)5);
    text.Write("hi %s", 5);
    SendToQueryPeer(server, text);
    RakNet::BitStream longer;
    longer.Write((unsigned char)kMsgMasterServerText);
    longer.Write((int)100000);
    longer.Write("abc", 3);
    SendToQueryPeer(server, longer);
    ASSERT_TRUE(PumpAll([&] { return WasLogged("Malformed message from master server"); }));
    EXPECT_TRUE(WasLogged("Message from master server: hi %s"));

    // Idle for more than 20 s: the query peer shuts down.
    EXPECT_TRUE(master->GetPeer()->IsActive());
    nettest::TestNow() += 21;
    master->NetworkUpdate();
    EXPECT_FALSE(master->GetPeer()->IsActive());
}

TEST_F(MasterServerTests, ARedirectMovesQueriesAndTheFacilitator)
{
    master->QueryHostList("T");
    ASSERT_TRUE(PumpAll([&] { return server.queries == 1; }));
    const RakNet::SystemAddress facilitator("127.0.0.1", 5999);
    RakNet::BitStream redirect;
    redirect.Write((unsigned char)kMsgMasterServerRedirect);
    redirect.Write(other.Address());
    redirect.Write(facilitator);
    SendToQueryPeer(server, redirect);
    ASSERT_TRUE(PumpAll([&] { return other.queries == 1; }));
    EXPECT_TRUE(master->GetMasterServerAddress() == other.Address());
    EXPECT_TRUE(manager->GetFacilitatorAddress(false) == facilitator);
    EXPECT_TRUE(WasLogged("Redirecting master server host list queries to 127.0.0.1"));

    // A cut redirect changes nothing.
    RakNet::BitStream cut;
    cut.Write((unsigned char)kMsgMasterServerRedirect);
    cut.Write((unsigned short)1);
    SendToQueryPeer(other, cut);
    ASSERT_TRUE(PumpAll([&] { return WasLogged("Malformed redirect from master server"); }));
    EXPECT_TRUE(master->GetMasterServerAddress() == other.Address());

    // The quit resets the interface.
    master->NetworkOnApplicationQuit();
    EXPECT_EQ(0u, master->GetMasterServerAddress().binaryAddress);
    EXPECT_EQ(23466, master->GetMasterServerAddress().port);
    EXPECT_EQ(10, master->GetUpdateRate());
    EXPECT_EQ("", master->GetGameType());
}
class MasterServerScriptTests : public nettest::NetworkViewTest
{
};

TEST_F(MasterServerScriptTests, ScriptsHearTheEventsAndReadTheHostListAndPing)
{
    // The player registers them as its runtime starts; this process's runtime started before.
    RegisterNetworkingBindings();
    NetworkManager& manager = NewManager();
    SetManagerPtrInContext(ManagerContext::kNetworkManager, &manager);
    MasterServerInterface& master =
        *static_cast<MasterServerInterface*>(ProduceNew(MasterServerInterface::GetClassIDStatic()));
    SetManagerPtrInContext(ManagerContext::kMasterServerInterface, &master);
    std::unique_ptr<RakNet::BitStream> reply = HostListReply({
        {"One", 3.0, Slots({"10.0.0.1", "10.0.0.2"}, 32), 4000.0, "11"},
        {"Two", 2.0, Slots({}, 16), 4001.0, "12"},
    });
    AddScript(NewGameObject(), "MasterServerEventSample");
    RakNet::Packet packet = {};
    packet.data = reply->GetData();
    packet.length = (uint32_t)reply->GetNumberOfBytesUsed();
    master.ProcessPacket(&packet);
    EXPECT_EQ("master server HostListReceived", Take());
    // The row identifier of a registration.
    RakNet::BitStream id;
    id.Write((unsigned char)kMsgMasterServerRowID);
    id.Write((unsigned int)7);
    RakNet::Packet registered = {};
    registered.data = id.GetData();
    registered.length = (uint32_t)id.GetNumberOfBytesUsed();
    master.ProcessPacket(&registered);
    EXPECT_EQ("master server RegistrationSucceeded", Take());
    EXPECT_EQ(7, master.GetRowID());
    EXPECT_EQ("One True 3/8 10.0.0.1,10.0.0.2:4000 True hello 11;Two True 2/8 :4001 True hello 12;",
              CallStaticForString("NetworkServiceSample", "HostList"));
    EXPECT_EQ("127.0.0.1 False", CallStaticForString("NetworkServiceSample", "PingLoopback"));
    SetManagerPtrInContext(ManagerContext::kMasterServerInterface, nullptr);
    SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
}
} // namespace
