/*
 * Converts view IDs to and from their bit-packed wire form, and orders and prints them.
 * GetWireBits picks the length from type, number and prefix; Write emits the form bits and fields
 * for that length, and Read takes them back in the same order and widths. The three share one
 * layout, so a changed width or limit must change in all of them and on every peer.
 */
#include "Runtime/Network/NetworkViewID.h"

#include "RakNet/Sources/BitStream.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstdio>

namespace
{
// Fields go out as the low bits of their 32-bit value in memory order, which the stream's
// right-aligned bit writes give on this little-endian host.
void WriteField(RakNet::BitStream& stream, uint32_t value, int bits)
{
    stream.WriteBits(reinterpret_cast<const unsigned char*>(&value), bits, true);
}

uint32_t ReadField(RakNet::BitStream& stream, int bits)
{
    // The stream fills only the bytes that hold the requested bits, so the rest of the value has
    // to start at zero.
    uint32_t value = 0;
    stream.ReadBits(reinterpret_cast<unsigned char*>(&value), bits, true);
    return value;
}
} // namespace

bool NetworkViewID::operator<(const NetworkViewID& other) const
{
    if (m_ID != other.m_ID)
        return m_ID < other.m_ID;
    if (m_LevelPrefix != other.m_LevelPrefix)
        return m_LevelPrefix < other.m_LevelPrefix;
    return m_Type < other.m_Type;
}

std::string NetworkViewID::ToString() const
{
    char buffer[128];
    if (m_Type == kSceneID)
        snprintf(buffer, sizeof(buffer), "SceneID: %u Level Prefix: %u", m_ID, m_LevelPrefix);
    else
        snprintf(buffer, sizeof(buffer), "AllocatedID: %u", m_ID);
    return buffer;
}

int NetworkViewID::GetWireBits() const
{
    // Any nonzero type is written as a scene ID.
    if (m_Type != kAllocatedID)
    {
        // Two form bits, 4 prefix bits and 10 number bits make 16, hence these limits. Number 5
        // with prefix 16 no longer fits and takes the 32-bit form: 3 form bits, 15 of prefix, 14
        // of number.
        if (m_ID <= 1023 && m_LevelPrefix <= 15)
            return 16;
        return m_ID <= kMaxSceneNumber && m_LevelPrefix <= kMaxLevelPrefix ? 32 : 0;
    }
    // An allocated ID carries no prefix, so the number gets all the remaining bits: 14 after two
    // form bits, or 29 after three.
    if (m_ID <= 16383)
        return 16;
    return m_ID <= kMaxAllocatedNumber ? 32 : 0;
}

bool NetworkViewID::Write(RakNet::BitStream& stream) const
{
    const int bits = GetWireBits();
    if (bits == 0)
    {
        ErrorString("Network view ID " + ToString() +
                    Format(" (type %u) has no wire form; the message is not sent", m_Type));
        return false;
    }
    const bool scene = m_Type != kAllocatedID;
    if (bits == 16)
    {
        stream.Write0();
        if (scene)
        {
            stream.Write0();
            WriteField(stream, m_LevelPrefix, 4);
            WriteField(stream, m_ID, 10);
        }
        else
        {
            stream.Write1();
            WriteField(stream, m_ID, 14);
        }
        return true;
    }
    stream.Write1();
    stream.Write0();
    if (scene)
    {
        stream.Write0();
        WriteField(stream, m_LevelPrefix, 15);
        WriteField(stream, m_ID, 14);
    }
    else
    {
        stream.Write1();
        WriteField(stream, m_ID, 29);
    }
    return true;
}

bool NetworkViewID::Read(RakNet::BitStream& stream)
{
    m_LevelPrefix = m_ID = m_Type = 0;
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    int length = 16;
    if (stream.ReadBit())
    {
        length = stream.ReadBit() ? 64 : 32;
        // Two of the form's bits are already consumed, so a 32-bit ID needs 30 more: the type bit
        // and 29 bits of fields.
        if (stream.GetNumberOfUnreadBits() < (RakNet::BitSize_t)(length - 2))
            return false;
    }
    const bool allocated = stream.ReadBit();
    m_Type = allocated ? kAllocatedID : kSceneID;
    if (length == 16)
    {
        if (!allocated)
            m_LevelPrefix = ReadField(stream, 4);
        m_ID = ReadField(stream, allocated ? 14 : 10);
    }
    else if (length == 32)
    {
        if (!allocated)
            m_LevelPrefix = ReadField(stream, 15);
        m_ID = ReadField(stream, allocated ? 29 : 14);
    }
    // The reserved long form carries nothing more: number and prefix stay 0.
    return true;
}
