/*
 * Wraps Linux socket calls so that failures travel through errno: a call returns a negative
 * result, CheckError decides whether to log it, and WouldBlockError separates "try again later"
 * from a broken connection. A Socket owns its descriptor and closes it when destroyed. The plain
 * stream talks straight to the kernel, while the buffered one puts a ring on either side: Send and
 * Recv touch only the rings, and FlushSendbuffer and FillRecvbuffer move bytes between rings and
 * socket. Those two pumps run from Poll, or from two threads in the threaded stream. m_Connected
 * tells the pumps when to stop, and m_ArtificiallyConnected keeps a dead stream readable until its
 * received bytes are used up.
 */
#include "Runtime/Network/Sockets.h"

#include "PlatformDependent/Linux/MachTime/MachTime.h"
#include "Runtime/Profiler/TimeHelper.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <unistd.h>

namespace
{
// Errors go to the log as errors with an empty file name, tagged with the address when known.
void LogSocketError(const char* message, int identifier = 0)
{
    DebugStringToFile(message, 0, "", __LINE__, kLogModeError, 0, identifier);
}

// A peer closing mid-send must not raise SIGPIPE: Linux has no socket option for it, so every
// send says so itself.
const int kNoSignal = MSG_NOSIGNAL;

// Waits with select until the descriptor is writable or readable. A time-out and a failed select
// both give false, so false does not prove that the socket is healthy.
bool WaitFor(int descriptor, bool write, int timeoutMs)
{
    if (descriptor < 0)
        return false;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(descriptor, &set);
    timeval timeout;
    timeout.tv_sec = timeoutMs / 1000;
    // 1500 ms becomes 1 s plus 500000 us. A time-out of 0 becomes 10 us, so the call is a very
    // short wait and not an instant check.
    timeout.tv_usec = timeoutMs > 0 ? (timeoutMs % 1000) * 1000 : 10;
    const int ready = select(descriptor + 1, write ? nullptr : &set, write ? &set : nullptr, nullptr, &timeout);
    return ready > 0;
}

bool ParseIPv4(const char* text, in_addr& address)
{
    // The all-ones broadcast address equals the parser's error value and counts as invalid.
    address.s_addr = inet_addr(text);
    return address.s_addr != INADDR_NONE;
}
} // namespace

// --- Socket ---

Socket::Socket(int family, int type, int protocol)
    : m_Socket(socket(family, type, protocol))
    , m_SendRecvFlags(0)
{
    if (CheckError(m_Socket, "unable to create socket"))
        return;
    SetIgnoreSIGPIPE(true);
}

// Takes ownership of an existing descriptor: the destructor closes it, so the caller must not
// close it as well.
Socket::Socket(int descriptor)
    : m_Socket(descriptor)
    , m_SendRecvFlags(0)
{
    SetIgnoreSIGPIPE(true);
}

Socket::~Socket()
{
    Close(m_Socket);
}

bool Socket::CheckError(long result, const char* message, int ignoredError, int identifier)
{
    if (result >= 0)
    {
        SetError(0);
        return false;
    }
    const int error = GetError();
    // With the default ignoredError of 0, a negative result whose errno is 0 also counts as no
    // failure. Callers that pass a bare -1 are therefore judged by errno alone.
    if (error == ignoredError)
        return false;
    if (message != nullptr)
    {
        char text[512];
        snprintf(text, sizeof(text), "Socket: %s, error: %s(%d)", message, GetSocketErrorMsg(error).c_str(), error);
        LogSocketError(text, identifier);
    }
    return true;
}

// Reads errno, so it must run before any other call that could change it. EINPROGRESS is what a
// non-blocking connect, or a time-out in PollAsyncConnection, leaves there.
bool Socket::WouldBlockError()
{
    return errno == EAGAIN || errno == EINPROGRESS;
}

int Socket::GetError()
{
    return errno;
}

void Socket::SetError(int error)
{
    errno = error;
}

void Socket::Close(int descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
}

std::string Socket::GetSocketErrorMsg(int error)
{
    return strerror(error);
}

int Socket::ComputeIdentifier(const sockaddr* address)
{
    if (address == nullptr)
        return 0;
    // The address is read as IPv4 whatever its family says. Both fields are fed in network byte
    // order, as they are stored.
    const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(address);
    UInt32 crc = CRCBegin();
    crc = CRCFeed(crc, reinterpret_cast<const UInt8*>(&in->sin_addr.s_addr), 4);
    crc = CRCFeed(crc, reinterpret_cast<const UInt8*>(&in->sin_port), 2);
    return (int)CRCDone(crc);
}

