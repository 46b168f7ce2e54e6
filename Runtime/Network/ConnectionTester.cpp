/*
 * Runs one connectivity test at a time as a small state machine polled from outside. RunTest
 * starts the peer, begins connecting and records the kind of test in m_TestType; Update receives
 * the peer's packets and calls StartTest once the connection stands. A packet that decides the
 * test goes to FinishTest, which stores the result, clears m_TestType and shuts the peer down. The
 * clock and the public-address check sit behind function pointers shared by all testers.
 */
#include "Runtime/Network/ConnectionTester.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/NatTypeDetectionClient.h"
#include "RakNet/Sources/RakNetworkFactory.h"
#include "RakNet/Sources/RakPeerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <ctime>

namespace
{
const int kTesterShutdownMs = 200;

int64_t SystemSeconds()
{
    return (int64_t)time(nullptr);
}
// NetworkWallSeconds reads this pointer too, so SetClock changes the time for its callers as well
// as for the testers.
int64_t (*g_Clock)() = SystemSeconds;
bool (*g_PublicAddressCheck)() = CheckForPublicAddress;

// The tester's NAT type (0 none … 4 symmetric) as a result value; -2 for any other.
int ResultFromNatType(unsigned char type)
{
    // The order follows the NAT type, not the result value: type 1 gives 7, type 3 gives 5, and
    // type 5 lies past the table and gives -2.
    static const int kResults[] = {kConnTestPublicIPIsConnectable, kConnTestNATPunchthroughFullCone,
                                   kConnTestNATPunchthroughAddressRestricted,
                                   kConnTestLimitedNATPunchthroughPortRestricted,
                                   kConnTestLimitedNATPunchthroughSymmetric};
    return type < sizeof(kResults) / sizeof(kResults[0]) ? kResults[type] : kConnTestError;
}
} // namespace

int64_t NetworkWallSeconds()
{
    return g_Clock();
}

void ConnectionTester::SetClock(int64_t (*clock)())
{
    g_Clock = clock != nullptr ? clock : SystemSeconds;
}

void ConnectionTester::SetPublicAddressCheck(bool (*check)())
{
    g_PublicAddressCheck = check != nullptr ? check : CheckForPublicAddress;
}

// The plug-in is attached before RunTest can start the peer. The owner is kept as a reference and
// must outlive the tester.
ConnectionTester::ConnectionTester(const RakNet::SystemAddress& address, NetworkManager& owner)
    : m_Address(address)
    , m_Owner(owner)
{
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    m_NatTypeDetection = new RakNet::NatTypeDetectionClient();
    if (m_Peer != nullptr)
        m_Peer->AttachPlugin(m_NatTypeDetection);
}

ConnectionTester::~ConnectionTester()
{
    if (m_Peer != nullptr)
    {
        // The peer holds a pointer to the plug-in, so it is detached before either of the two is
        // destroyed.
        m_Peer->DetachPlugin(m_NatTypeDetection);
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
    }
    delete m_NatTypeDetection;
}

// Blocks the caller for up to 200 ms while remaining messages go out. The peer object survives,
// and RunTest can start it again.
void ConnectionTester::ShutdownPeer()
{
    if (m_Peer != nullptr)
        m_Peer->Shutdown(kTesterShutdownMs, 0, LOW_PRIORITY);
}

// True means only that the attempt has begun; its outcome arrives later as a packet in Update. The
// caller must have checked m_Peer and started it.
bool ConnectionTester::ConnectToTester()
{
    return m_Peer->Connect(m_Address.ToString(false), m_Address.port, nullptr, 0, 0, kNetworkConnectAttempts,
                           kNetworkConnectAttemptGapMs);
}

// Drops a running test and any stored result, since both belong to the old address. Clearing an
// error also lifts RunTest's retry wait.
void ConnectionTester::SetAddress(const RakNet::SystemAddress& address)
{
    m_Address = address;
    m_Status = kConnTestUndetermined;
    m_TestType = 0;
    ShutdownPeer();
}

// Clearing m_TestType ends the receive loop in Update and lets RunTest begin another test.
void ConnectionTester::FinishTest(int result)
{
    m_Status = result;
    m_TestType = 0;
    ShutdownPeer();
}

