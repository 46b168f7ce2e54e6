#pragma once

// Reads or writes synchronised values on a transport bit stream, one call per value, so that a
// single routine describes a state in both directions. Plain mode carries every value; delta mode
// compares each value with the one at the same place of the previous state, sends a changed bit
// and the value only when it changed, and builds the state the next update compares against.
//
// The state buffer is the engine's own record, never sent: values in call order, unpadded, native
// byte order (bool and 8-bit 1 byte, 16-bit 2, 32-bit and float 4, a view ID 12, strings and byte
// buffers a 32-bit length then the bytes). A value past the end of the previous state reads as 0.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>

namespace RakNet
{
class BitStream;
}

class BitstreamPacker
{
  public:
    typedef dynamic_array<UInt8> State;

    // Delta mode when writeState is given, plain mode otherwise; the previous state may be null.
    BitstreamPacker(RakNet::BitStream& stream, State* writeState, const UInt8* readData, int readSize,
                    bool reading);
    BitstreamPacker(RakNet::BitStream& stream, bool reading);
    void Init(RakNet::BitStream& stream, State* writeState, const UInt8* readData, int readSize,
              bool reading);

    void Serialize(bool& value);
    void Serialize(unsigned char& value);
    void Serialize(short& value);
    void Serialize(unsigned int& value);
    // A float is unchanged while it stays within maxDelta of the value last sent.
    void Serialize(float& value, float maxDelta = 0.0f);
    void Serialize(Vector3f& value, float maxDelta = 0.0f);
    void Serialize(Quaternionf& value, float maxDelta = 0.0f);
    // A writer whose ID has no wire form writes nothing and clears the no-error flag: the caller
    // must not send the message.
    void Serialize(NetworkViewID& value);
    // At most 4096 characters travel.
    void Serialize(std::string& value);
    // Exactly length bytes, the length both sides pass; in delta mode behind a changed bit.
    void Serialize(char* buffer, int& length);

    bool IsReading() const { return m_IsReading; }
    bool IsWriting() const { return !m_IsReading; }
    bool IsDelta() const { return m_WriteData != nullptr; }
    // Writer: a changed value (plain mode: any value) went into the stream.
    bool IsDifferent() const { return m_IsDifferent; }
    // Reader: every read found its data. Writer: every value had a wire form.
    bool HasNoErrorOccurred() const { return m_NoErrorOccurred; }
    RakNet::BitStream& GetBitStream() { return *m_BitStream; }
    int GetWritePos() const { return m_WritePos; }

    enum
    {
        kMaxStringCharacters = 4096
    };
    // A compressed string of at most 4096 characters outside any state; the reader's false leaves
    // the empty string.
    void WriteString(const std::string& value);
    bool ReadString(std::string& value);

  private:
    template <class T> void SerializeValue(T& value, float maxDelta);
    template <class T> void ReadPrevious(T& value);
    template <class T> void Append(const T& value);
    void ReadPreviousBytes(std::string& value);
    void AppendBytes(const char* data, int length);
    UInt8* Grow(int bytes);

    RakNet::BitStream* m_BitStream;
    int m_ReadPos;
    const UInt8* m_ReadData;
    int m_ReadSize;
    State* m_WriteData;
    int m_WritePos;
    bool m_IsDifferent;
    bool m_IsReading;
    bool m_NoErrorOccurred;
};
