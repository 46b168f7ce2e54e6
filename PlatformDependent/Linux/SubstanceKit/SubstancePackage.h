#pragma once

// The package format of our kit (SubstanceKit.h) as plain records: the kit's linker reads it,
// and the writer makes packages for the tests and the sample game.

#include <string>
#include <vector>

namespace substancekit
{
struct PackageInput
{
    unsigned int uid = 0;
    unsigned int type = 0;
    std::string name;
    float defaults[4] = {0, 0, 0, 0};
};

struct PackageOutput
{
    unsigned int uid = 0;
    unsigned int node = 0;
};

struct PackageNode
{
    unsigned int kind = 0;
    unsigned int operands[4] = {0, 0, 0, 0};
};

struct PackageGraph
{
    std::string prototypeName;
    std::vector<PackageInput> inputs;
    std::vector<PackageOutput> outputs;
    std::vector<PackageNode> nodes;
};

// The bytes of a package of these graphs.
std::vector<unsigned char> WritePackage(const std::vector<PackageGraph>& graphs);
// False for anything but a whole, well-formed package: counts, lengths, node kinds and operands
// are checked against the bytes and the graph before they are used.
bool ReadPackage(const void* data, size_t size, std::vector<PackageGraph>& graphs);

// A graph of one solid-colour output: "$outputsize", "$randomseed", a colour input "color" of
// UID firstUID + 2 and an output of UID firstUID + 3; the special inputs take firstUID, + 1.
PackageGraph MakeSolidGraph(const std::string& prototypeName, unsigned int firstUID, const float color[4]);

// The sample's "Blend": "$outputsize" (type 8, log2 sizes), "$randomseed" (4), "colorA" and
// "colorB" (3), "factor" (0, UID firstUID + 4) and one output (firstUID + 5) blending a solid of
// each colour by the factor.
PackageGraph MakeBlendGraph(const std::string& prototypeName, unsigned int firstUID, const float colorA[4],
                            const float colorB[4], float factor);

// Little-endian writing and bounded reading shared by the package and the linked data.
class ByteWriter
{
  public:
    void U32(unsigned int value);
    void F32(float value);
    void String(const std::string& text);
    void Raw(const void* data, size_t size);
    std::vector<unsigned char> bytes;
};

class ByteReader
{
  public:
    ByteReader(const void* data, size_t size)
        : m_Data(static_cast<const unsigned char*>(data))
        , m_Size(data != nullptr ? size : 0)
    {
    }
    bool U32(unsigned int& value);
    bool F32(float& value);
    // A length-prefixed string no longer than the bytes left.
    bool String(std::string& text);
    bool Magic(const char (&magic)[5]);
    // A count of records of at least recordSize bytes each that the bytes left can hold.
    bool Count(unsigned int& count, size_t recordSize);
    bool AtEnd() const { return m_Offset == m_Size; }

  private:
    const unsigned char* m_Data;
    size_t m_Size;
    size_t m_Offset = 0;
};
} // namespace substancekit
