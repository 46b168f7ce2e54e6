/*
 * Serialises the entries in two passes: a table of fixed 32-byte records, then the payloads. The
 * offsets from the first pass hold only while the second keeps the same order and adds no padding.
 */
#include "PlatformDependent/Linux/SoundKit/SoundBankWriter.h"

namespace FMOD
{
namespace
{
void Put32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((unsigned char)(value >> (8 * i)));
}
void Put64(std::vector<unsigned char>& out, uint64_t value)
{
    Put32(out, uint32_t(value));
    Put32(out, uint32_t(value >> 32));
}
} // namespace

std::vector<unsigned char> WriteSoundBank(const std::vector<SoundBankEntry>& entries)
{
    std::vector<unsigned char> out = {'O', 'B', 'N', 'K'};
    Put32(out, 1);
    Put32(out, uint32_t(entries.size()));
    // Payloads follow the 12-byte header and the table: with two entries the first starts at 12 +
    // 64 = 76.
    uint64_t offset = 12 + 32 * uint64_t(entries.size());
    for (const SoundBankEntry& entry : entries)
    {
        Put32(out, uint32_t(entry.format));
        Put32(out, uint32_t(entry.channels));
        Put32(out, uint32_t(entry.rate));
        Put32(out, entry.frames);
        Put64(out, offset);
        Put64(out, entry.bytes.size());
        offset += entry.bytes.size();
    }
    for (const SoundBankEntry& entry : entries)
        out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
    return out;
}
} // namespace FMOD
