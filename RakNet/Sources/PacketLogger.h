#pragma once

// A plug-in that writes one comma-separated line for every datagram, message, acknowledgement and
// error passing through its peer, to standard output.
#include "RakNet/Sources/PluginInterface2.h"

namespace RakNet
{
class PacketLogger : public PluginInterface2
{
  public:
    PacketLogger();
    ~PacketLogger() override;

    void OnDirectSocketSend(const char* data, const BitSize_t bitsUsed,
                            SystemAddress remoteSystemAddress) override;
    void OnDirectSocketReceive(const char* data, const BitSize_t bitsUsed,
                               SystemAddress remoteSystemAddress) override;
    void OnReliabilityLayerPacketError(const char* errorMessage, const BitSize_t bitsUsed,
                                       SystemAddress remoteSystemAddress) override;
    void OnInternalPacket(InternalPacket* internalPacket, unsigned frameNumber,
                          SystemAddress remoteSystemAddress, uint64_t time, int isSend) override;
    void OnAck(unsigned int messageNumber, SystemAddress remoteSystemAddress, uint64_t time) override;
    void OnPushBackPacket(const char* data, const BitSize_t bitsUsed,
                          SystemAddress remoteSystemAddress) override;

    // One line into `into`, which holds intoLength bytes.
    virtual void FormatLine(char* into, size_t intoLength, const char* dir, const char* type,
                            unsigned int packet, unsigned int frame, unsigned char messageIdentifier,
                            const BitSize_t bitLen, uint64_t time, const SystemAddress& local,
                            const SystemAddress& remote, int splitPacketId, int splitPacketIndex,
                            int splitPacketCount, int orderingIndex);
    virtual void FormatLine(char* into, size_t intoLength, const char* dir, const char* type,
                            unsigned int packet, unsigned int frame, const char* idToPrint,
                            const BitSize_t bitLen, uint64_t time, const SystemAddress& local,
                            const SystemAddress& remote, int splitPacketId, int splitPacketIndex,
                            int splitPacketCount, int orderingIndex);
    virtual void LogHeader();
    virtual void WriteLog(const char* str);
    virtual void WriteMiscellaneous(const char* type, const char* msg);
    virtual void SetPrintID(bool print);
    virtual void SetPrintAcks(bool print);
    virtual void SetPrefix(const char* prefix);
    virtual void SetSuffix(const char* suffix);
    virtual void AddToLog(const char* str);
    // The decimal number of an application identifier, in a buffer of the calling thread; an
    // application may name its own identifiers here.
    virtual const char* UserIDTOString(unsigned char id);

    // The name of a transport identifier below 127; null for one without a name and from 127 up.
    static const char* BaseIDTOString(unsigned char id);
    const char* IDTOString(unsigned char id);
    void SetLogDirectMessages(bool send) { logDirectMessages = send; }

  protected:
    // The Clock column of every line: empty.
    void GetLocalTime(char* buffer);
    SystemAddress LocalAddressFor(const SystemAddress& remote) const;
    // The clock, local and remote columns of a line about a remote system.
    void LineColumns(const SystemAddress& remote, char localTime[128], char localText[32],
                     char remoteText[32]);

    bool logDirectMessages;
    bool printId;
    bool printAcks;
    char prefix[256];
    char suffix[256];
};
} // namespace RakNet