bool Socket::SetBlocking(int descriptor, bool blocking)
{
    return fcntl(descriptor, F_SETFL, blocking ? 0 : O_NONBLOCK) == 0;
}

bool Socket::SetBlocking(bool blocking)
{
    if (SetBlocking(m_Socket, blocking))
        return true;
    CheckError(-1, "failed to set blocking mode");
    return false;
}

bool Socket::SetIgnoreSIGPIPE(bool)
{
    // Carried by MSG_NOSIGNAL on every send (no such socket option here).
    return m_Socket >= 0;
}

bool Socket::SetReuseAddress(bool flag)
{
    // Both options matter only to a later bind, so the constructors that need them call this
    // before anything is bound.
    if (!SetSocketOption(SOL_SOCKET, SO_REUSEADDR, flag))
    {
        CheckError(-1, "set reusable addr failed");
        return false;
    }
    if (!SetSocketOption(SOL_SOCKET, SO_REUSEPORT, flag))
    {
        CheckError(-1, "set reusable port failed");
        return false;
    }
    return true;
}

bool Socket::SetSocketOption(int level, int option, const void* value, socklen_t length)
{
    return setsockopt(m_Socket, level, option, value, length) == 0;
}

bool Socket::SetSocketOption(int level, int option, bool flag)
{
    const int value = flag ? 1 : 0;
    return SetSocketOption(level, option, &value, sizeof(value));
}

long Socket::Send(const void* data, size_t length, const SendUserData* userData)
{
    // With userData the datagram goes to the given destination; without it the socket must already
    // be connected. The caller's flags are added to the common ones and never replace them.
    const long result =
        userData != nullptr
            ? sendto(m_Socket, data, length, m_SendRecvFlags | userData->flags | kNoSignal, userData->destination,
                     userData->length)
            : send(m_Socket, data, length, m_SendRecvFlags | kNoSignal);
    // Clearing errno on success keeps a stale EAGAIN from an earlier call from being taken for
    // this call's outcome.
    if (result >= 0)
        SetError(0);
    return result;
}

long Socket::Recv(void* buffer, size_t size, RecvUserData* userData)
{
    long result;
    if (userData != nullptr)
    {
        // The length goes in as the room at source and comes back as the size of the address
        // received, so a caller that reuses its RecvUserData must set it again before each call.
        socklen_t length = userData->length;
        result = recvfrom(m_Socket, buffer, size, m_SendRecvFlags | userData->flags, userData->source,
                          userData->source != nullptr ? &length : nullptr);
        userData->length = length;
    }
    else
        result = recv(m_Socket, buffer, size, m_SendRecvFlags);
    if (result >= 0)
        SetError(0);
    return result;
}

bool Socket::WaitForAvailableSendBuffer(int timeoutMs)
{
    return WaitFor(m_Socket, true, timeoutMs);
}

bool Socket::WaitForAvailableRecvData(int timeoutMs)
{
    return WaitFor(m_Socket, false, timeoutMs);
}

int Socket::Connect(const char* host, unsigned short port, int timeoutMs, bool quiet, bool reportFailure)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (host == nullptr || inet_pton(AF_INET, host, &address.sin_addr) != 1)
    {
        if (!quiet && reportFailure)
            LogSocketError("connect failed");
        return -1;
    }
    return Connect(reinterpret_cast<const sockaddr*>(&address), sizeof(address), timeoutMs, quiet, reportFailure);
}

