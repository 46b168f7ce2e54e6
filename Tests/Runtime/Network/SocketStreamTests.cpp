/*
 * Runs the buffered and the threaded socket stream against the raw far end of a local socket pair.
 * The stream gets fds[0], while the test plays the peer on fds[1] with plain read, write and
 * close. A buffered stream moves data when it is polled, so those tests call Poll between writing
 * on one side and checking the other. The threaded stream is used without polling, from two test
 * threads at once.
 */
#include "Runtime/Network/Sockets.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// A connected pair of stream descriptors over loopback-free local sockets.
struct Pair
{
    // A failed socketpair is reported here but does not stop the test. The tests close only fds[1]
    // themselves.
    Pair() { EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds)); }
    int fds[2] = {-1, -1};
};

// Gives up after 2000 polls, so missing bytes end in a false result instead of an endless loop.
bool PollUntil(BufferedSocketStream& stream, size_t bytes)
{
    for (int i = 0; i < 2000 && stream.GetRecvBufferBytes() < bytes; ++i)
        stream.Poll(1);
    return stream.GetRecvBufferBytes() >= bytes;
}

TEST(SocketStreamTest, DataLeftAfterThePeerClosesIsReadThenTheStreamShutsDown)
{
    Pair pair;
    BufferedSocketStream stream(pair.fds[0], 1 << 16, 1 << 16);
    ASSERT_EQ(10, write(pair.fds[1], "0123456789", 10));
    close(pair.fds[1]);
    PollUntil(stream, 10);
    stream.Poll(1); // sees the close
    // Ten unread bytes keep the stream connected in name after the peer has gone. Sending is
    // already refused, reading still works, and once a Recv has returned 0 both are over.
    EXPECT_TRUE(stream.IsConnected());
    EXPECT_TRUE(stream.IsArtificiallyConnected());
    char buffer[32] = {};
    EXPECT_FALSE(stream.SendAll("x", 1)); // only artificially connected
    EXPECT_EQ(10, stream.Recv(buffer, sizeof(buffer)));
    EXPECT_EQ(0, memcmp(buffer, "0123456789", 10));
    EXPECT_EQ(0, stream.Recv(buffer, sizeof(buffer)));
    EXPECT_FALSE(stream.IsConnected());
    EXPECT_FALSE(stream.SendAll("x", 1));
}

TEST(SocketStreamTest, ReadsNeverCopyMoreThanTheCallersBufferAndSendsStopAtTheLimit)
{
    Pair pair;
    BufferedSocketStream stream(pair.fds[0], 4096, 4096);
    std::vector<char> big(10000, 'a');
    // A send takes what fits in the ring's current block; the ring grows to its limit and no further.
    long taken = 0;
    // Each pass offers the rest of the 10000 bytes and ends when nothing more is taken. A negative
    // result would also be added to the sum, so the check for exactly 4096 fails on an error too.
    for (long put = 1; put > 0;)
    {
        put = stream.Send(big.data() + taken, big.size() - (size_t)taken);
        taken += put;
    }
    EXPECT_EQ(4096, taken);
    EXPECT_FALSE(stream.CanSendNonblocking(1));
    ASSERT_EQ(3000, write(pair.fds[1], big.data(), 3000));
    PollUntil(stream, 3000);
    char small[100];
    // 3000 bytes are waiting, yet the count is bound by the 100 byte buffer.
    EXPECT_EQ(100, stream.Recv(small, sizeof(small)));
    char chunk[4096];
    size_t flushed = 0;
    for (int i = 0; i < 100 && flushed < 4096; ++i)
    {
        // Poll has to come before read: the peer's descriptor blocks, so reading before anything
        // was flushed would hang the test.
        stream.Poll(1);
        const long got = read(pair.fds[1], chunk, sizeof(chunk));
        flushed += got > 0 ? (size_t)got : 0;
    }
    EXPECT_EQ(4096u, flushed);
    close(pair.fds[1]);
}

// 8 MiB echoed through a threaded stream with 64 KiB limits; a peer closing mid-send raises no
// SIGPIPE (the process would die of it).
TEST(SocketStreamTest, AThreadedStreamEchoesEightMebibytesAndSurvivesAPeerClosingMidSend)
{
    Pair pair;
    const size_t total = 8u << 20;
    std::vector<unsigned char> sent(total);
    // i * 131 alone repeats in its low byte every 256 bytes. The shifted term adds one every 2048
    // bytes, so byte 0 is 0 and byte 2048 is 1, and a block that is lost or swapped shows up in
    // the comparison.
    for (size_t i = 0; i < total; ++i)
        sent[i] = (unsigned char)(i * 131 + (i >> 11));
    std::thread echo(
        [&]
        {
            std::vector<char> buffer(1 << 16);
            size_t echoed = 0;
            while (echoed < total)
            {
                const long got = read(pair.fds[1], buffer.data(), buffer.size());
                if (got <= 0)
                    break;
                // write may take only part of the data, so the rest is offered again until the
                // whole chunk is echoed.
                for (long done = 0; done < got;)
                {
                    const long put = write(pair.fds[1], buffer.data() + done, (size_t)(got - done));
                    if (put <= 0)
                        return;
                    done += put;
                }
                echoed += (size_t)got;
            }
        });
    std::vector<unsigned char> received(total);
    {
        ThreadedSocketStream stream(pair.fds[0], 64 << 10, 64 << 10);
        // Sending needs its own thread. The limits are far below 8 MiB, so without a reader here
        // the echoed bytes would fill the buffers, the echo thread would block in write, and
        // SendAll could not finish.
        std::thread sender([&] { EXPECT_TRUE(stream.SendAll(sent.data(), total)); });
        EXPECT_TRUE(stream.RecvAll(received.data(), total));
        sender.join();
    }
    echo.join();
    EXPECT_TRUE(received == sent);
    close(pair.fds[1]);

    Pair closing;
    ThreadedSocketStream stream(closing.fds[0], 64 << 10, 64 << 10);
    close(closing.fds[1]);
    std::vector<char> data(1 << 20, 'z');
    // The loss shows only once a write has failed, so sending is repeated for up to 50 rounds with
    // 2 ms between them.
    for (int i = 0; i < 50 && stream.IsConnected(); ++i)
    {
        stream.Send(data.data(), data.size());
        usleep(2000);
    }
    EXPECT_FALSE(stream.IsConnected());
}
} // namespace
