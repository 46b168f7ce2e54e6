/*
 * Draws pseudo-random numbers from a block of 624 words. Next hands out the block's words in turn,
 * tempered, and calls Reload to regenerate the block when it is used up; the float and buffer
 * helpers draw through Next. The free functions run these helpers on one shared state under a
 * mutex, while RakNetRandom runs them on its own state without a lock, so an object used by
 * several threads needs locking by its callers.
 */
#include "RakNet/Sources/Rand.h"

#include "RakNet/Sources/SimpleMutex.h"

#include <cstring>

namespace
{
const int N = 624;
const int M = 397;
const uint32_t kMatrix = 0x9908B0DFu;
// The seed of a generator that was never seeded.
const uint32_t kDefaultSeed = 4357u;

uint32_t HighBit(uint32_t u)
{
    return u & 0x80000000u;
}
uint32_t LowBit(uint32_t u)
{
    return u & 0x00000001u;
}
uint32_t LowBits(uint32_t u)
{
    return u & 0x7FFFFFFFu;
}
uint32_t MixBits(uint32_t u, uint32_t v)
{
    return HighBit(u) | LowBits(v);
}

uint32_t Temper(uint32_t y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    return y ^ (y >> 18);
}

void Seed(RakNet::RakNetRandom::State& s, uint32_t seed)
{
    uint32_t x = seed | 1u;
    s.words[0] = x;
    for (int i = 1; i < N; ++i)
    {
        x *= 69069u;
        s.words[i] = x;
    }
    s.left = 0;
    s.next = s.words;
}

uint32_t Reload(RakNet::RakNetRandom::State& s)
{
    // A state that was never seeded starts with left at -1, and its first draw lowers it to -2,
    // which seeds it here; after Seed, left goes from 0 to -1 and the given seed stands.
    if (s.left < -1)
        Seed(s, kDefaultSeed);
    uint32_t* mt = s.words;
    // Works in place and in ascending order: from i = 227 on, (i + M) % N reaches words already
    // regenerated in this pass.
    for (int i = 0; i < N; ++i)
    {
        const uint32_t y = MixBits(mt[i], mt[(i + 1) % N]);
        mt[i] = mt[(i + M) % N] ^ (y >> 1) ^ (LowBit(y) ? kMatrix : 0u);
    }
    s.left = N - 1;
    s.next = s.words + 1;
    return Temper(s.words[0]);
}

uint32_t Next(RakNet::RakNetRandom::State& s)
{
    if (--s.left < 0)
        return Reload(s);
    return Temper(*s.next++);
}

float NextFloat(RakNet::RakNetRandom::State& s)
{
    // The factor is 2 to the power -32. The largest word comes out just under 1 as a double, and
    // the cast to float rounds it to 1, so the range includes 1.
    return (float)((double)Next(s) * 2.3283064365386963e-10);
}

void Fill(RakNet::RakNetRandom::State& s, void* buffer, unsigned int bytes)
{
    unsigned char* out = (unsigned char*)buffer;
    unsigned int offset = 0;
    for (; offset + 4 <= bytes; offset += 4)
    {
        const uint32_t word = Next(s);
        memcpy(out + offset, &word, 4);
    }
    // One more draw always, whose first bytes end the buffer.
    const uint32_t last = Next(s);
    if (bytes > offset)
        memcpy(out + offset, &last, bytes - offset);
}

RakNet::RakNetRandom::State& SharedState()
{
    static RakNet::RakNetRandom::State s_State = {{}, nullptr, -1};
    return s_State;
}

// Guards the shared generator: the peer's threads and its callers draw from it.
SimpleMutex& SharedMutex()
{
    static SimpleMutex s_Mutex;
    return s_Mutex;
}

struct SharedLock
{
    SharedLock() { SharedMutex().Lock(); }
    ~SharedLock() { SharedMutex().Unlock(); }
};
} // namespace

void seedMT(uint32_t seed)
{
    SharedLock lock;
    Seed(SharedState(), seed);
}

uint32_t reloadMT()
{
    SharedLock lock;
    return Reload(SharedState());
}

uint32_t randomMT()
{
    SharedLock lock;
    return Next(SharedState());
}

float frandomMT()
{
    SharedLock lock;
    return NextFloat(SharedState());
}

void fillBufferMT(void* buffer, unsigned int bytes)
{
    SharedLock lock;
    Fill(SharedState(), buffer, bytes);
}

namespace RakNet
{
RakNetRandom::RakNetRandom()
{
    state.next = state.words;
    state.left = -1;
}

void RakNetRandom::SeedMT(uint32_t seed)
{
    Seed(state, seed);
}

uint32_t RakNetRandom::ReloadMT()
{
    return Reload(state);
}

uint32_t RakNetRandom::RandomMT()
{
    return Next(state);
}

float RakNetRandom::FrandomMT()
{
    return NextFloat(state);
}

void RakNetRandom::FillBufferMT(void* buffer, unsigned int bytes)
{
    Fill(state, buffer, bytes);
}
} // namespace RakNet