// The caller owns the returned descriptor. quiet silences all logging of failures here, whereas
// reportFailure = false silences only a failed connection and still logs a socket that could not
// be created or switched to non-blocking.
int Socket::Connect(const sockaddr* address, socklen_t length, int timeoutMs, bool quiet, bool reportFailure)
{
    const int identifier = ComputeIdentifier(address);
    const int descriptor = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (descriptor < 0)
    {
        if (!quiet)
            CheckError(-1, "failed to create socket", 0, identifier);
        return -1;
    }
    const bool report = !quiet && reportFailure;
    bool failed = false;
    // This has to come before connect: on a blocking socket connect would wait by itself and
    // timeoutMs would have no effect.
    if (!SetBlocking(descriptor, false))
    {
        if (!quiet)
            CheckError(-1, "unable to set blocking mode", 0, identifier);
        failed = true;
    }
    // EINPROGRESS is the normal answer of a non-blocking connect and means the handshake goes on,
    // so it is not a failure.
    if (!failed && CheckError(connect(descriptor, address, length), report ? "connect failed" : nullptr,
                              EINPROGRESS, identifier))
        failed = true;
    // With a time-out of -1 the descriptor is returned while the handshake may still be pending;
    // PollAsyncConnection can then tell how it ended. With another value, a connection not
    // finished in time counts as failed and is closed below.
    if (!failed && timeoutMs != -1 &&
        CheckError(PollAsyncConnection(descriptor, timeoutMs), report ? "connect failed" : nullptr, 0, identifier))
        failed = true;
    if (failed)
    {
        if (report)
            LogSocketError("connect failed", identifier);
        Close(descriptor);
        return -1;
    }
    // The identifier depends only on address and port, so a successful connection clears errors
    // logged by earlier attempts to the same endpoint.
    RemoveErrorWithIdentifierFromConsole(identifier);
    return descriptor;
}

int Socket::PollAsyncConnection(int descriptor, int timeoutMs)
{
    fd_set writable, failing;
    FD_ZERO(&writable);
    FD_ZERO(&failing);
    FD_SET(descriptor, &writable);
    FD_SET(descriptor, &failing);
    timeval timeout;
    timeout.tv_sec = timeoutMs / 1000;
    timeout.tv_usec = timeoutMs > 0 ? (timeoutMs % 1000) * 1000 : 10;
    if (select(descriptor + 1, nullptr, &writable, &failing, &timeout) <= 0)
    {
        // A time-out sets no errno itself. EINPROGRESS lets a caller tell "still connecting" from
        // a refused connection through WouldBlockError.
        SetError(EINPROGRESS);
        return -1;
    }
    int pending = 0;
    socklen_t size = sizeof(pending);
    // Writable only means that the attempt has ended, well or badly. SO_ERROR holds the outcome, 0
    // for success, and reading it clears it in the kernel, so it is copied to errno for the
    // caller.
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &pending, &size) != 0)
        return -1;
    if (pending != 0)
    {
        SetError(pending);
        return -1;
    }
    return 0;
}

// --- UdpSocket ---

UdpSocket::UdpSocket()
    : Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)
{
}

UdpSocket::~UdpSocket()
{
    m_Bound = false;
}

bool UdpSocket::Open(const char* ipText, unsigned short port)
{
    if (m_Socket == -1)
    {
        LogSocketError("Socket doesn't exist");
        return false;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (ipText != nullptr && !ParseIPv4(ipText, address.sin_addr))
    {
        char text[128];
        snprintf(text, sizeof(text), "Wrong ip address {%s}", ipText);
        LogSocketError(text);
        return false;
    }
    // Recv relies on this: with no datagram waiting it must get EAGAIN and return 0, not block.
    if (!SetBlocking(false))
    {
        LogSocketError("Cannot switch socket to unblock mode");
        return false;
    }
    m_Bound = !CheckError(bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), "bind failed");
    return m_Bound;
}

bool UdpSocket::Send(const void* data, size_t length, const sockaddr_in& address)
{
    // The pointer refers to the caller's address and is needed only until Socket::Send returns;
    // the next call sets it again.
    m_SendData.destination = reinterpret_cast<const sockaddr*>(&address);
    m_SendData.length = sizeof(address);
    const long sent = Socket::Send(data, length, &m_SendData);
    if (sent > 0)
        return true;
    // A full send buffer returns false without logging, so the caller can try the same datagram
    // later.
    if (sent < 0 && Socket::WouldBlockError())
        return false;
    CheckError(sent < 0 ? sent : -1, "Cannot send");
    return false;
}

size_t UdpSocket::Recv(void* buffer, size_t size, sockaddr_in* addressOut)
{
    sockaddr_in source = {};
    // Set afresh on each call, because source is a local and the previous receive overwrote the
    // length.
    m_RecvData.source = reinterpret_cast<sockaddr*>(&source);
    m_RecvData.length = sizeof(source);
    const long received = Socket::Recv(buffer, size, &m_RecvData);
    if (received > 0)
    {
        if (addressOut != nullptr)
            *addressOut = source;
        return (size_t)received;
    }
    if (received < 0 && Socket::WouldBlockError())
        return 0;
    // A datagram of 0 bytes arrives here too. Socket::Recv has cleared errno by then, so
    // CheckError finds its ignored value 0 and logs nothing.
    CheckError(-1, "Cannot receive");
    return 0;
}

