/*
 * Stores named shader values as descriptors over one float buffer, in the order they were added.
 * Adding goes through AppendValue, which reserves the floats and writes the descriptor; replacing
 * looks a name up first, overwrites its floats in place when the shape fits, and appends when the
 * name is absent. Colours are converted to the project's active space on the way in and back to
 * gamma in GetColor, so the buffer holds what the shader reads. The stored hash follows the buffer
 * only when ComputeHash runs, so that call belongs after the last edit.
 */
#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include "External/MurmurHash/MurmurHash2.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
// Shared by s_ZeroHash and ComputeHash, so hashing an empty buffer gives the same value that Clear
// stores.
const UInt32 kPropertyBlockHashSeed = 0x9747b28c;

bool BlockRendersInLinear()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// Only the colour operations come through here; a vector is stored as given, even if the shader
// treats it as a colour.
ColorRGBAf BlockColorToActiveSpace(const ColorRGBAf& color)
{
    return BlockRendersInLinear() ? GammaToLinearSpace(color) : color;
}

void LogDifferentStoredProperty()
{
    ErrorString("The material property is different from already stored property.");
}
} // namespace

UInt32 MaterialPropertyBlock::s_ZeroHash = MurmurHash2A(nullptr, 0, kPropertyBlockHashSeed);

void MaterialPropertyBlock::Clear()
{
    m_PropertyDescs.clear();
    m_Buffer.clear();
    m_Hash = s_ZeroHash;
}

// Returns the new value's floats uninitialised, for the caller to fill before anything reads them,
// or null when memory runs out. With 5 floats stored, a 4x4 matrix gets offset 5 and the buffer
// ends at 21.
float* MaterialPropertyBlock::AppendValue(const Glintwork::FastPropertyName& name, UInt8 rows, UInt8 cols,
                                          size_t arraySize)
{
    const size_t offset = m_Buffer.size();
    const size_t count = (size_t)rows * cols * arraySize;
    // Descriptors double (push_back); the buffer takes exactly what it needs.
    if (!m_Buffer.reserve(offset + count))
        return nullptr;
    const size_t descriptors = m_PropertyDescs.size();
    Property property = {name, rows, cols, 0, (UInt32)arraySize, (UInt32)offset};
    m_PropertyDescs.push_back(property);
    // push_back returns no result, so an unchanged count is the sign of failure. The buffer is
    // lengthened only after this test, so a failed add leaves both arrays at their old lengths.
    if (m_PropertyDescs.size() == descriptors)
        return nullptr;
    m_Buffer.resize_uninitialized(offset + count);
    return m_Buffer.data() + offset;
}

void MaterialPropertyBlock::AddProperty(const Glintwork::FastPropertyName& name, const float* data,
                                        UInt8 rows, UInt8 cols, size_t arraySize)
{
    // data may lie inside this block's buffer, which growing moves: copy through a staging array.
    const size_t count = (size_t)rows * cols * arraySize;
    // This happens when a pointer returned by Find is handed back to be stored under another name.
    const bool inside = count != 0 && data >= m_Buffer.data() && data < m_Buffer.data() + m_Buffer.size();
    if (inside)
    {
        dynamic_array<float> staged(kMemTempAlloc);
        staged.assign(data, data + count);
        if (float* value = AppendValue(name, rows, cols, arraySize))
            memcpy(value, staged.data(), count * sizeof(float));
        return;
    }
    // A count of zero still adds a descriptor; only the copy is skipped.
    if (float* value = AppendValue(name, rows, cols, arraySize))
        if (count != 0)
            memcpy(value, data, count * sizeof(float));
}

void MaterialPropertyBlock::AddPropertyFloat(const Glintwork::FastPropertyName& name, float value)
{
    AddProperty(name, &value, 1, 1, 1);
}

void MaterialPropertyBlock::AddPropertyVector(const Glintwork::FastPropertyName& name, const Vector4f& value)
{
    AddProperty(name, value.GetPtr(), 1, 4, 1);
}

