#pragma once

// Writes the kit's sound bank: "OBNK", version 1, the count, then per sub-sound its format,
// channels, rate, frames, offset and size (little-endian; offsets from the bank's start), then
// the sub-sounds' bytes. PCM sub-sounds hold frames × channels samples of their format; Vorbis
// and MPEG ones hold a whole Ogg or MPEG stream.

#include <cstdint>
#include <vector>

namespace FMOD
{
struct SoundBankEntry
{
    int format;
    int channels;
    int rate;
    uint32_t frames;
    std::vector<unsigned char> bytes;
};

std::vector<unsigned char> WriteSoundBank(const std::vector<SoundBankEntry>& entries);
} // namespace FMOD
