/*
 * Each value passes through one routine that reads or writes it and, in delta mode, sets it
 * against the previous state. Two cursors move side by side: m_ReadPos walks the old state while
 * m_WritePos builds the new one, so a delta call takes a previous value out and appends one even
 * when nothing is sent. Fixed-size types other than bool share SerializeValue, which picks wire
 * form and comparison by overload. Reader and writer must make the same calls in the same order,
 * because neither the stream nor the state names its values.
 */
#include "Runtime/Network/BitstreamPacker.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/StringCompressor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ReadPrevious and Append copy the ID's raw bytes, so its size is part of the state layout; a
// change would shift the values stored after it.
static_assert(sizeof(NetworkViewID) == 12, "a view ID takes 12 bytes of state: prefix, number, type");

namespace
{
template <class T> void WireWrite(RakNet::BitStream& stream, const T& value)
{
    stream.Write(value);
}
template <class T> bool WireRead(RakNet::BitStream& stream, T& value)
{
    return stream.Read(value);
}
// A non-template overload wins over the template above, so SerializeValue sends an ID in its own
// wire form, not as its 12 raw bytes.
void WireWrite(RakNet::BitStream& stream, const NetworkViewID& value)
{
    value.Write(stream);
}
bool WireRead(RakNet::BitStream& stream, NetworkViewID& value)
{
    return value.Read(stream);
}

// Asked before a changed bit is written: once a 1 is in the stream, the reader expects a value
// behind it.
template <class T> bool Writable(const T&)
{
    return true;
}
bool Writable(const NetworkViewID& value)
{
    return value.GetWireBits() != 0;
}

template <class T> bool Unchanged(const T& value, const T& previous, float)
{
    return value == previous;
}
// A NaN difference compares false, so it counts as changed.
bool Unchanged(float value, float previous, float maxDelta)
{
    return std::fabs(value - previous) <= maxDelta;
}

// The compressor lives while a reference is held; the engine's peer holds one, and a packer used
// without a peer takes one for the call.
class CompressorReference
{
  public:
    // m_Added records whether this object took the reference, so the destructor gives back only
    // its own.
    CompressorReference()
        : m_Added(RakNet::StringCompressor::Instance() == nullptr)
    {
        if (m_Added)
            RakNet::StringCompressor::AddReference();
    }
    ~CompressorReference()
    {
        if (m_Added)
            RakNet::StringCompressor::RemoveReference();
    }
    RakNet::StringCompressor* operator->() const { return RakNet::StringCompressor::Instance(); }

  private:
    bool m_Added;
};
} // namespace

BitstreamPacker::BitstreamPacker(RakNet::BitStream& stream, State* writeState, const UInt8* readData,
                                 int readSize, bool reading)
{
    Init(stream, writeState, readData, readSize, reading);
}

BitstreamPacker::BitstreamPacker(RakNet::BitStream& stream, bool reading)
{
    Init(stream, nullptr, nullptr, 0, reading);
}

// Restarts both cursors at 0. The write state is neither cleared nor shrunk, so bytes beyond
// m_WritePos may remain from earlier use. Null readData gives a previous size of 0, which makes
// the previous values read as zero or empty.
void BitstreamPacker::Init(RakNet::BitStream& stream, State* writeState, const UInt8* readData, int readSize,
                           bool reading)
{
    m_BitStream = &stream;
    m_ReadPos = 0;
    m_ReadData = readData;
    m_ReadSize = readData != nullptr ? std::max(readSize, 0) : 0;
    m_WriteData = writeState;
    m_WritePos = 0;
    m_IsDifferent = false;
    m_IsReading = reading;
    m_NoErrorOccurred = true;
}

// The cursor advances even when the value does not fit, which keeps later values at their places.
// With m_ReadSize 6, a first float comes from bytes 0 to 3; a second would need bytes 4 to 7, so
// it reads as 0 and the cursor moves to 8.
template <class T> void BitstreamPacker::ReadPrevious(T& value)
{
    memset(static_cast<void*>(&value), 0, sizeof(T));
    if (m_ReadPos >= 0 && (long long)m_ReadPos + (long long)sizeof(T) <= m_ReadSize)
        memcpy(static_cast<void*>(&value), m_ReadData + m_ReadPos, sizeof(T));
    m_ReadPos += (int)sizeof(T);
}

