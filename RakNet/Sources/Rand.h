#pragma once

// The Mersenne twister (MT19937) of the transport, as one shared generator guarded by a lock and as
// separate objects. Seeding sets word 0 to the seed with its lowest bit set and each next word to the
// previous times 69069; the first draw after seeding regenerates the block.
#include <cstddef>
#include <cstdint>

void seedMT(uint32_t seed);
uint32_t reloadMT();
uint32_t randomMT();
float frandomMT();
void fillBufferMT(void* buffer, unsigned int bytes);

namespace RakNet
{
class RakNetRandom
{
  public:
    RakNetRandom();
    void SeedMT(uint32_t seed);
    uint32_t ReloadMT();
    uint32_t RandomMT();
    float FrandomMT();
    // Whole words from the start, then one more draw whose first bytes end the buffer (drawn even
    // when nothing is left over).
    void FillBufferMT(void* buffer, unsigned int bytes);

    // The state a generator of either kind runs on.
    struct State
    {
        uint32_t words[624];
        uint32_t* next;
        int left;
    };

  private:
    State state;
};
} // namespace RakNet