// --- MulticastSocket ---

MulticastSocket::MulticastSocket()
    : Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)
    , m_Group(sizeof(sockaddr_in), 0)
{
    // Lets several sockets on one machine bind the group's port; it must be set before Join binds.
    SetReuseAddress(true);
}

// Fills in the group address that Join, Disband and Send read, so it must be called before them.
bool MulticastSocket::Initialize(const char* groupText, unsigned short port, bool blocking)
{
    if (!SetBlocking(blocking))
        return false;
    sockaddr_in& group = *reinterpret_cast<sockaddr_in*>(m_Group.data());
    group.sin_family = AF_INET;
    group.sin_port = htons(port);
    group.sin_addr.s_addr = groupText != nullptr ? inet_addr(groupText) : htonl(INADDR_ANY);
    return true;
}

bool MulticastSocket::Join()
{
    const sockaddr_in& group = *reinterpret_cast<const sockaddr_in*>(m_Group.data());
    // Binds to the group's port on any local address, once only: joining again after Disband skips
    // this, as a socket cannot be bound a second time.
    if (!m_Bound)
    {
        sockaddr_in any = {};
        any.sin_family = AF_INET;
        any.sin_port = group.sin_port;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        if (CheckError(bind(m_Socket, reinterpret_cast<sockaddr*>(&any), sizeof(any)), "bind failed"))
            return false;
        m_Bound = true;
    }
    ip_mreq request = {};
    request.imr_multiaddr = group.sin_addr;
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    return !CheckError(setsockopt(m_Socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof(request)),
                       "unable to join multicast group");
}

bool MulticastSocket::Disband()
{
    ip_mreq request = {};
    request.imr_multiaddr = reinterpret_cast<const sockaddr_in*>(m_Group.data())->sin_addr;
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    return !CheckError(setsockopt(m_Socket, IPPROTO_IP, IP_DROP_MEMBERSHIP, &request, sizeof(request)),
                       "unable to disband multicast group");
}

bool MulticastSocket::SetTTL(unsigned char ttl)
{
    // Passes a pointer and a length of 1, because the bool overload would turn a TTL of 32 into 1.
    // The result is mapped to 0 or -1, since CheckError judges by sign.
    return !CheckError(SetSocketOption(IPPROTO_IP, IP_MULTICAST_TTL, &ttl, 1) ? 0 : -1, "failed to set TTL");
}

bool MulticastSocket::SetLoop(bool flag)
{
    const unsigned char loop = flag ? 1 : 0;
    return !CheckError(SetSocketOption(IPPROTO_IP, IP_MULTICAST_LOOP, &loop, 1) ? 0 : -1, "failed to set loop mode");
}

bool MulticastSocket::SetBroadcast(bool flag)
{
    return !CheckError(SetSocketOption(SOL_SOCKET, SO_BROADCAST, flag) ? 0 : -1, "failed to set broadcast mode");
}

long MulticastSocket::Send(const void* data, size_t length)
{
    SendUserData target;
    target.destination = reinterpret_cast<const sockaddr*>(m_Group.data());
    target.length = sizeof(sockaddr_in);
    return Socket::Send(data, length, &target);
}

// --- ServerSocket ---

ServerSocket::ServerSocket(int family, int type, int protocol)
    : Socket(family, type, protocol)
{
    SetReuseAddress(true);
}

bool ServerSocket::StartListening(unsigned short port, bool blocking)
{
    return StartListening(nullptr, port, blocking);
}

bool ServerSocket::StartListening(const char* ipText, unsigned short port, bool blocking)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (ipText != nullptr && inet_pton(AF_INET, ipText, &address.sin_addr) != 1)
    {
        LogSocketError("bind failed");
        return false;
    }
    return StartListening(reinterpret_cast<sockaddr*>(&address), sizeof(address), blocking);
}

