/*
 * Drives two asynchronous conversations with a master server: publishing one row that describes
 * the running game, and fetching the rows of other games. A request made without a connection sets
 * m_PendingRegistration or m_PendingQuery and starts connecting; ProcessPacket replays it once the
 * connection is accepted. NetworkUpdate has to run regularly, since it sends the timed row
 * updates, drains the query peer and shuts that peer down when idle. Both conversations share
 * m_MasterServerAddress and m_GameType, so a redirect or a new game type affects both. Results are
 * announced through messages to the network views, and a fetched list waits in m_HostList.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/RakNetworkFactory.h"
#include "RakNet/Sources/RakPeerInterface.h"
#include "RakNet/Sources/TableSerializer.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

ORVEX_IMPLEMENT_OBJECT_CLASS(MasterServerInterface, "MasterServerInterface", false)
ORVEX_DEFINE_MANAGER_ACCESSORS(MasterServerInterface, kMasterServerInterface)

namespace
{
const unsigned short kMasterServerPort = 23466;
// RegisterHost drops a call that comes sooner than this after the last row was sent: with a row
// sent at second 100, a call at 101 is ignored and one at 102 goes on.
const int kRegistrationGuardSeconds = 2;
const int kQueryIdleSeconds = 20;
// Size of one address slot in the IP column. PopulateUpdate's buffer has rows of this size and
// ReadHostList splits the column by it, so the two must change together.
const size_t kIPSlotBytes = 16;
// The order here is shared by kColumnTypes, the cell enum below and m_HostUpdate; a column moved
// in one has to move in all of them. ReadHostList expects the same order, starting at cell 4 of a
// reply.
const char* const kColumnNames[8] = {"NAT",        "Game name",  "Connected players", "Player limit",
                                     "Password protected", "IP address", "Port", "Comment"};
const DataStructures::Table::ColumnType kColumnTypes[8] = {
    DataStructures::Table::NUMERIC, DataStructures::Table::STRING, DataStructures::Table::NUMERIC,
    DataStructures::Table::NUMERIC, DataStructures::Table::NUMERIC, DataStructures::Table::BINARY,
    DataStructures::Table::NUMERIC, DataStructures::Table::STRING};
enum
{
    kCellNat,
    kCellGameName,
    kCellConnected,
    kCellLimit,
    kCellPassword,
    kCellIP,
    kCellPort,
    kCellComment,
};

// A static inside the function is built on first use, so the host can be set before this file's
// own globals would have been initialized. It is one value for the process, not one per object.
std::string& MasterServerHost()
{
    static std::string host;
    return host;
}

bool HoldsText(const DataStructures::Table::Cell* cell)
{
    return cell != nullptr && !cell->isEmpty && cell->c != nullptr;
}

// A received number, cut to int; NaN and values outside int are clamped first.
int CellInt(const DataStructures::Table::Cell* cell)
{
    // Zero stands for a missing number. ReadHostList relies on this when it refuses a row whose
    // port comes out as 0.
    if (cell == nullptr || cell->isEmpty || std::isnan(cell->i))
        return 0;
    // Converting a double that lies outside the range of int is undefined behaviour, so both ends
    // are clamped before the cast; inside the range the cast drops the fraction, 3.9 becoming 3.
    if (cell->i <= (double)INT_MIN)
        return INT_MIN;
    if (cell->i >= (double)INT_MAX)
        return INT_MAX;
    return (int)cell->i;
}

std::string CellText(const DataStructures::Table::Cell* cell)
{
    // Written as a negated comparison so that a NaN count fails it too and yields an empty string.
    if (!HoldsText(cell) || !(cell->i >= 1.0))
        return std::string();
    // The count includes the terminator; the text ends at the first NUL within it.
    const size_t limit = cell->i < 65536.0 ? (size_t)cell->i : 65536;
    // strnlen keeps the scan within the claimed count, capped at 65536, even if no terminator is
    // present. A cell with count 5 holding "abcd" and its NUL gives the four letters.
    return std::string(cell->c, strnlen(cell->c, limit));
}

// An empty cell matches nothing, so the first PopulateUpdate after construction reports a change.
// Exact comparison is fine because the values are small whole numbers held in doubles.
bool SameNumber(const RakNet::DatabaseCellUpdate& update, double value)
{
    return !update.cellValue.isEmpty && update.cellValue.i == value;
}

bool SameText(const RakNet::DatabaseCellUpdate& update, const std::string& text)
{
    return HoldsText(&update.cellValue) && CellText(&update.cellValue) == text;
}
} // namespace

// Nothing reconnects here; the new name is picked up the next time ResolveMasterServerAddress
// runs.
void SetMasterServerHost(const std::string& host)
{
    MasterServerHost() = host;
}

MasterServerInterface::MasterServerInterface(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_MasterServerAddress(0u, kMasterServerPort)
{
    // The query peer is only created at this point. It opens a socket when QueryHostList first
    // needs a connection.
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    m_UpdateClient = new RakNet::LightweightDatabaseClient();
    // Names are written once and stay for the object's life, while PopulateUpdate replaces the
    // values behind them.
    for (int i = 0; i < 8; ++i)
    {
        snprintf(m_HostUpdate[i].columnName, sizeof(m_HostUpdate[i].columnName), "%s", kColumnNames[i]);
        m_HostUpdate[i].columnType = kColumnTypes[i];
    }
    m_LastQueryTime = NetworkWallSeconds();
}

MasterServerInterface::~MasterServerInterface()
{
    if (m_Peer != nullptr)
    {
        // m_QueryClient is a member and is destroyed after this body, so the peer has to let go of
        // it first. The block is skipped when MainThreadCleanup has already destroyed the peer.
        m_Peer->DetachPlugin(&m_QueryClient);
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
    }
    // MainThreadCleanup takes this client off the network manager's peer, so it has to run before
    // the delete.
    delete m_UpdateClient;
}

void MasterServerInterface::MainThreadCleanup()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        if (manager->GetPeer() != nullptr)
            manager->GetPeer()->DetachPlugin(m_UpdateClient);
    if (m_Peer != nullptr)
    {
        m_Peer->Shutdown(0);
        m_Peer->DetachPlugin(&m_QueryClient);
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
        // A null peer marks the interface as shut: the destructor skips its own cleanup, and
        // QueryHostList, Disconnect and NetworkUpdate return early.
        m_Peer = nullptr;
    }
    Super::MainThreadCleanup();
}

// Adds no fields to the base class's, so host name, row identifier and update rate are not
// serialized with the object.
template <class TransferFunction> void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Object::Transfer(transfer);
}

// Stamps out one identical override per transfer type; each instantiates the Transfer template
// above, whose body is visible only in this source file.
#define ORVEX_MASTER_SERVER_REDIRECT(TransferType)                                                           \
    void MasterServerInterface::VirtualRedirectTransfer(TransferType& transfer)                              \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_MASTER_SERVER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_MASTER_SERVER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_MASTER_SERVER_REDIRECT(RemapPPtrTransfer)
ORVEX_MASTER_SERVER_REDIRECT(ProxyTransfer)
ORVEX_MASTER_SERVER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_MASTER_SERVER_REDIRECT(SafeBinaryRead)
#undef ORVEX_MASTER_SERVER_REDIRECT

bool MasterServerInterface::ResolveMasterServerAddress()
{
    return ResolveAddress(m_MasterServerAddress, MasterServerHost().c_str(),
                          "Cannot resolve master server address, you must be connected to the internet before "
                          "using it or set the address to something accessible to you.");
}

// True means a row can be sent right now. False means the caller must stop: where a peer exists, a
// connection attempt has been made and the registration is replayed by ProcessPacket on
// ID_CONNECTION_REQUEST_ACCEPTED.
bool MasterServerInterface::CheckConnection()
{
    ResolveMasterServerAddress();
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || manager->GetPeer() == nullptr)
        return false;
    RakNet::RakPeerInterface* peer = manager->GetPeer();
    if (peer->IsActive() && peer->IsConnected(RakNet::AddressOrGUID(m_MasterServerAddress)))
        return true;
    if (!peer->Connect(m_MasterServerAddress.ToString(false), m_MasterServerAddress.port, nullptr, 0, 0,
                       kNetworkConnectAttempts, kNetworkConnectAttemptGapMs))
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        // Failures found on this side are reported with negative codes (-2, -3, -5), whereas
        // ProcessPacket passes the transport's message id, so the two kinds can be told apart.
        SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, -5);
    }
    NetworkInfo(nullptr, "Attempting to connect to master server at %s:%d", m_MasterServerAddress.ToString(false),
                (int)m_MasterServerAddress.port);
    // While this is set, RegisterHost returns at once and NetworkUpdate sends no timed update,
    // which keeps further attempts from piling up during the handshake.
    m_PendingRegistration = true;
    return false;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    // m_LastUpdateTime starts at 0, so a first registration passes the time check.
    if (m_PendingRegistration || NetworkWallSeconds() - m_LastUpdateTime < kRegistrationGuardSeconds)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        // Values used with kMasterServerEvent in this class: 0 empty game type, 1 empty game name,
        // 2 no running host, 3 row identifier received, 4 host list received.
        SendToAllNetworkViews(kMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        SendToAllNetworkViews(kMasterServerEvent, 1);
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    // A port of 0 is taken to mean that the network manager is not hosting.
    if (manager == nullptr || manager->GetPort() == 0)
    {
        ErrorString("It's not possible to register a host until it is running.");
        SendToAllNetworkViews(kMasterServerEvent, 2);
        return;
    }
    // Stored before the connection check because the replay after a connect, and later
    // SendHostUpdate calls, read the registration from these members.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    // Attached ahead of CheckConnection so that the plugin is on the peer whether the row goes out
    // now or only after the connection is accepted.
    manager->GetPeer()->AttachPlugin(m_UpdateClient);
    if (!CheckConnection())
        return;
    // The result is ignored on purpose of the call: an explicit registration sends its row even
    // when no cell has changed, unlike SendHostUpdate.
    PopulateUpdate(m_GameName, m_Comment);
    // Stamped only when a row is about to go out. A registration that had to wait for a connection
    // has not touched it, so its replay is not held back by the guard at the top.
    m_LastUpdateTime = NetworkWallSeconds();
    SendRowUpdate();
    NetworkLog(nullptr,
               "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, "
               "\"%s\"",
               manager->GetUseNat() ? "" : "non-", m_GameName.c_str(), CellInt(&m_HostUpdate[kCellConnected].cellValue),
               CellInt(&m_HostUpdate[kCellLimit].cellValue),
               manager->IsPasswordProtected() ? "password protected" : "not password protected", m_Comment.c_str());
    m_Registered = true;
}

void MasterServerInterface::SendRowUpdate()
{
    // -1 means the master server has not yet given this game a row. The mode then adds one; with
    // an identifier of 7, say, row 7 of the table named by m_GameType is updated instead.
    const bool hasRowID = m_RowID != -1;
    m_UpdateClient->UpdateRow(reinterpret_cast<const char*>(m_Version), m_GameType.c_str(), nullptr,
                              RakNet::RUM_UPDATE_OR_ADD_ROW, hasRowID, hasRowID ? (unsigned)m_RowID : 0u,
                              m_HostUpdate, 8, m_MasterServerAddress, false);
}

void MasterServerInterface::SendHostUpdate()
{
    if (!CheckConnection())
        return;
    // With nothing changed m_LastUpdateTime stays as it is, so once the interval has passed
    // NetworkUpdate tries again at each call and the next real change goes out without another
    // full wait.
    if (!PopulateUpdate(m_GameName, m_Comment))
        return;
    m_LastUpdateTime = NetworkWallSeconds();
    SendRowUpdate();
    if (m_RowID == -1)
        NetworkInfo(nullptr, "Sent new host update to master server");
    else
        NetworkInfo(nullptr, "Sent host update to master server with identifier %d", m_RowID);
    m_Registered = true;
}

// Gathers the current state, compares it with the cells of the last row and rewrites them only on
// a difference. Returns true when the cells were rewritten, false when they match or there is no
// network manager.
bool MasterServerInterface::PopulateUpdate(const std::string& gameName, const std::string& comment)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    // Zero-filled so that the bytes behind each address are NUL. The memcmp below needs equal
    // addresses to give equal bytes, and ReadHostList finds the end of a slot by its NUL.
    char ips[10][16] = {};
    const int count = GetIPs(ips);
    if (count == 0)
        ErrorString("Could not retrieve internal IP address. Host registration failed.");
    const double nat = manager->GetUseNat() ? 1.0 : 0.0;
    // A server that also plays counts itself: 3 connections with a maximum of 8 are published as 4
    // of 9, but as 3 of 8 when dedicated.
    const int self = m_DedicatedServer ? 0 : 1;
    const double connected = manager->GetConnectionCount() + self;
    const double limit = manager->GetMaxConnections() + self;
    const double password = manager->IsPasswordProtected() ? 1.0 : 0.0;
    const double port = manager->GetPort();
    const int ipBytes = count * (int)kIPSlotBytes;
    const DataStructures::Table::Cell& ip = m_HostUpdate[kCellIP].cellValue;
    // The tests short-circuit in order: the IP cell must be filled and have the same byte count
    // before memcmp may read ipBytes from it.
    const bool unchanged = SameText(m_HostUpdate[kCellGameName], gameName) && SameNumber(m_HostUpdate[kCellNat], nat) &&
                           SameNumber(m_HostUpdate[kCellConnected], connected) &&
                           SameNumber(m_HostUpdate[kCellLimit], limit) &&
                           SameNumber(m_HostUpdate[kCellPassword], password) &&
                           SameNumber(m_HostUpdate[kCellPort], port) && !ip.isEmpty && ip.c != nullptr &&
                           ip.i == ipBytes && memcmp(ip.c, ips, (size_t)ipBytes) == 0 &&
                           SameText(m_HostUpdate[kCellComment], comment);
    if (unchanged)
        return false;
    for (RakNet::DatabaseCellUpdate& update : m_HostUpdate)
        update.cellValue.Clear();
    m_HostUpdate[kCellNat].cellValue.Set(nat);
    m_HostUpdate[kCellGameName].cellValue.Set(gameName.c_str());
    m_HostUpdate[kCellConnected].cellValue.Set(connected);
    m_HostUpdate[kCellLimit].cellValue.Set(limit);
    m_HostUpdate[kCellPassword].cellValue.Set(password);
    // Stored with an explicit length since the slots contain NUL bytes; two addresses take 32
    // bytes, which is the count compared on the next call.
    m_HostUpdate[kCellIP].cellValue.Set(reinterpret_cast<const char*>(ips), ipBytes);
    m_HostUpdate[kCellPort].cellValue.Set(port);
    m_HostUpdate[kCellComment].cellValue.Set(comment.c_str());
    for (int i = 0; i < 8; ++i)
        m_HostUpdate[i].columnType = kColumnTypes[i];
    return true;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Taken before any early return, so repeated calls keep the peer from being shut down as idle
    // even while a query is still waiting.
    m_LastQueryTime = NetworkWallSeconds();
    if (m_PendingQuery)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // Names the table to query and also labels the hosts of the reply in ReadHostList. It is the
    // same member that row updates use as their table name.
    m_GameType = gameType;
    ResolveMasterServerAddress();
    if (m_Peer == nullptr)
        return;
    if (m_Peer->IsActive() && m_Peer->IsConnected(RakNet::AddressOrGUID(m_MasterServerAddress)))
    {
        // No column subset, filter or row identifiers are given, so the whole table of this game
        // type is requested. The reply arrives later as ID_DATABASE_QUERY_REPLY.
        m_QueryClient.QueryTable(reinterpret_cast<const char*>(m_Version), m_GameType.c_str(), nullptr, nullptr, 0,
                                 nullptr, 0, nullptr, 0, m_MasterServerAddress, false);
        return;
    }
    m_PendingQuery = true;
    if (!m_Peer->IsActive())
    {
        // Port 0 lets the system choose a free local port. The peer is started with a single
        // connection slot, which the master server takes.
        RakNet::SocketDescriptor socket(0, GetNetworkBindAddress().c_str());
        if (!m_Peer->Startup(1, 30, &socket, 1, -99999))
        {
            SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, -2);
            return;
        }
    }
    // Disconnect and Redirect take the plugin off, so it is put back before each connection
    // attempt.
    m_Peer->AttachPlugin(&m_QueryClient);
    if (!m_Peer->Connect(m_MasterServerAddress.ToString(false), m_MasterServerAddress.port, nullptr, 0, 0,
                         kNetworkConnectAttempts, kNetworkConnectAttemptGapMs))
    {
        if (m_Peer->NumberOfConnections() >= m_Peer->GetMaximumNumberOfPeers())
            ErrorString("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            ErrorString("Internal error while attempting to connect to master server.");
            SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, -3);
        }
    }
}

void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && manager->GetPeer() != nullptr)
    {
        RakNet::RakPeerInterface* peer = manager->GetPeer();
        // Removal needs a live connection and a known row; otherwise only the local state below is
        // dropped. It has to come before the clearing, as it reads m_GameType and m_RowID.
        if (peer->IsConnected(RakNet::AddressOrGUID(m_MasterServerAddress)) && m_RowID != -1)
            m_UpdateClient->RemoveRow(m_GameType.c_str(), nullptr, (unsigned)m_RowID, m_MasterServerAddress, false);
        if (manager->IsServer())
            peer->DetachPlugin(m_UpdateClient);
    }
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::Disconnect()
{
    if (m_Peer == nullptr)
        return;
    // Waits up to 200 ms so that the disconnection notice can leave. The peer object survives, and
    // a later QueryHostList starts it again.
    m_Peer->Shutdown(200, 0, LOW_PRIORITY);
    m_Peer->DetachPlugin(&m_QueryClient);
}

// Clears the progress flags but keeps the row identifier and the game's texts, unlike
// UnregisterHost.
void MasterServerInterface::ResetHostState()
{
    m_PendingRegistration = false;
    m_Registered = false;
}

void MasterServerInterface::NetworkUpdate()
{
    if (m_Peer == nullptr)
        return;
    const int64_t now = NetworkWallSeconds();
    // A rate of 0 or less turns timed updates off, and names under two characters get none. With
    // rate 10 and a row sent at second 100, the next is due at 111, as the comparison is strict.
    if (m_UpdateRate > 0 && m_Registered && now - m_LastUpdateTime > m_UpdateRate && m_GameName.size() >= 2 &&
        !m_PendingRegistration)
        SendHostUpdate();
    if (!m_Peer->IsActive())
        return;
    // A registered or registering host keeps the query peer running; otherwise it closes once more
    // than 20 seconds have passed since the last QueryHostList call.
    if (!m_Registered && !m_PendingRegistration && now - m_LastQueryTime > kQueryIdleSeconds)
        m_Peer->Shutdown(50);
    while (RakNet::Packet* packet = m_Peer->Receive())
    {
        // The query peer talks only to the master server; others' packets are dropped.
        if (packet->senderAddress == m_MasterServerAddress)
            ProcessPacket(packet);
        // Packets belong to the peer and are handed back whether they were processed or dropped.
        m_Peer->DeallocatePacket(packet);
    }
}

void MasterServerInterface::ProcessPacket(RakNet::Packet* packet)
{
    // Guards the read of data[0], which holds the message id.
    if (packet == nullptr || packet->length == 0)
        return;
    const char* sender = packet->senderAddress.ToString(true);
    const unsigned char id = packet->data[0];
    switch (id)
    {
    case ID_CONNECTION_REQUEST_ACCEPTED:
        NetworkInfo(nullptr, "Connected to master server at %s", sender);
        if (m_PendingRegistration)
        {
            // Cleared before the call because RegisterHost returns immediately while it is set;
            // the query flag below is cleared first for the same reason.
            m_PendingRegistration = false;
            const std::string gameType = m_GameType, gameName = m_GameName, comment = m_Comment;
            RegisterHost(gameType, gameName, comment);
        }
        if (m_PendingQuery)
        {
            m_PendingQuery = false;
            QueryHostList();
        }
        break;
    case ID_CONNECTION_ATTEMPT_FAILED:
    {
        char text[160];
        snprintf(text, sizeof(text), "Failed to connect to master server at %s", sender);
        ErrorString(text);
        SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, id);
        m_PendingRegistration = false;
        m_Registered = false;
        break;
    }
    case ID_ALREADY_CONNECTED:
        NetworkError(nullptr, "Already connected to the master server, the server probably hasn't cleaned up because "
                              "of an abrupt disconnection.");
        SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, id);
        m_PendingQuery = false;
        break;
    case ID_DISCONNECTION_NOTIFICATION:
        NetworkInfo(nullptr, "Disconnected from master server");
        SendToAllNetworkViews(kDisconnectedFromMasterServer, id);
        m_PendingQuery = false;
        break;
    case ID_CONNECTION_LOST:
    {
        NetworkManager* manager = GetNetworkManagerPtr();
        if (manager != nullptr && manager->IsServer())
        {
            NetworkInfo(nullptr, "Lost connection to master server, reconnecting and resending host info");
            // SendHostUpdate finds the connection gone, starts a new one and marks the
            // registration pending, so the accepted case above sends the row. m_RowID is kept, so
            // that row is still addressed by its identifier.
            m_PendingRegistration = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            ErrorString("Connection with master server lost");
            SendToAllNetworkViews(kDisconnectedFromMasterServer, id);
            m_PendingQuery = false;
        }
        break;
    }
    case ID_CONNECTION_BANNED:
        ErrorString("Temporarily banned from the master server");
        SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, id);
        break;
    case ID_DATABASE_QUERY_REPLY:
        ReadHostList(packet);
        break;
    case ID_DATABASE_UNKNOWN_TABLE:
        ErrorString("Unkown game type");
        break;
    case ID_DATABASE_INCORRECT_PASSWORD:
        ErrorString("Incorrect master server password");
        break;
    case kMsgMasterServerRowID:
    {
        RakNet::BitStream in(packet->data, packet->length, false);
        in.IgnoreBytes(1);
        unsigned int rowID = 0;
        if (!in.Read(rowID))
        {
            ErrorString("Malformed row identifier from master server");
            break;
        }
        NetworkInfo(nullptr, "Received identifier %u from master server", rowID);
        SendToAllNetworkViews(kMasterServerEvent, 3);
        m_RowID = (int)rowID;
        break;
    }
    case kMsgMasterServerRedirect:
        Redirect(packet);
        break;
    case kMsgMasterServerText:
    {
        RakNet::BitStream in(packet->data, packet->length, false);
        in.IgnoreBytes(1);
        int length = 0;
        // A successful read proves the packet holds at least 5 bytes, one of id and four of
        // length, so the subtraction below cannot wrap around.
        if (!in.Read(length))
            break;
        // The length counts only what the packet holds.
        const size_t held = packet->length - 5u;
        if (length <= 0)
            break;
        // A packet of 20 bytes holds 15 of text; a claimed length of 16 is refused before the copy
        // could read past the end.
        if ((size_t)length > held)
        {
            ErrorString("Malformed message from master server");
            break;
        }
        const std::string text(reinterpret_cast<const char*>(packet->data) + 5, (size_t)length);
        char line[1024];
        snprintf(line, sizeof(line), "Message from master server: %s", text.c_str());
        LogString(line);
        break;
    }
    default:
        NetworkError(nullptr, "Unknown message from master server (%s) %d", sender, (int)id);
        break;
    }
}

void MasterServerInterface::ReadHostList(RakNet::Packet* packet)
{
    NetworkInfo(nullptr, "Incoming host list query response from master server.");
    DataStructures::Table table;
    // Emptied before parsing, so a reply that cannot be read leaves an empty list rather than the
    // hosts of an earlier query.
    m_HostList.clear();
    if (packet->length < 1 || !RakNet::TableSerializer::DeserializeTable(packet->data + 1, packet->length - 1, &table))
    {
        // Nothing was received: the scripts hear of no host list.
        ErrorString("Failed to read the host list from the master server");
        return;
    }
    // The table keeps its rows in linked leaf pages, so following next from the list head visits
    // them all.
    for (DataStructures::Table::RowTree::PageType* page = table.GetListHead(); page != nullptr; page = page->next)
    {
        for (int r = 0; r < page->size; ++r)
        {
            DataStructures::Table::Row* row = page->data[r];
            // Cells 4 to 11 are the eight columns a host publishes and cell 12 is its GUID, so 13
            // cells are needed for the reads below. A bad row is skipped and the rest of the list
            // is kept.
            if (row == nullptr || row->cells.Size() < 13)
            {
                ErrorString("Received malformed data in the host list from the master server\n");
                continue;
            }
            const DataStructures::Table::Cell* ip = row->cells[9];
            if (!HoldsText(row->cells[5]) || ip == nullptr || ip->isEmpty || !(ip->i > 0) || ip->c == nullptr ||
                CellInt(row->cells[10]) == 0 || !HoldsText(row->cells[12]))
            {
                ErrorString("Received malformed data in the host list from the master server\n");
                continue;
            }
            HostData host;
            host.useNat = CellInt(row->cells[4]);
            host.gameType = m_GameType;
            host.gameName = CellText(row->cells[5]);
            host.connectedPlayers = CellInt(row->cells[6]);
            host.playerLimit = CellInt(row->cells[7]);
            host.passwordProtected = CellInt(row->cells[8]) != 0;
            host.port = CellInt(row->cells[10]);
            host.comment = CellText(row->cells[11]);
            host.guid = CellText(row->cells[12]);
            const double size = ip->i;
            // 32 bytes make two slots, while 40 leave a remainder of 8 and are refused; an
            // infinite size gives NaN and is refused too. The host is still listed, just without
            // addresses.
            if (std::fmod(size, (double)kIPSlotBytes) != 0.0)
            {
                char text[128];
                snprintf(text, sizeof(text), "Malformed data inside IP information packet. Size was %f", size);
                ErrorString(text);
            }
            else
            {
                const size_t slots = (size_t)(size / kIPSlotBytes);
                for (size_t s = 0; s < slots; ++s)
                {
                    const char* slot = ip->c + s * kIPSlotBytes;
                    // Bounded because a slot may be filled to its 16th byte with no terminator.
                    // The first empty slot ends the list.
                    const size_t length = strnlen(slot, kIPSlotBytes);
                    if (length == 0)
                        break;
                    host.IP.push_back(std::string(slot, length));
                }
            }
            m_HostList.push_back(host);
        }
    }
    SendToAllNetworkViews(kMasterServerEvent, 4);
}

void MasterServerInterface::Redirect(RakNet::Packet* packet)
{
    RakNet::BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    RakNet::SystemAddress masterServer, facilitator;
    // Both addresses must be read before anything is changed, so a short message leaves the
    // current server in use.
    if (!in.Read(masterServer) || !in.Read(facilitator))
    {
        ErrorString("Malformed redirect from master server");
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    const RakNet::SystemAddress old = m_MasterServerAddress;
    if (manager != nullptr)
    {
        manager->SwapFacilitatorID(facilitator);
        // NetworkManager::ProcessPacket passes over a disconnection from a server's old master
        // server, so the close below is not mistaken for a lost client.
        manager->SetOldMasterServerAddress(old);
    }
    m_MasterServerAddress = masterServer;
    m_PendingRegistration = false;
    m_Registered = false;
    if (manager != nullptr && manager->IsServer())
    {
        manager->GetPeer()->CloseConnection(old, true, 0, LOW_PRIORITY);
        NetworkInfo(nullptr, "Redirecting master server host updates to %s", masterServer.ToString(true));
        NetworkInfo(nullptr, "Changing facilitator location to %s", facilitator.ToString(true));
        // There is no connection to the new address yet, so this starts one and the row follows
        // when it is accepted.
        SendHostUpdate();
    }
    else
    {
        NetworkInfo(nullptr, "Redirecting master server host list queries to %s", masterServer.ToString(true));
        NetworkInfo(nullptr, "Changing facilitator location to %s", facilitator.ToString(true));
        // The query peer has one connection slot, so the old link is shut down before
        // QueryHostList starts the peer again towards the new address.
        m_Peer->Shutdown(200);
        m_Peer->DetachPlugin(&m_QueryClient);
        QueryHostList();
    }
}

void MasterServerInterface::NetworkOnApplicationQuit()
{
    if (m_Peer != nullptr)
        m_Peer->Shutdown(100);
    m_HostList.clear();
    // From here on the fields go back to their initial values, so the same object can serve
    // another session. The rate and the other defaults repeat those in the class declaration and
    // should be kept in step.
    m_MasterServerAddress = RakNet::SystemAddress(0u, kMasterServerPort);
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_PendingRegistration = false;
    m_PendingQuery = false;
    m_Registered = false;
    m_RowID = -1;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}

void RegisterClass_MasterServerInterfaceReal()
{
    RegisterInitializeClassCallback(MasterServerInterface::GetClassIDStatic(), MasterServerInterface::RegisterClass,
                                    nullptr, nullptr, nullptr);
}