// Returns the place for the next bytes and moves m_WritePos past them, or returns null and leaves
// m_WritePos alone. The pointer holds only until the next Grow, which may move the buffer.
UInt8* BitstreamPacker::Grow(int bytes)
{
    const size_t needed = (size_t)m_WritePos + (size_t)bytes;
    const size_t size = m_WriteData->size();
    if (size < needed)
    {
        // The caller fills the value's bytes; only a gap before them is zero-filled.
        m_WriteData->resize_uninitialized(needed);
        if (m_WriteData->size() < needed)
            return nullptr; // out of memory: the state stays short, the message is still right
        // With a size of 4, m_WritePos 8 and 4 bytes wanted, bytes 4 to 7 are cleared here and the
        // caller fills 8 to 11.
        if (size < (size_t)m_WritePos)
            memset(m_WriteData->data() + size, 0, (size_t)m_WritePos - size);
    }
    UInt8* at = m_WriteData->data() + m_WritePos;
    m_WritePos += bytes;
    return at;
}

template <class T> void BitstreamPacker::Append(const T& value)
{
    if (UInt8* at = Grow((int)sizeof(T)))
        memcpy(at, static_cast<const void*>(&value), sizeof(T));
}

void BitstreamPacker::ReadPreviousBytes(std::string& value)
{
    UInt32 length;
    ReadPrevious(length);
    const long long left = m_ReadPos >= 0 ? (long long)m_ReadSize - m_ReadPos : -1;
    if (length == 0 || left < (long long)length)
    {
        // Past the end (or a length the state does not hold): the empty string.
        value.clear();
        // Nothing after a bad length can be located, so the cursor jumps to the end and later
        // values read as zero. With m_ReadSize 10, a length of 8 read from bytes 0 to 3 leaves
        // only 6 bytes, and the cursor goes to 10.
        if (length != 0)
            m_ReadPos = std::max(m_ReadPos, m_ReadSize);
        return;
    }
    value.assign(reinterpret_cast<const char*>(m_ReadData + m_ReadPos), length);
    m_ReadPos += (int)length;
}

// The length is stored for empty data too, since ReadPreviousBytes always takes four bytes for it.
void BitstreamPacker::AppendBytes(const char* data, int length)
{
    Append((UInt32)length);
    if (length > 0)
        if (UInt8* at = Grow(length))
            memcpy(at, data, (size_t)length);
}

// Plain mode touches only the stream. Delta mode writes a 0 bit for an unchanged value, or a 1 bit
// and the value, and both directions append the value the other side is expected to hold.
template <class T> void BitstreamPacker::SerializeValue(T& value, float maxDelta)
{
    RakNet::BitStream& stream = *m_BitStream;
    if (m_WriteData == nullptr)
    {
        if (m_IsReading)
            m_NoErrorOccurred &= WireRead(stream, value);
        else if (!Writable(value))
        {
            WireWrite(stream, value); // logs and writes nothing
            m_NoErrorOccurred = false;
        }
        else
        {
            WireWrite(stream, value);
            m_IsDifferent = true;
        }
        return;
    }

    T previous;
    ReadPrevious(previous);
    if (m_IsReading)
    {
        // Starting from the previous value covers a 0 bit, an exhausted stream and a failed read
        // alike; only the last two clear the no-error flag.
        T result = previous;
        if (stream.GetNumberOfUnreadBits() == 0)
            m_NoErrorOccurred = false;
        else if (stream.ReadBit() && !WireRead(stream, result))
        {
            m_NoErrorOccurred = false;
            result = previous;
        }
        value = result;
        Append(value);
        return;
    }

    // With maxDelta 0.1 and 1.0 in the state, 1.05 sends a 0 bit and the state keeps 1.0; a later
    // 1.12 is 0.12 away and is sent.
    if (Unchanged(value, previous, maxDelta))
    {
        // The old value stays in the state, so small drifts add up until they pass maxDelta.
        stream.Write0();
        Append(previous);
    }
    else if (!Writable(value))
    {
        // No changed bit goes out here, so the stream lacks an entry the reader counts on; the
        // cleared flag tells the caller. The state keeps the previous ID.
        WireWrite(stream, value);
        m_NoErrorOccurred = false;
        Append(previous);
    }
    else
    {
        stream.Write1();
        WireWrite(stream, value);
        Append(value);
        m_IsDifferent = true;
    }
}

void BitstreamPacker::Serialize(bool& value)
{
    RakNet::BitStream& stream = *m_BitStream;
    if (m_WriteData == nullptr)
    {
        if (m_IsReading)
            m_NoErrorOccurred &= stream.Read(value);
        else
        {
            stream.Write(value);
            m_IsDifferent = true;
        }
        return;
    }

    // A bool always travels: its changed bit would cost as much as the value.
    UInt8 previous;
    // A reader has no use for the old value but must still move m_ReadPos past its byte.
    ReadPrevious(previous);
    if (m_IsReading)
    {
        if (stream.GetNumberOfUnreadBits() > 0)
            value = stream.ReadBit();
        else
            m_NoErrorOccurred = false;
    }
    else
    {
        stream.Write(value);
        // The bit is in the stream either way; only a flip against the previous state marks the
        // message as different.
        if ((UInt8)value != previous)
            m_IsDifferent = true;
    }
    Append((UInt8)(value ? 1 : 0));
}

