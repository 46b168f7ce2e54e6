#pragma once

// Per-draw and per-renderer shader values that override a material's without touching it. A
// block is a plain value: descriptors in insertion order over one contiguous float buffer, so
// that it copies as two arrays and the threaded device can send it as they are.
//
// The device layer sits below the shader system: it reads blocks and builds them over its
// command stream through the inline members only, never through the out-of-line operations.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/dynamic_array.h"

class Matrix4x4f;
struct Vector4f;
struct ColorRGBAf;

class MaterialPropertyBlock
{
  public:
    struct Property
    {
        Glintwork::FastPropertyName name;
        UInt8 rows;       // 1, or 4 for a matrix
        UInt8 cols;       // 1 for a float or texture, 4 for a vector, colour or matrix
        UInt8 texDim;     // a texture's dimension; 0 for values
        UInt32 arraySize; // values of this shape back to back
        UInt32 offset;    // index of the value's first float in the buffer
    };
    static_assert(sizeof(Property) == 16, "descriptors travel as 16-byte copies");

    // The hash of an empty buffer; a cleared block holds it.
    static UInt32 s_ZeroHash;

    MaterialPropertyBlock()
        : m_PropertyDescs(kMemDynamicArray)
        , m_Buffer(kMemDynamicArray)
        , m_Hash(0)
    {
    }
    // Over memory the block does not own (a command stream, a recording); the first operation
    // that must grow an array copies it into owned memory and leaves the old to its owner.
    MaterialPropertyBlock(Property* props, size_t propCount, float* buffer, size_t floatCount)
        : m_PropertyDescs(kMemDynamicArray)
        , m_Buffer(kMemDynamicArray)
        , m_Hash(0)
    {
        m_PropertyDescs.assign_external(props, props + propCount);
        m_Buffer.assign_external(buffer, buffer + floatCount);
    }

    // The label both arrays allocate under from now on.
    void SetMemoryLabel(MemLabelId label)
    {
        m_PropertyDescs.set_memory_label(label);
        m_Buffer.set_memory_label(label);
    }

    bool IsEmpty() const { return m_PropertyDescs.empty(); }
    size_t GetPropertyCount() const { return m_PropertyDescs.size(); }
    const Property* GetPropertiesBegin() const { return m_PropertyDescs.data(); }
    const Property* GetPropertiesEnd() const { return m_PropertyDescs.data() + m_PropertyDescs.size(); }
    size_t GetBufferSize() const { return m_Buffer.size(); }
    const float* GetBufferBegin() const { return m_Buffer.data(); }
    // Set by ComputeHash only.
    UInt32 GetHash() const { return m_Hash; }

    // Empties both arrays and takes s_ZeroHash.
    void Clear();

    // Appends rows * cols * arraySize floats from data under a new descriptor; never replaces.
    void AddProperty(const Glintwork::FastPropertyName& name, const float* data, UInt8 rows, UInt8 cols,
                     size_t arraySize);
    void AddPropertyFloat(const Glintwork::FastPropertyName& name, float value);
    void AddPropertyVector(const Glintwork::FastPropertyName& name, const Vector4f& value);
    // A gamma colour: r, g and b go to linear first when the project renders in linear space.
    void AddPropertyColor(const Glintwork::FastPropertyName& name, const ColorRGBAf& value);
    void AddPropertyMatrix(const Glintwork::FastPropertyName& name, const Matrix4x4f& value);
    // The float slot holds the ID's 32 bits unchanged.
    void AddPropertyTexture(const Glintwork::FastPropertyName& name, TextureDimension dim, TextureID id);

