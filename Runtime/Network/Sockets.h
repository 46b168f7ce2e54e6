#pragma once

// Small engine classes over BSD sockets, apart from the network transport: a descriptor with
// errors reported to the engine log, datagram, multicast and listening sockets, and streams: direct,
// buffered (two rings pumped by Poll) and threaded (the rings pumped by a reader and a writer
// thread). Nothing in the player makes them; a game's native plug-ins may.

#include "PlatformDependent/Linux/Semaphore/PlatformSemaphore.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Types.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <sys/socket.h>
#include <vector>

struct sockaddr_in;

struct SendUserData
{
    int flags = 0;
    const sockaddr* destination = nullptr;
    socklen_t length = 0;
};

struct RecvUserData
{
    int flags = 0;
    sockaddr* source = nullptr;
    socklen_t length = 0;
};

class Socket
{
  public:
    Socket(int family, int type, int protocol);
    explicit Socket(int descriptor);
    virtual ~Socket();

    // False for a non-negative result (the error number cleared) and for the ignored error; true,
    // logging "Socket: %s, error: %s(%d)" when a message is given, for any other failure.
    static bool CheckError(long result, const char* message = nullptr, int ignoredError = 0, int identifier = 0);
    static bool WouldBlockError();
    static int GetError();
    static void SetError(int error);
    static void Close(int descriptor);
    static std::string GetSocketErrorMsg(int error);
    // The log identifier of an IPv4 address: CRC of its 4 address bytes then its 2 port bytes.
    static int ComputeIdentifier(const sockaddr* address);
    // A non-blocking IPv4 TCP connection; the descriptor or -1. A time-out of -1 does not wait.
    static int Connect(const char* host, unsigned short port, int timeoutMs, bool quiet = false,
                       bool reportFailure = true);
    static int Connect(const sockaddr* address, socklen_t length, int timeoutMs, bool quiet = false,
                       bool reportFailure = true);
    // 0 when the pending connection completed within the time, -1 with the error number set.
    static int PollAsyncConnection(int descriptor, int timeoutMs);
    static bool SetBlocking(int descriptor, bool blocking);

    bool SetBlocking(bool blocking);
    bool SetIgnoreSIGPIPE(bool flag);
    bool SetReuseAddress(bool flag);
    bool SetSocketOption(int level, int option, const void* value, socklen_t length);
    bool SetSocketOption(int level, int option, bool flag);
    long Send(const void* data, size_t length, const SendUserData* userData = nullptr);
    long Recv(void* buffer, size_t size, RecvUserData* userData = nullptr);
    bool WaitForAvailableSendBuffer(int timeoutMs);
    bool WaitForAvailableRecvData(int timeoutMs);
    int GetSocket() const { return m_Socket; }

  protected:
    int m_Socket;
    int m_SendRecvFlags;

  private:
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
};

class UdpSocket : public Socket
{
  public:
    UdpSocket();
    ~UdpSocket() override;
    // Binds, non-blocking, to the address (null: any) and port.
    bool Open(const char* ipText, unsigned short port);
    bool Send(const void* data, size_t length, const sockaddr_in& address);
    // One datagram and its source; 0 when none waits.
    size_t Recv(void* buffer, size_t size, sockaddr_in* addressOut);
    using Socket::WaitForAvailableRecvData;
    bool IsBound() const { return m_Bound; }

  private:
    bool m_Bound = false;
    SendUserData m_SendData;
    RecvUserData m_RecvData;
};

class MulticastSocket : public Socket
{
  public:
    MulticastSocket();
    bool Initialize(const char* groupText, unsigned short port, bool blocking);
    bool Join();
    bool Disband();
    bool SetTTL(unsigned char ttl);
    bool SetLoop(bool flag);
    bool SetBroadcast(bool flag);
    long Send(const void* data, size_t length);
    long Recv(void* buffer, size_t size, RecvUserData* userData = nullptr) { return Socket::Recv(buffer, size, userData); }

  private:
    bool m_Bound = false;
    std::vector<unsigned char> m_Group; // the group's sockaddr_in
};

