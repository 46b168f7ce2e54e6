/*
 * Turns package graphs into little-endian bytes and back, and builds small ready-made graphs in
 * memory. The writer appends to a growing byte vector; the reader moves an offset through memory
 * it does not own and fails before going past its end. WritePackage and ReadPackage walk the
 * fields in the same order, so a layout change in one needs the same change in the other.
 * ReadPackage fills the caller's vector as it goes, so the contents mean something only when it
 * returns true.
 */
#include "PlatformDependent/Linux/SubstanceKit/SubstancePackage.h"

#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"
#include "PlatformDependent/Linux/SubstanceKit/SubstanceNodes.h"

#include <cstring>

namespace substancekit
{
void ByteWriter::U32(unsigned int value)
{
    // Emits the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        bytes.push_back((unsigned char)(value >> (8 * i)));
}

void ByteWriter::F32(float value)
{
    // Copies the bit pattern rather than converting, so a float written and read back is bit for
    // bit the same.
    unsigned int bits;
    memcpy(&bits, &value, 4);
    U32(bits);
}

void ByteWriter::String(const std::string& text)
{
    U32((unsigned int)text.size());
    Raw(text.data(), text.size());
}

void ByteWriter::Raw(const void* data, size_t size)
{
    const unsigned char* begin = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
}

bool ByteReader::U32(unsigned int& value)
{
    // The offset stays at or below the size, so this subtraction cannot wrap. A failed read leaves
    // both value and offset untouched.
    if (m_Size - m_Offset < 4)
        return false;
    const unsigned char* p = m_Data + m_Offset;
    value = (unsigned int)p[0] | ((unsigned int)p[1] << 8) | ((unsigned int)p[2] << 16) | ((unsigned int)p[3] << 24);
    m_Offset += 4;
    return true;
}

bool ByteReader::F32(float& value)
{
    unsigned int bits;
    if (!U32(bits))
        return false;
    memcpy(&value, &bits, 4);
    return true;
}

bool ByteReader::String(std::string& text)
{
    unsigned int length;
    // The length prefix is already consumed when it proves too long, so after a failure the caller
    // has to give up on the data.
    if (!U32(length) || length > m_Size - m_Offset)
        return false;
    text.assign(reinterpret_cast<const char*>(m_Data + m_Offset), length);
    m_Offset += length;
    return true;
}

bool ByteReader::Magic(const char (&magic)[5])
{
    if (m_Size - m_Offset < 4 || memcmp(m_Data + m_Offset, magic, 4) != 0)
        return false;
    m_Offset += 4;
    return true;
}

bool ByteReader::Count(unsigned int& count, size_t recordSize)
{
    // Dividing cannot overflow as count * recordSize could, and it bounds the resize that follows:
    // with 100 bytes left and 28-byte records, at most 3 are accepted. recordSize must not be
    // zero.
    return U32(count) && (size_t)count <= (m_Size - m_Offset) / recordSize;
}

std::vector<unsigned char> WritePackage(const std::vector<PackageGraph>& graphs)
{
    ByteWriter out;
    out.Raw("OSBP", 4);
    out.U32(1);
    out.U32((unsigned int)graphs.size());
    for (const PackageGraph& graph : graphs)
    {
        out.String(graph.prototypeName);
        out.U32((unsigned int)graph.inputs.size());
        for (const PackageInput& input : graph.inputs)
        {
            out.U32(input.uid);
            out.U32(input.type);
            out.String(input.name);
            for (float value : input.defaults)
                out.F32(value);
        }
        out.U32((unsigned int)graph.outputs.size());
        for (const PackageOutput& output : graph.outputs)
        {
            out.U32(output.uid);
            out.U32(output.node);
        }
        out.U32((unsigned int)graph.nodes.size());
        for (const PackageNode& node : graph.nodes)
        {
            out.U32(node.kind);
            for (unsigned int operand : node.operands)
                out.U32(operand);
        }
    }
    return out.bytes;
}

bool ReadPackage(const void* data, size_t size, std::vector<PackageGraph>& graphs)
{
    graphs.clear();
    ByteReader in(data, size);
    unsigned int version = 0, graphCount = 0;
    // The smallest graph is an empty name and three zero counts.
    if (!in.Magic("OSBP") || !in.U32(version) || version != 1 || !in.Count(graphCount, 16))
        return false;
    graphs.resize(graphCount);
    for (PackageGraph& graph : graphs)
    {
        unsigned int count = 0;
        // 28 bytes is an input with an empty name: UID, type, name length and four floats.
        if (!in.String(graph.prototypeName) || !in.Count(count, 28))
            return false;
        graph.inputs.resize(count);
        for (PackageInput& input : graph.inputs)
        {
            if (!in.U32(input.uid) || !in.U32(input.type) || !in.String(input.name))
                return false;
            for (float& value : input.defaults)
                if (!in.F32(value))
                    return false;
        }
        if (!in.Count(count, 8))
            return false;
        graph.outputs.resize(count);
        for (PackageOutput& output : graph.outputs)
            if (!in.U32(output.uid) || !in.U32(output.node))
                return false;
        // A node has a fixed 20 bytes: its kind and four operands.
        if (!in.Count(count, 20))
            return false;
        graph.nodes.resize(count);
        for (PackageNode& node : graph.nodes)
        {
            if (!in.U32(node.kind))
                return false;
            for (unsigned int& operand : node.operands)
                if (!in.U32(operand))
                    return false;
        }
        // Each node is checked against its own position, so node 2 may use nodes 0 and 1 but not
        // itself.
        for (size_t n = 0; n < graph.nodes.size(); ++n)
            if (!NodeOperandsValid(graph.nodes[n].kind, graph.nodes[n].operands, n, graph.inputs.size()))
                return false;
        // Outputs come before nodes in the bytes, so their node indices can only be checked now.
        for (const PackageOutput& output : graph.outputs)
            if (output.node >= graph.nodes.size())
                return false;
    }
    // Bytes left over after the last graph also make the package invalid.
    return in.AtEnd();
}

PackageGraph MakeSolidGraph(const std::string& prototypeName, unsigned int firstUID, const float color[4])
{
    PackageGraph graph;
    graph.prototypeName = prototypeName;
    PackageInput size;
    size.uid = firstUID;
    size.type = 8;
    size.name = "$outputsize";
    // Sizes are log2, so 8 by 8 means 256 x 256 texels.
    size.defaults[0] = size.defaults[1] = 8;
    PackageInput seed;
    seed.uid = firstUID + 1;
    seed.type = 4;
    seed.name = "$randomseed";
    PackageInput colour;
    colour.uid = firstUID + 2;
    colour.type = 3;
    colour.name = "color";
    for (int i = 0; i < 4; ++i)
        colour.defaults[i] = color[i];
    graph.inputs = {size, seed, colour};
    PackageNode solid;
    solid.kind = kSubstanceNodeSolid;
    // Operands are positions in graph.inputs, not UIDs: 2 is the colour added third above.
    solid.operands[0] = 2;
    graph.nodes = {solid};
    PackageOutput output;
    output.uid = firstUID + 3;
    output.node = 0;
    graph.outputs = {output};
    return graph;
}

PackageGraph MakeBlendGraph(const std::string& prototypeName, unsigned int firstUID, const float colorA[4],
                            const float colorB[4], float factor)
{
    const float none[4] = {0, 0, 0, 0};
    PackageGraph graph = MakeSolidGraph(prototypeName, firstUID, colorA);
    graph.inputs[2].name = "colorA";
    PackageInput other;
    other.uid = firstUID + 3;
    other.type = 3;
    other.name = "colorB";
    // A null colorB gives transparent black; colorA has no such fallback, as MakeSolidGraph reads
    // it directly.
    for (int i = 0; i < 4; ++i)
        other.defaults[i] = colorB != nullptr ? colorB[i] : none[i];
    PackageInput blend;
    blend.uid = firstUID + 4;
    blend.type = 0;
    blend.name = "factor";
    blend.defaults[0] = factor;
    graph.inputs.push_back(other);
    graph.inputs.push_back(blend);
    PackageNode second;
    second.kind = kSubstanceNodeSolid;
    second.operands[0] = 3;
    PackageNode mix;
    mix.kind = kSubstanceNodeBlend;
    mix.operands[0] = 0;
    mix.operands[1] = 1;
    mix.operands[2] = 4;
    // The order matters: the blend names positions 0 and 1, so both solids must come before it.
    // The braced list copies the old first node before the vector is replaced.
    graph.nodes = {graph.nodes[0], second, mix};
    // colorB now holds firstUID + 3, the UID the solid graph gave its output, so the output moves
    // up to stay distinct.
    graph.outputs[0].uid = firstUID + 5;
    graph.outputs[0].node = 2;
    return graph;
}
} // namespace substancekit