bool ServerSocket::StartListening(const sockaddr* address, socklen_t length, bool blocking)
{
    if (m_Listening)
    {
        LogSocketError("already listening");
        return false;
    }
    if (!SetBlocking(blocking))
        return false;
    if (CheckError(bind(m_Socket, address, length), "bind failed"))
        return false;
    // At most about 5 finished connections queue up until Accept takes them.
    if (CheckError(listen(m_Socket, 5), "listen failed"))
        return false;
    // Set only when both bind and listen have succeeded, so IsListening stays false after a
    // failure.
    m_Listening = true;
    return true;
}

// Asks the kernel for the bound port, which gives the real number after listening on port 0, where
// the system picks one. Returns -1 on failure.
int ServerSocket::GetPort() const
{
    sockaddr_in address = {};
    socklen_t length = sizeof(address);
    if (getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    return ntohs(address.sin_port);
}

int ServerSocket::Accept()
{
    return Accept(nullptr, nullptr);
}

int ServerSocket::Accept(sockaddr* addressOut, socklen_t* lengthInOut)
{
    const int descriptor = accept(m_Socket, addressOut, lengthInOut);
    // EAGAIN on a non-blocking socket means that no connection is waiting, so -1 is returned
    // without logging. A descriptor of 0 or more belongs to the caller, who can hand it to a
    // stream.
    CheckError(descriptor, "accept failed", EAGAIN);
    return descriptor;
}

// --- SocketStream ---

SocketStream::SocketStream(int descriptor, bool blocking)
    : Socket(descriptor)
    , m_IsBlocking(blocking)
    , m_Connected(true)
{
    // The descriptor is taken to be connected already. If the mode cannot be set, the stream
    // starts out shut down; during construction the call below reaches SocketStream's own
    // Shutdown, not an override.
    if (!Socket::SetBlocking(blocking))
    {
        LogSocketError("Unable to set blocking mode for socket stream, shutting down socket!");
        Shutdown();
    }
}

long SocketStream::Send(const void* data, size_t length)
{
    if (length == 0)
        return 0;
    const long sent = Socket::Send(data, length);
    if (sent < 0 && !Socket::WouldBlockError())
        OnSocketError();
    return sent;
}

long SocketStream::Recv(void* buffer, size_t length)
{
    // Asking recv for 0 bytes would return 0, which is read below as the peer having closed the
    // connection.
    if (length == 0)
        return 0;
    const long received = Socket::Recv(buffer, length);
    // OnSocketError may change errno on its way through shutdown, so a caller should go by the
    // result and IsConnected, not by the original error number.
    if (received == 0 || (received < 0 && !Socket::WouldBlockError()))
        OnSocketError();
    return received;
}

bool SocketStream::ShutdownSocket()
{
    if (!m_Connected)
        return true;
    // ENOTCONN means that the peer or the system has already ended the connection, which counts as
    // success. The descriptor stays open until the destructor, so a thread still using it cannot
    // hit a number reused for another socket.
    const bool failed = CheckError(shutdown(m_Socket, SHUT_RDWR), "failed to shutdown stream", ENOTCONN);
    m_Connected = false;
    return !failed;
}

bool SocketStream::Shutdown()
{
    return ShutdownSocket();
}

// Sends everything or returns false; on false some of the bytes may already have been sent, and
// the count is not reported.
bool SocketStream::SendAll(const void* data, size_t length)
{
    const UInt8* bytes = static_cast<const UInt8*>(data);
    while (length > 0)
    {
        // An artificially connected stream has lost its socket and can only be read, so sending
        // stops at once.
        if (!IsConnected() || IsArtificiallyConnected())
            return false;
        const long sent = Send(bytes, length);
        // A buffered stream returns 0, not -1, when its send ring is full, and its WouldBlockError
        // means "still connected". Poll then drains the ring to make room for the next round.
        if (sent <= 0 && WouldBlockError())
        {
            if (!Poll(1) || IsArtificiallyConnected())
                return false;
            continue;
        }
        if (sent < 0)
            return false;
        bytes += sent;
        length -= (size_t)sent;
    }
    return true;
}

// Fills the whole buffer or returns false; bytes received before a failure are already in the
// buffer but are not counted for the caller.
bool SocketStream::RecvAll(void* buffer, size_t length)
{
    UInt8* bytes = static_cast<UInt8*>(buffer);
    while (length > 0)
    {
        if (!IsConnected())
            return false;
        const long received = Recv(bytes, length);
        if (received > 0)
        {
            bytes += received;
            length -= (size_t)received;
            continue;
        }
        if (received == 0)
            return false;
        // A negative result with WouldBlockError means nothing has arrived yet. For a buffered
        // stream Poll fetches more from the socket before the next try.
        if (!WouldBlockError() || !Poll(1))
            return false;
    }
    return true;
}

// --- SocketRingbuffer ---

SocketRingbuffer::SocketRingbuffer(size_t limit)
    : m_Limit(std::max<size_t>(limit, 1))
    , m_Data(std::min<size_t>(1024, m_Limit))
{
    // A limit of 0 was raised to 1, so the storage is never empty and the modulo by its size is
    // always defined. This relies on m_Limit being declared before m_Data.
    m_Semaphore.Create();
}

void SocketRingbuffer::Grow(size_t needed)
{
    size_t capacity = m_Data.size();
    // Call with the mutex held. LockWrite asks for 1 byte, so the ring grows only when completely
    // full and below its limit.
    if (capacity >= m_Limit || m_Stored + needed <= capacity)
        return;
    size_t grown = 1;
    while (grown < 2 * capacity)
        grown *= 2;
    // With a limit of 3000, a full ring of 1024 bytes grows to 2048 and then, as 4096 is too much,
    // to 3000.
    grown = std::min(grown, m_Limit);
    // Linearise the stored bytes into the larger storage.
    std::vector<UInt8> larger(grown);
    for (size_t i = 0; i < m_Stored; ++i)
        larger[i] = m_Data[(m_Read + i) % capacity];
    m_Data.swap(larger);
    // The stored bytes now start at index 0, so the next write position is m_Stored.
    m_Read = 0;
}

// Returns with the mutex still locked, so each call needs exactly one CommitWrite, even with 0
// bytes and even when contiguous is 0.
UInt8* SocketRingbuffer::LockWrite(size_t& contiguous)
{
    m_Mutex.Lock();
    Grow(1);
    const size_t capacity = m_Data.size();
    const size_t write = (m_Read + m_Stored) % capacity;
    const size_t free = capacity - m_Stored;
    // With capacity 1024, m_Read 100 and 800 bytes stored, writing starts at 900. 224 bytes are
    // free but only 124 lie before the end; the other 100 are offered by the next call.
    contiguous = std::min(free, capacity - write);
    return m_Data.data() + write;
}

void SocketRingbuffer::CommitWrite(size_t bytes)
{
    // bytes must not exceed the run given by LockWrite, or unread data would be counted twice.
    m_Stored += bytes;
    m_Mutex.Unlock();
    // Signalled after the unlock, so a woken thread does not run straight into the held mutex.
    if (bytes > 0)
        m_Semaphore.Signal();
}

const UInt8* SocketRingbuffer::LockRead(size_t& contiguous)
{
    m_Mutex.Lock();
    // With capacity 1024, m_Read 1000 and 100 bytes stored, the first run is 24 bytes.
    // ReleaseRead(24) wraps m_Read to 0 and the next run holds the remaining 76. The mutex stays
    // locked until ReleaseRead.
    contiguous = std::min(m_Stored, m_Data.size() - m_Read);
    return m_Data.data() + m_Read;
}

void SocketRingbuffer::ReleaseRead(size_t bytes)
{
    m_Read = (m_Read + bytes) % m_Data.size();
    m_Stored -= bytes;
    m_Mutex.Unlock();
    if (bytes > 0)
        m_Semaphore.Signal();
}

size_t SocketRingbuffer::Write(const void* data, size_t length)
{
    size_t contiguous = 0;
    UInt8* target = LockWrite(contiguous);
    // Only one run is filled per call. With 1000 of 1024 bytes stored from index 0, a write of 500
    // takes 24; if the limit allows, the next call grows the ring and takes the other 476. Callers
    // must loop on the result.
    const size_t taken = std::min(contiguous, length);
    memcpy(target, data, taken);
    CommitWrite(taken);
    return taken;
}

size_t SocketRingbuffer::Read(void* buffer, size_t length)
{
    size_t contiguous = 0;
    const UInt8* source = LockRead(contiguous);
    const size_t given = std::min(contiguous, length);
    memcpy(buffer, source, given);
    ReleaseRead(given);
    return given;
}

size_t SocketRingbuffer::GetStoredBytes()
{
    AutoLock lock(m_Mutex);
    return m_Stored;
}

size_t SocketRingbuffer::GetFreeBytes()
{
    AutoLock lock(m_Mutex);
    // Measured against the limit, not the present storage: a full ring of 1024 bytes with a limit
    // of 4096 reports 3072 free.
    return m_Limit - m_Stored;
}

// --- BufferedSocketStream ---

BufferedSocketStream::BufferedSocketStream(int descriptor, size_t sendBufferSize, size_t receiveBufferSize,
                                           bool blocking)
    : SocketStream(descriptor, false)
    , m_SendBuffer(sendBufferSize)
    , m_RecvBuffer(receiveBufferSize)
    , m_BlockingPumps(blocking)
{
    // The base class got blocking = false, so the socket never blocks. The blocking argument only
    // decides whether the pumps wait on a ring's semaphore when they have nothing to do.
    m_Semaphore.Create();
}

BufferedSocketStream::~BufferedSocketStream() {}

bool BufferedSocketStream::IsConnected() const
{
    return m_Connected || (m_ArtificiallyConnected && m_RecvBuffer.GetStoredBytes() > 0);
}

bool BufferedSocketStream::CanSendNonblocking(size_t length)
{
    return m_SendBuffer.GetFreeBytes() >= length;
}

// Queues bytes without touching the socket. 0 means that the ring is full, -1 that the connection
// is gone; a smaller count than length is normal.
long BufferedSocketStream::Send(const void* data, size_t length)
{
    if (!m_Connected)
        return -1;
    return (long)m_SendBuffer.Write(data, length);
}

long BufferedSocketStream::Recv(void* buffer, size_t length)
{
    if (!m_Connected && !m_ArtificiallyConnected)
        return 0;
    const size_t given = m_RecvBuffer.Read(buffer, length);
    if (given > 0 || length == 0)
        return (long)given;
    // An empty ring gives -1 while the connection lives, meaning "nothing yet". Once the socket is
    // dead and the last byte has been read, the stream shuts down fully and 0 marks its end.
    if (m_Connected)
        return -1;
    Shutdown();
    return 0;
}

bool BufferedSocketStream::FillRecvbuffer()
{
    if (m_RecvBuffer.GetFreeBytes() == 0)
    {
        if (!m_BlockingPumps)
            return false;
        m_RecvBuffer.GetSemaphore().WaitForSignal();
        // The signal may come from Shutdown and not from a reader making room, so the state is
        // checked again.
        if (!m_Connected)
            return false;
    }
    size_t contiguous = 0;
    UInt8* target = m_RecvBuffer.LockWrite(contiguous);
    // The socket writes straight into the ring under its lock, which is held only briefly because
    // the socket is non-blocking. An empty run skips recv, whose 0 would look like a closed
    // connection.
    const long received = contiguous > 0 ? Socket::Recv(target, contiguous) : -1;
    // Read before CommitWrite, whose unlock and signal could change errno.
    const bool wouldBlock = received < 0 && Socket::WouldBlockError();
    m_RecvBuffer.CommitWrite(received > 0 ? (size_t)received : 0);
    if (contiguous == 0)
        return false;
    // The ring lock has been released by now, which matters because OnSocketError calls
    // GetStoredBytes and that takes the same lock.
    if (received == 0 || (received < 0 && !wouldBlock))
    {
        OnSocketError();
        return false;
    }
    return received > 0;
}

bool BufferedSocketStream::FlushSendbuffer()
{
    if (m_SendBuffer.GetStoredBytes() == 0)
    {
        if (!m_BlockingPumps)
            return false;
        m_SendBuffer.GetSemaphore().WaitForSignal();
        if (!m_Connected)
            return false;
    }
    size_t contiguous = 0;
    const UInt8* source = m_SendBuffer.LockRead(contiguous);
    const long sent = contiguous > 0 ? Socket::Send(source, contiguous) : 0;
    const bool wouldBlock = sent < 0 && Socket::WouldBlockError();
    // After a partial send only the bytes the kernel accepted are released; the rest stay at the
    // front of the ring for the next flush.
    m_SendBuffer.ReleaseRead(sent > 0 ? (size_t)sent : 0);
    if (sent < 0 && !wouldBlock)
    {
        OnSocketError();
        return false;
    }
    return sent >= 0 && contiguous > 0 && !wouldBlock;
}

// Moves bytes both ways until neither direction makes progress or the time is up, so it can return
// well before the time-out. The result tells only whether the socket still lives, not whether data
// arrived.
bool BufferedSocketStream::Poll(int timeoutMs)
{
    if (!m_Connected)
        return false;
    // One thread pumps at a time, so two callers of Poll cannot interleave their turns.
    AutoLock lock(m_PollMutex);
    const UInt64 start = machtime::GetAbsoluteTime();
    // A time-out of 0 polls for 10 microseconds.
    const UInt64 budget = timeoutMs > 0 ? (UInt64)timeoutMs * 1000000u : 10000u;
    for (;;)
    {
        bool progress = false;
        if (GetProfileTime(machtime::GetAbsoluteTime() - start) < budget)
            progress = FlushSendbuffer();
        else
            break;
        // FillRecvbuffer stands first so that it runs even when the flush made progress; the other
        // way round, the short circuit would skip receiving.
        progress = FillRecvbuffer() || progress;
        if (!progress || !m_Connected)
            break;
    }
    return m_Connected;
}

void BufferedSocketStream::OnSocketError()
{
    // Set before m_Connected turns false, so another thread calling IsConnected does not see the
    // stream as dead while received bytes are waiting. ShutdownSocket is called and not Shutdown,
    // which would clear this flag again.
    m_ArtificiallyConnected = m_RecvBuffer.GetStoredBytes() > 0;
    ShutdownSocket();
}

bool BufferedSocketStream::Shutdown()
{
    const bool result = ShutdownSocket();
    // An explicit shutdown gives up unread bytes: IsConnected turns false even if the receive ring
    // still holds some. The flags change before the signals, so a woken waiter sees the final
    // state.
    m_ArtificiallyConnected = false;
    // Wake every pump and thread that waits.
    m_SendBuffer.GetSemaphore().Signal();
    m_RecvBuffer.GetSemaphore().Signal();
    m_Semaphore.Signal();
    return result;
}

// --- ThreadedSocketStream ---

ThreadedSocketStream::ThreadedSocketStream(int descriptor, size_t sendBufferSize, size_t receiveBufferSize)
    : BufferedSocketStream(descriptor, sendBufferSize, receiveBufferSize, false)
{
    m_Reader.SetName("OrvexSocketReader");
    m_Writer.SetName("OrvexSocketWriter");
    // Started last, when the rings and names that the loops use exist. Each ring then has one
    // pumping thread at its socket end and the application at the other.
    m_Reader.Run(ReaderLoop, this, 0, -1);
    m_Writer.Run(WriterLoop, this, 0, -1);
}

ThreadedSocketStream::~ThreadedSocketStream()
{
    // Shutdown clears m_Connected, which ends both loops. Waiting for them here is essential,
    // because the rings and semaphores they use are destroyed right after this body.
    Shutdown();
    m_Reader.WaitForExit();
    m_Writer.WaitForExit();
}

void* ThreadedSocketStream::ReaderLoop(void* data)
{
    ThreadedSocketStream& stream = *static_cast<ThreadedSocketStream*>(data);
    ThreadHelper::SetCurrentThreadName(stream.m_Reader.GetName());
    while (stream.m_Connected)
    {
        // Without this check a full ring and a readable socket would make the loop spin, as select
        // would return at once and nothing could be read.
        if (stream.m_RecvBuffer.GetFreeBytes() == 0)
        {
            // Full: wait for the reader of the ring to make room.
            stream.m_RecvBuffer.GetSemaphore().WaitForSignal(0.01);
            continue;
        }
        // The 10 ms bound makes the loop look at m_Connected regularly on a silent connection. A
        // closed peer also counts as readable; FillRecvbuffer then receives 0 and ends the stream.
        if (stream.WaitForAvailableRecvData(10))
            stream.FillRecvbuffer();
    }
    return nullptr;
}

void* ThreadedSocketStream::WriterLoop(void* data)
{
    ThreadedSocketStream& stream = *static_cast<ThreadedSocketStream*>(data);
    ThreadHelper::SetCurrentThreadName(stream.m_Writer.GetName());
    while (stream.m_Connected)
    {
        // An idle socket is nearly always writable, so select would not hold this loop back. It
        // waits for Send to signal new bytes, with a time-out so that a shutdown is noticed too.
        if (stream.m_SendBuffer.GetStoredBytes() == 0)
        {
            stream.m_SendBuffer.GetSemaphore().WaitForSignal(0.01);
            continue;
        }
        if (stream.WaitForAvailableSendBuffer(10))
            stream.FlushSendbuffer();
    }
    return nullptr;
}
