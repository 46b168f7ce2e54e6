#pragma once

// The name of a network view on every peer of a game: scene IDs come with the scene (a level
// prefix keeps one load's views apart from an earlier load's), allocated IDs are dealt out at run
// time in batches. On the wire an ID takes a 16- or 32-bit code whose leading bits give the form.

#include <cstdint>
#include <string>

namespace RakNet
{
class BitStream;
}

class NetworkViewID
{
  public:
    enum
    {
        kAllocatedID = 0,
        kSceneID = 1
    };
    // The largest values a wire form carries.
    static const uint32_t kMaxSceneNumber = 16383;
    static const uint32_t kMaxLevelPrefix = 32767;
    static const uint32_t kMaxAllocatedNumber = 536870911; // 2^29 - 1

    NetworkViewID() = default;

    void SetSceneID(uint32_t number)
    {
        m_LevelPrefix = 0;
        m_ID = number;
        m_Type = kSceneID;
    }
    void SetAllocatedID(uint32_t number)
    {
        m_LevelPrefix = 0;
        m_ID = number;
        m_Type = kAllocatedID;
    }
    void ReplaceLevelPrefix(uint32_t prefix) { m_LevelPrefix = prefix; }

    uint32_t GetLevelPrefix() const { return m_LevelPrefix; }
    uint32_t GetIDNumber() const { return m_ID; }
    uint32_t GetType() const { return m_Type; }
    bool IsSceneID() const { return m_Type == kSceneID; }
    bool IsNone() const { return m_LevelPrefix == 0 && m_ID == 0 && m_Type == 0; }

    bool operator==(const NetworkViewID& other) const
    {
        return m_LevelPrefix == other.m_LevelPrefix && m_ID == other.m_ID && m_Type == other.m_Type;
    }
    bool operator!=(const NetworkViewID& other) const { return !(*this == other); }
    // By number, then prefix, then type.
    bool operator<(const NetworkViewID& other) const;

    std::string ToString() const;

    // False, with nothing written and an error logged, for an ID that no wire form carries: the
    // caller refuses the message rather than send one whose remainder would be misread.
    bool Write(RakNet::BitStream& stream) const;
    // False, leaving the all-zero ID, when fewer bits remain than the form's length.
    bool Read(RakNet::BitStream& stream);
    // The ID's wire length in bits; 0 when it has no wire form.
    int GetWireBits() const;

    // The stored form: the number and the type; the prefix comes from the level at load.
    static const char* GetTypeString() { return "NetworkViewID"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID", 16);
        transfer.Transfer(m_Type, "m_Type", 16);
    }

  private:
    // The fields in their stored order: prefix, number, type.
    uint32_t m_LevelPrefix = 0;
    uint32_t m_ID = 0;
    uint32_t m_Type = 0;
};