    // Each overwrites the first property of that name when it has the operation's shape, appends
    // when there is none, and otherwise logs that the stored property differs and changes nothing.
    // Inline for the common case, a float already stored under the name (scripts set the same
    // names every frame); the rest goes through the general path.
    void ReplacePropertyFloat(const Glintwork::FastPropertyName& name, float value)
    {
        for (const Property& property : m_PropertyDescs)
            if (property.name == name)
            {
                if (property.rows != 1 || property.cols != 1)
                    break;
                m_Buffer[property.offset] = value;
                return;
            }
        ReplacePartialFloatProperty(name, value, 1, 0);
    }
    void ReplacePropertyVector(const Glintwork::FastPropertyName& name, const Vector4f& value);
    void ReplacePropertyColor(const Glintwork::FastPropertyName& name, const ColorRGBAf& value);
    void ReplacePropertyMatrix(const Glintwork::FastPropertyName& name, const Matrix4x4f& value);
    void ReplacePropertyTexture(const Glintwork::FastPropertyName& name, TextureDimension dim, TextureID id);
    // One component of a 1 x cols value; a new value is zero but for that component.
    void ReplacePartialFloatProperty(const Glintwork::FastPropertyName& name, float value, UInt8 cols,
                                     UInt8 index);
    // As above after the gamma-to-linear conversion in linear space, whatever the component
    // (animated alpha is converted too).
    void ReplacePartialFloatColorProperty(const Glintwork::FastPropertyName& name, float value, UInt8 cols,
                                          UInt8 index);

    // Lookups scan from the start and take the first match.
    int GetPropertyIndex(const Glintwork::FastPropertyName& name) const;
    const float* Find(const Glintwork::FastPropertyName& name, UInt8 rows, UInt8 cols) const;
    const float* FindFloat(const Glintwork::FastPropertyName& name) const { return Find(name, 1, 1); }
    const float* FindVector(const Glintwork::FastPropertyName& name) const { return Find(name, 1, 4); }
    const float* FindMatrix(const Glintwork::FastPropertyName& name) const { return Find(name, 4, 4); }
    // The first 1x4 value of that name, back in gamma space when the project renders in linear.
    bool GetColor(const Glintwork::FastPropertyName& name, ColorRGBAf& out) const;
    // The first texture property of that name; 0 when none.
    TextureID FindTexture(const Glintwork::FastPropertyName& name) const;

    // Hashes the values only (not names or shapes) and stores the result.
    UInt32 ComputeHash();
    // The value of the hash field as it is, without hashing: a new or cleared block holds
    // s_ZeroHash.
    void SetHash(UInt32 hash) { m_Hash = hash; }

    // Holders of a block made for a script (its managed object, a command buffer) share it by
    // count; a full-barrier add, since a holder may release from another thread.
    void Retain() { __atomic_add_fetch(&m_RefCount.value, 1, __ATOMIC_SEQ_CST); }
    // True when this was the last holder, who frees the block.
    bool Release() { return __atomic_sub_fetch(&m_RefCount.value, 1, __ATOMIC_SEQ_CST) == 0; }
    int GetRefCount() const { return __atomic_load_n(&m_RefCount.value, __ATOMIC_SEQ_CST); }
    // Appends other's descriptors, their offsets moved past this block's values, then its values.
    void Append(const MaterialPropertyBlock& other);

  private:
    float* AppendValue(const Glintwork::FastPropertyName& name, UInt8 rows, UInt8 cols, size_t arraySize);
    // The first descriptor of that name whatever its shape; null when none.
    Property* FindFirst(const Glintwork::FastPropertyName& name);
    void ReplaceValue(const Glintwork::FastPropertyName& name, const float* data, UInt8 rows, UInt8 cols);

    dynamic_array<Property> m_PropertyDescs;
    dynamic_array<float> m_Buffer;
    UInt32 m_Hash;
    // The holders of this block, not of the one it was copied from: a copy (renderers and queued
    // draws copy the contents) starts with its one holder, and an assignment keeps the target's.
    struct HolderCount
    {
        int value = 1;
        HolderCount() = default;
        HolderCount(const HolderCount&) {}
        HolderCount& operator=(const HolderCount&) { return *this; }
    };
    HolderCount m_RefCount;
};
