#pragma once

// A plug-in that learns what kind of NAT stands between this machine and the Internet from a
// detection server the peer is connected to: it opens a second, unconnected socket, tells the
// server its port and lets the server probe both sockets from other addresses. The result reaches
// the user as an ID_NAT_TYPE_DETECTION_RESULT packet. Runs on the thread that calls Receive.
#include "RakNet/Sources/NatTypeDetectionCommon.h"
#include "RakNet/Sources/PluginInterface2.h"

namespace RakNet
{
class NatTypeDetectionClient : public PluginInterface2
{
  public:
    NatTypeDetectionClient();
    ~NatTypeDetectionClient() override;

    // Nothing while a detection runs.
    void DetectNATType(SystemAddress serverAddress);
    bool IsInProgress() const;
    void Shutdown();

    void Update() override;
    PluginReceiveResult OnReceive(Packet* packet) override;
    void OnClosedConnection(SystemAddress systemAddress, RakNetGUID rakNetGUID,
                            PI2_LostConnectionReason lostConnectionReason) override;

    int GetProbeSocket() const { return probeSocket; }
    unsigned short GetProbePort() const { return probePort; }

  protected:
    void OnCompletion(NATTypeDetectionResult result);
    void OnTestPortRestricted(Packet* packet);

    int probeSocket = -1;
    unsigned short probePort = 0;
    SystemAddress serverAddress;
};
} // namespace RakNet