void MaterialPropertyBlock::AddPropertyColor(const Glintwork::FastPropertyName& name, const ColorRGBAf& value)
{
    const ColorRGBAf color = BlockColorToActiveSpace(value);
    AddProperty(name, color.GetPtr(), 1, 4, 1);
}

void MaterialPropertyBlock::AddPropertyMatrix(const Glintwork::FastPropertyName& name,
                                              const Matrix4x4f& value)
{
    AddProperty(name, value.m_Data, 4, 4, 1);
}

void MaterialPropertyBlock::AddPropertyTexture(const Glintwork::FastPropertyName& name, TextureDimension dim,
                                               TextureID id)
{
    // The bits are copied, not converted: ID 7 assigned as a number would become 7.0f, whose bits
    // are 0x40E00000, and FindTexture would read back a different ID.
    float word;
    memcpy(&word, &id.m_ID, sizeof(word));
    AddProperty(name, &word, 1, 1, 1);
    if (!m_PropertyDescs.empty())
        m_PropertyDescs.back().texDim = (UInt8)dim;
}

MaterialPropertyBlock::Property* MaterialPropertyBlock::FindFirst(const Glintwork::FastPropertyName& name)
{
    for (Property& property : m_PropertyDescs)
        if (property.name == name)
            return &property;
    return nullptr;
}

void MaterialPropertyBlock::ReplaceValue(const Glintwork::FastPropertyName& name, const float* data,
                                         UInt8 rows, UInt8 cols)
{
    Property* found = FindFirst(name);
    if (found == nullptr)
    {
        AddProperty(name, data, rows, cols, 1);
        return;
    }
    // An array of vectors has the same rows and columns as a single one, so arraySize is compared
    // too; otherwise only its first element would be overwritten.
    if (found->rows != rows || found->cols != cols || found->arraySize != 1)
    {
        LogDifferentStoredProperty();
        return;
    }
    memcpy(m_Buffer.data() + found->offset, data, (size_t)rows * cols * sizeof(float));
}

void MaterialPropertyBlock::ReplacePropertyVector(const Glintwork::FastPropertyName& name,
                                                  const Vector4f& value)
{
    ReplaceValue(name, value.GetPtr(), 1, 4);
}

void MaterialPropertyBlock::ReplacePropertyColor(const Glintwork::FastPropertyName& name,
                                                 const ColorRGBAf& value)
{
    const ColorRGBAf color = BlockColorToActiveSpace(value);
    ReplaceValue(name, color.GetPtr(), 1, 4);
}

void MaterialPropertyBlock::ReplacePropertyMatrix(const Glintwork::FastPropertyName& name,
                                                  const Matrix4x4f& value)
{
    ReplaceValue(name, value.m_Data, 4, 4);
}

void MaterialPropertyBlock::ReplacePropertyTexture(const Glintwork::FastPropertyName& name,
                                                   TextureDimension dim, TextureID id)
{
    Property* found = FindFirst(name);
    if (found == nullptr)
    {
        AddPropertyTexture(name, dim, id);
        return;
    }
    // The test is on shape, not on texDim, so a plain float of that name passes and becomes a
    // texture property below.
    if (found->rows != 1 || found->cols != 1)
    {
        LogDifferentStoredProperty();
        return;
    }
    memcpy(m_Buffer.data() + found->offset, &id.m_ID, sizeof(float));
    found->texDim = (UInt8)dim;
}

void MaterialPropertyBlock::ReplacePartialFloatProperty(const Glintwork::FastPropertyName& name, float value,
                                                        UInt8 cols, UInt8 index)
{
    // A component outside the value would write into its neighbour's floats.
    AssertMsg(index < cols, "component index outside the property's columns");
    if (index >= cols)
        return;
    Property* found = FindFirst(name);
    if (found == nullptr)
    {
        float* stored = AppendValue(name, 1, cols, 1);
        if (stored == nullptr)
            return;
        // AppendValue leaves the floats uninitialised, so they are cleared before the one
        // component is set. With cols 4, index 2 and value 0.5 the new value is 0, 0, 0.5, 0.
        memset(stored, 0, cols * sizeof(float));
        stored[index] = value;
        return;
    }
    if (found->rows != 1 || found->cols != cols)
    {
        LogDifferentStoredProperty();
        return;
    }
    m_Buffer[found->offset + index] = value;
}