void BitstreamPacker::Serialize(unsigned char& value)
{
    SerializeValue(value, 0.0f);
}

void BitstreamPacker::Serialize(short& value)
{
    SerializeValue(value, 0.0f);
}

void BitstreamPacker::Serialize(unsigned int& value)
{
    SerializeValue(value, 0.0f);
}

void BitstreamPacker::Serialize(float& value, float maxDelta)
{
    SerializeValue(value, maxDelta);
}

// Each component has its own changed bit and maxDelta test, so a move along x alone sends one
// float and three bits. The state takes 12 bytes.
void BitstreamPacker::Serialize(Vector3f& value, float maxDelta)
{
    SerializeValue(value.x, maxDelta);
    SerializeValue(value.y, maxDelta);
    SerializeValue(value.z, maxDelta);
}

// Four independent components: an unchanged rotation costs four 0 bits and still fills 16 bytes of
// state.
void BitstreamPacker::Serialize(Quaternionf& value, float maxDelta)
{
    SerializeValue(value.x, maxDelta);
    SerializeValue(value.y, maxDelta);
    SerializeValue(value.z, maxDelta);
    SerializeValue(value.w, maxDelta);
}

void BitstreamPacker::Serialize(NetworkViewID& value)
{
    SerializeValue(value, 0.0f);
}

void BitstreamPacker::WriteString(const std::string& value)
{
    CompressorReference compressor;
    compressor->EncodeString(value.c_str(), kMaxStringCharacters, m_BitStream, 0);
}

// The stack buffer matches the limit WriteString passes, so both ends give the compressor the same
// maximum.
bool BitstreamPacker::ReadString(std::string& value)
{
    CompressorReference compressor;
    char buffer[kMaxStringCharacters];
    const bool decoded = compressor->DecodeString(buffer, kMaxStringCharacters, m_BitStream, 0);
    value = decoded ? buffer : "";
    return decoded;
}

void BitstreamPacker::Serialize(std::string& value)
{
    RakNet::BitStream& stream = *m_BitStream;
    if (m_WriteData == nullptr)
    {
        // A plain string that fails to decode is empty; the no-error flag is left as it is.
        if (m_IsReading)
            ReadString(value);
        else
        {
            WriteString(value);
            m_IsDifferent = true;
        }
        return;
    }

    std::string previous;
    ReadPreviousBytes(previous);
    if (m_IsReading)
    {
        std::string decoded;
        // The order matters: the bit is read only if one is left, and a string is decoded only
        // behind a 1 bit. Otherwise the previous string stands.
        if (stream.GetNumberOfUnreadBits() > 0 && stream.ReadBit() && ReadString(decoded))
            value = decoded;
        else
            value = previous;
    }
    else if (value != previous)
    {
        stream.Write1();
        WriteString(value);
        m_IsDifferent = true;
    }
    else
        stream.Write0();
    AppendBytes(value.data(), (int)value.size());
}

// length is never sent or changed. A null buffer or a negative length counts as 0 bytes.
void BitstreamPacker::Serialize(char* buffer, int& length)
{
    RakNet::BitStream& stream = *m_BitStream;
    const int count = buffer != nullptr ? std::max(length, 0) : 0;
    if (m_WriteData == nullptr)
    {
        if (m_IsReading)
            m_NoErrorOccurred &= count == 0 || stream.Read(buffer, (unsigned)count);
        else
        {
            stream.Write(buffer, (unsigned)count);
            m_IsDifferent = true;
        }
        return;
    }

    // Delta form: a changed bit, then the bytes; the state keeps a length and the bytes.
    std::string previous;
    ReadPreviousBytes(previous);
    // A different length counts as a change whatever the bytes. Going from 5 bytes to 0 sends a 1
    // bit with nothing behind it, and the new state stores length 0.
    const bool havePrevious = previous.size() == (size_t)count;
    if (m_IsReading)
    {
        if (havePrevious && count > 0)
            memcpy(buffer, previous.data(), (size_t)count);
        if (stream.GetNumberOfUnreadBits() == 0)
            m_NoErrorOccurred = false;
        else if (stream.ReadBit() && count > 0)
        {
            // Received bytes go through a temporary, so a read that fails halfway leaves the
            // previous bytes in buffer.
            std::string read((size_t)count, '\0');
            if (stream.Read(&read[0], (unsigned)count))
                memcpy(buffer, read.data(), (size_t)count);
            else
                m_NoErrorOccurred = false;
        }
    }
    else if (!havePrevious || (count > 0 && memcmp(buffer, previous.data(), (size_t)count) != 0))
    {
        stream.Write1();
        stream.Write(buffer, (unsigned)count);
        m_IsDifferent = true;
    }
    else
        stream.Write0();
    AppendBytes(buffer, count);
}
