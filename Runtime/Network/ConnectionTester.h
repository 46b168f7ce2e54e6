#pragma once

// Tells a game what kind of connectivity it has, through an outside connection tester: either the
// tester detects the NAT type over a second transport peer of the tester's own, or, for a machine
// with a public address, the tester tries to connect to this machine's server. Runs on the main
// thread; its results are the values TestConnection returns.

#include "RakNet/Sources/RakNetTypes.h"

#include <cstdint>

namespace RakNet
{
class RakPeerInterface;
class NatTypeDetectionClient;
} // namespace RakNet

enum
{
    kTestMessageTestPort = 253,   // this peer to the tester: int32 port of this peer's server
    kTestMessageTestFailed = 254, // the tester could not connect to that port
};

// The result values.
enum
{
    kConnTestError = -2,
    kConnTestUndetermined = -1,
    kConnTestPublicIPIsConnectable = 2,
    kConnTestPublicIPPortBlocked = 3,
    kConnTestPublicIPNoServerStarted = 4,
    kConnTestLimitedNATPunchthroughPortRestricted = 5,
    kConnTestLimitedNATPunchthroughSymmetric = 6,
    kConnTestNATPunchthroughFullCone = 7,
    kConnTestNATPunchthroughAddressRestricted = 8,
};

class NetworkManager;

class ConnectionTester
{
  public:
    // owner: the manager whose server a public-address test tests.
    ConnectionTester(const RakNet::SystemAddress& address, NetworkManager& owner);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    void SetAddress(const RakNet::SystemAddress& address);
    int RunTest(bool natTest);
    void StartTest();
    int Update();
    void FinishTest(int result);
    void ReportTestSucceeded() { FinishTest(kConnTestPublicIPIsConnectable); }

    int GetStatus() const { return m_Status; }
    int GetTestType() const { return m_TestType; }
    const RakNet::SystemAddress& GetAddress() const { return m_Address; }
    RakNet::RakPeerInterface* GetPeer() { return m_Peer; }

    // Seconds of the wall clock; tests set their own clock (null restores the system's).
    static void SetClock(int64_t (*clock)());
    // Whether this machine has a public address; the network utilities' check unless set.
    static void SetPublicAddressCheck(bool (*check)());
    static const int kTimeoutSeconds = 61;

  private:
    void ShutdownPeer();
    bool ConnectToTester();

    int m_Status = kConnTestUndetermined;
    int m_TestType = 0; // 0 none, 1 NAT type, 2 public address
    RakNet::RakPeerInterface* m_Peer = nullptr;
    RakNet::NatTypeDetectionClient* m_NatTypeDetection = nullptr;
    RakNet::SystemAddress m_Address;
    int64_t m_LastTestTime = 0;
    NetworkManager& m_Owner;
};

// The wall clock of the networking code in seconds (the tester's, the host list's and the master
// server's rules), the one ConnectionTester::SetClock sets.
int64_t NetworkWallSeconds();