// Returns kConnTestUndetermined while a test is under way, so repeated calls do not restart it.
// After a finished test other than a failed one, the next call begins a new test at once.
int ConnectionTester::RunTest(bool natTest)
{
    if (m_Status == kConnTestError)
    {
        // A failed test is tried again only once the time-out of the last one has passed.
        if (g_Clock() - m_LastTestTime < kTimeoutSeconds)
            return kConnTestError;
        m_LastTestTime = g_Clock();
        m_Status = kConnTestUndetermined;
    }
    if (m_TestType > 0)
        return kConnTestUndetermined;
    if (m_Peer == nullptr)
        return kConnTestError;
    if (!m_Peer->IsActive())
    {
        // Port 0 lets the system choose a free port, which keeps this peer off the game server's
        // port.
        RakNet::SocketDescriptor socket(0, GetNetworkBindAddress().c_str());
        if (!m_Peer->Startup(2, 1, &socket, 1, -99999))
        {
            ErrorString("Failed to initialize network connection before NAT test.");
            return kConnTestError;
        }
    }
    // Both the time-out in Update and the retry wait above count from this moment.
    m_LastTestTime = g_Clock();
    // natTest forces the NAT test without asking for the address; otherwise a machine with no
    // public address gets it too.
    if (natTest || !g_PublicAddressCheck())
    {
        if (!m_Peer->IsConnected(RakNet::AddressOrGUID(m_Address)))
        {
            NetworkInfo(nullptr, "Connecting to connection tester at %s", m_Address.ToString(true));
            if (!ConnectToTester())
            {
                ErrorString("Failed to connect to connection tester during NAT test.");
                return kConnTestError;
            }
        }
        // Connecting takes time, so the kind of test is noted here for StartTest to act on when
        // the connection is accepted.
        m_TestType = 1;
        m_Status = kConnTestUndetermined;
        return kConnTestUndetermined;
    }
    NetworkInfo(nullptr, "Starting public address connection test.");
    // The tester has to reach this machine's server, so without one the result is known before any
    // connection is made.
    if (!m_Owner.IsServer())
    {
        m_Status = kConnTestPublicIPNoServerStarted;
        m_TestType = 0;
        ShutdownPeer();
        return m_Status;
    }
    if (!ConnectToTester())
    {
        ErrorString("Failed to connect the connection tester.");
        return kConnTestError;
    }
    m_TestType = 2;
    m_Status = kConnTestUndetermined;
    return kConnTestUndetermined;
}

// Needs a standing connection to the tester. The NAT result comes back as
// ID_NAT_TYPE_DETECTION_RESULT. For the port test, Update handles only the failure message;
// success is entered through ReportTestSucceeded.
void ConnectionTester::StartTest()
{
    if (m_TestType == 1)
    {
        NetworkInfo(nullptr, "Starting NAT connection test.");
        m_NatTypeDetection->DetectNATType(m_Address);
    }
    else if (m_TestType == 2)
    {
        RakNet::BitStream out;
        out.Write((unsigned char)kTestMessageTestPort);
        const int port = m_Owner.GetPort();
        out.Write((int)port);
        m_Peer->Send(&out, HIGH_PRIORITY, RELIABLE, 0, RakNet::AddressOrGUID(m_Address), false);
        NetworkInfo(nullptr, "Connection Tester requesting test on external IP and port %d", port);
    }
}

int ConnectionTester::Update()
{
    // A test begun at second 100 is given up at 161. This comes before the receive loop, so a
    // reply still waiting then is not read.
    if (m_TestType > 0 && g_Clock() - m_LastTestTime >= kTimeoutSeconds)
    {
        LogString("Timeout during connection test");
        m_TestType = 0;
        return kConnTestError;
    }
    if (m_Peer == nullptr || !m_Peer->IsActive() || m_TestType == 0)
        return m_Status;
    // Takes the packets already waiting and stops early once one of them decides the test.
    while (m_TestType > 0)
    {
        RakNet::Packet* packet = m_Peer->Receive();
        if (packet == nullptr)
            break;
        const unsigned char id = packet->length > 0 ? packet->data[0] : 0;
        // Results count only from the tester: the NAT-type plug-in hands on its result under the
        // tester's address.
        const bool fromTester = packet->senderAddress == m_Address;
        // Undetermined doubles as "no decision yet": packets that leave it so are freed and the
        // test goes on.
        int result = kConnTestUndetermined;
        switch (id)
        {
        case ID_CONNECTION_ATTEMPT_FAILED:
            NetworkInfo(nullptr, "Failed to connect to connection tester at %s", packet->senderAddress.ToString(true));
            result = kConnTestError;
            break;
        case ID_ALREADY_CONNECTED:
            NetworkInfo(nullptr, "Already connected to connection tester, attempting to trigger new test.");
            StartTest();
            break;
        case ID_CONNECTION_REQUEST_ACCEPTED:
            if (fromTester)
                StartTest();
            break;
        case ID_NO_FREE_INCOMING_CONNECTIONS:
            NetworkError(nullptr, "The connection tester is not accepting new connections, test finished.");
            result = kConnTestError;
            break;
        case ID_DISCONNECTION_NOTIFICATION:
            NetworkInfo(nullptr, "Disconnected from connection tester.");
            result = kConnTestError;
            break;
        case ID_CONNECTION_LOST:
            NetworkError(nullptr, "Lost connection to connection tester.");
            result = kConnTestError;
            break;
        case ID_CONNECTION_BANNED:
            NetworkInfo(nullptr, "The connection tester has banned this connection.");
            result = kConnTestError;
            break;
        case ID_NAT_TYPE_DETECTION_RESULT:
            // The length is checked before data[1] is read; a short packet, or one from another
            // address, is ignored.
            if (!fromTester || packet->length < 2)
                break;
            result = ResultFromNatType(packet->data[1]);
            if (result == kConnTestError)
                NetworkError(nullptr, "Connection Tester returned invalid NAT type.");
            break;
        case kTestMessageTestFailed:
            if (fromTester)
                result = kConnTestPublicIPPortBlocked;
            break;
        default:
            NetworkInfo(nullptr, "Received invalid message type %d from connection tester at %s", (int)id,
                        packet->senderAddress.ToString(true));
            break;
        }
        // The packet belongs to the peer, so it goes back before FinishTest shuts that peer down.
        m_Peer->DeallocatePacket(packet);
        if (result != kConnTestUndetermined)
            FinishTest(result);
    }
    return m_Status;
}