class ServerSocket : public Socket
{
  public:
    ServerSocket(int family = AF_INET, int type = SOCK_STREAM, int protocol = 0);
    bool StartListening(unsigned short port, bool blocking);
    bool StartListening(const char* ipText, unsigned short port, bool blocking);
    bool StartListening(const sockaddr* address, socklen_t length, bool blocking);
    int GetPort() const;
    int Accept();
    int Accept(sockaddr* addressOut, socklen_t* lengthInOut);
    bool IsListening() const { return m_Listening; }

  private:
    bool m_Listening = false;
};

class SocketStream : public Socket
{
  public:
    SocketStream(int descriptor, bool blocking);
    ~SocketStream() override {}

    virtual long Send(const void* data, size_t length);
    virtual long Recv(void* buffer, size_t length);
    virtual bool IsBlocking() const { return m_IsBlocking; }
    virtual bool IsConnected() const { return m_Connected; }
    virtual bool IsArtificiallyConnected() const { return false; }
    virtual bool WouldBlockError() const { return Socket::WouldBlockError(); }
    virtual bool Shutdown();
    virtual bool CanSendNonblocking(size_t) { return true; }
    virtual bool Poll(int) { return m_Connected; }
    virtual void OnSocketError() { Shutdown(); }

    bool SendAll(const void* data, size_t length);
    bool RecvAll(void* buffer, size_t length);

  protected:
    bool ShutdownSocket();

    bool m_IsBlocking;
    // Read by the pumping threads.
    std::atomic<bool> m_Connected;
    std::atomic<bool> m_ArtificiallyConnected{false};
};

// A ring of bytes that grows by blocks up to its limit: the first 1,024 bytes, then to the
// smallest power of two not below twice the capacity. One writer and one reader; its semaphore is
// signalled on every read and write.
class SocketRingbuffer
{
  public:
    explicit SocketRingbuffer(size_t limit);
    // Copies in as much as fits; the bytes taken.
    size_t Write(const void* data, size_t length);
    size_t Read(void* buffer, size_t length);
    // The largest free or filled run at the write or read end, for a socket call made under the
    // lock (the run stays valid until the matching commit or release).
    UInt8* LockWrite(size_t& contiguous);
    void CommitWrite(size_t bytes);
    const UInt8* LockRead(size_t& contiguous);
    void ReleaseRead(size_t bytes);
    size_t GetStoredBytes();
    size_t GetFreeBytes();
    PlatformSemaphore& GetSemaphore() { return m_Semaphore; }

  private:
    void Grow(size_t needed);
    size_t m_Limit;
    std::vector<UInt8> m_Data;
    size_t m_Read = 0;
    size_t m_Stored = 0;
    Mutex m_Mutex;
    PlatformSemaphore m_Semaphore;
};

class BufferedSocketStream : public SocketStream
{
  public:
    BufferedSocketStream(int descriptor, size_t sendBufferSize, size_t receiveBufferSize, bool blocking = false);
    ~BufferedSocketStream() override;

    long Send(const void* data, size_t length) override;
    long Recv(void* buffer, size_t length) override;
    bool IsBlocking() const override { return false; }
    bool IsConnected() const override;
    bool IsArtificiallyConnected() const override { return m_ArtificiallyConnected; }
    bool WouldBlockError() const override { return IsConnected(); }
    bool Shutdown() override;
    bool CanSendNonblocking(size_t length) override;
    bool Poll(int timeoutMs) override;
    void OnSocketError() override;

    size_t GetSendBufferBytes() { return m_SendBuffer.GetStoredBytes(); }
    size_t GetRecvBufferBytes() { return m_RecvBuffer.GetStoredBytes(); }

  protected:
    bool FillRecvbuffer();
    bool FlushSendbuffer();

    mutable SocketRingbuffer m_SendBuffer;
    mutable SocketRingbuffer m_RecvBuffer;
    PlatformSemaphore m_Semaphore;
    Mutex m_PollMutex;
    bool m_BlockingPumps;
};

class ThreadedSocketStream : public BufferedSocketStream
{
  public:
    ThreadedSocketStream(int descriptor, size_t sendBufferSize, size_t receiveBufferSize);
    ~ThreadedSocketStream() override;
    bool Poll(int) override { return IsConnected(); }

  private:
    static void* ReaderLoop(void* stream);
    static void* WriterLoop(void* stream);
    Thread m_Reader;
    Thread m_Writer;
};