void MaterialPropertyBlock::ReplacePartialFloatColorProperty(const Glintwork::FastPropertyName& name,
                                                             float value, UInt8 cols, UInt8 index)
{
    // Converted before the lookup, so a new value and one changed in place both receive the
    // converted component.
    ReplacePartialFloatProperty(name, BlockRendersInLinear() ? GammaToLinearSpace(value) : value, cols,
                                index);
}

// The result indexes the descriptors, not the float buffer; -1 means the name is absent.
int MaterialPropertyBlock::GetPropertyIndex(const Glintwork::FastPropertyName& name) const
{
    for (size_t i = 0; i < m_PropertyDescs.size(); ++i)
        if (m_PropertyDescs[i].name == name)
            return (int)i;
    return -1;
}

// Shape is part of the match: a float stored earlier under the same name is passed over when a
// vector is wanted, whereas FindFirst stops at it. For an array the result points at the first
// element. The pointer goes into the buffer, so adding a property may invalidate it.
const float* MaterialPropertyBlock::Find(const Glintwork::FastPropertyName& name, UInt8 rows,
                                         UInt8 cols) const
{
    for (const Property& property : m_PropertyDescs)
        if (property.name == name && property.rows == rows && property.cols == cols)
            return m_Buffer.data() + property.offset;
    return nullptr;
}

// Leaves out untouched when it returns false.
bool MaterialPropertyBlock::GetColor(const Glintwork::FastPropertyName& name, ColorRGBAf& out) const
{
    const float* value = FindVector(name);
    if (value == nullptr)
        return false;
    const ColorRGBAf stored(value[0], value[1], value[2], value[3]);
    out = BlockRendersInLinear() ? LinearToGammaSpace(stored) : stored;
    return true;
}

TextureID MaterialPropertyBlock::FindTexture(const Glintwork::FastPropertyName& name) const
{
    // Plain values carry texDim 0 and are skipped, so a float's bits are not returned as an ID.
    for (const Property& property : m_PropertyDescs)
        if (property.name == name && property.texDim != 0)
        {
            TextureID id;
            memcpy(&id.m_ID, m_Buffer.data() + property.offset, sizeof(float));
            return id;
        }
    return TextureID();
}

UInt32 MaterialPropertyBlock::ComputeHash()
{
    m_Hash = MurmurHash2A(m_Buffer.data(), (int)(m_Buffer.size() * sizeof(float)), kPropertyBlockHashSeed);
    return m_Hash;
}

// Names present in both blocks are kept twice. Lookups take the first match, so this block's value
// wins over an appended one of the same shape.
void MaterialPropertyBlock::Append(const MaterialPropertyBlock& other)
{
    // The loop below would otherwise walk the descriptor array while pushing to it. The copy is a
    // different object, so the recursion goes one level deep.
    if (&other == this)
    {
        const MaterialPropertyBlock copy(other);
        Append(copy);
        return;
    }
    // Taken before the buffer grows, as it is where the other block's floats will start: with 5
    // floats here, its offsets 0 and 4 become 5 and 9.
    const size_t shift = m_Buffer.size();
    // Descriptors grow to exactly the combined count; the buffer doubles or takes what it needs.
    if (!m_PropertyDescs.reserve(m_PropertyDescs.size() + other.m_PropertyDescs.size()))
        return;
    const size_t floats = other.m_Buffer.size();
    m_Buffer.resize_uninitialized(shift + floats);
    // A failed resize shows only in the size. Returning before the loop means no descriptor is
    // added for floats that were not stored.
    if (m_Buffer.size() != shift + floats)
        return;
    if (floats != 0)
        memcpy(m_Buffer.data() + shift, other.m_Buffer.data(), floats * sizeof(float));
    for (const Property& property : other.m_PropertyDescs)
    {
        Property moved = property;
        moved.offset += (UInt32)shift;
        m_PropertyDescs.push_back(moved);
    }
}
