#pragma once

// The values shaders read by name: floats, vectors (colours too), matrices, textures and compute
// buffers keyed by FastPropertyName. Materials hold one each, runtime shaders their defaults and
// the shared pass context the global values. Node-based maps: a pointer to a value stays valid
// until that entry or the sheet goes, which the texture slots' companion pointers rely on. The
// reference count is atomic (the render thread may hold a sheet); everything else is main thread.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <map>
#include <set>

namespace Orvex
{
class Material;
}

namespace Glintwork
{
// A texture entry: its slot (one heap object, owned by the sheet) and its three companion vectors,
// each an entry of the same sheet or one of the device's built-in vectors.
struct TextureProperty
{
    TexEnv* texEnv = nullptr;
    Vector4f* scaleOffsetValue = nullptr; // "_ST"
    Vector4f* texelSizeValue = nullptr;   // "_TexelSize"
    Vector4f* hdrValue = nullptr;         // "_HDR"
};

class PropertySheet : public ThreadSharedObject
{
  public:
    typedef std::map<FastPropertyName, float> Floats;
    typedef std::map<FastPropertyName, Vector4f> Vectors;
    typedef std::map<FastPropertyName, Matrix4x4f> Matrices;
    typedef std::map<FastPropertyName, TextureProperty> TexEnvs;
    typedef std::set<FastPropertyName> ColorTags;
    typedef std::map<FastPropertyName, ComputeBufferID> ComputeBuffers;

    explicit PropertySheet(MemLabelId label = kMemShader);
    // Values as they are; texture slots rebuilt (same textures, no scale-offset links) with their
    // companions linked in this sheet; no owner.
    PropertySheet(const PropertySheet& other);
    PropertySheet& operator=(const PropertySheet&) = delete;
    ~PropertySheet() override;

    void SetFloat(FastPropertyName name, float value) { m_Floats[name] = value; }
    // The stored float of that name, to overwrite in place; null when absent.
    float* FindFloat(FastPropertyName name)
    {
        Floats::iterator it = m_Floats.find(name);
        return it != m_Floats.end() ? &it->second : nullptr;
    }
    void SetVector(FastPropertyName name, const Vector4f& value) { m_Vectors[name] = value; }
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value) { m_Matrices[name] = value; }
    void SetComputeBuffer(FastPropertyName name, ComputeBufferID value) { m_ComputeBuffers[name] = value; }
    // An absent vector is inserted as zero with that component set.
    void SetVectorIndexed(FastPropertyName name, int component, float value);
    void SetColorTag(FastPropertyName name) { m_ColorTags.insert(name); }
    bool GetColorTag(FastPropertyName name) const { return m_ColorTags.count(name) != 0; }
    // Among floats, vectors, matrices, textures or compute buffers (not colour tags).
    bool HasProperty(FastPropertyName name) const;

    // The texture entry, created (with companions linked) when absent.
    TextureProperty& GetOrCreateTextureProperty(FastPropertyName name);
    // Links every still-empty companion pointer of the entry.
    void SetupTextureProperties(FastPropertyName name, TextureProperty& property);
    // Links, then copies source's three companion values into them.
    void InitTextureProperty(FastPropertyName name, TextureProperty& property, const TextureProperty* source);

    TexEnv* SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureWithPlacement(FastPropertyName name, Texture* texture, const Vector2f& scale,
                                 const Vector2f& offset);
    // A bare device texture (a render target) without a texture object.
    void SetRectTextureID(FastPropertyName name, TextureID id, int width, int height, float texelWidth,
                          float texelHeight, float uvScaleX, float uvScaleY);
    void SetTextureOffset(FastPropertyName name, float x, float y);
    void SetTextureScale(FastPropertyName name, float x, float y);
    void SetTextureScaleAndOffsetIndexed(FastPropertyName name, int component, float value);

    // For every float and vector of a: a·(1−t) + b·t (b's value or 0), inserted when absent.
    void LerpProperties(const PropertySheet& a, const PropertySheet& b, float t);
    // The sheet plus one map entry per value, at each entry's size.
    int GetMemoryUsage() const;
    // Unregisters every slot from its texture.
    void MainThreadCleanup();

    // The slot of a texture entry, or null.
    TexEnv* FindTexEnv(FastPropertyName name) const
    {
        TexEnvs::const_iterator it = m_TexEnvs.find(name);
        return it != m_TexEnvs.end() ? it->second.texEnv : nullptr;
    }

    const Floats& GetFloatsMap() const { return m_Floats; }
    const Vectors& GetVectorMap() const { return m_Vectors; }
    const Matrices& GetMatrixMap() const { return m_Matrices; }
    const TexEnvs& GetTexEnvsMap() const { return m_TexEnvs; }
    const ColorTags& GetColorTags() const { return m_ColorTags; }
    const ComputeBuffers& GetComputeBuffersMap() const { return m_ComputeBuffers; }

    Orvex::Material* GetOwner() const { return m_Owner; }
    void SetOwner(Orvex::Material* owner) { m_Owner = owner; }

    // Destroys every entry (slots leave their textures).
    void Clear();

  private:
    void WriteTexelSizeAndDecode(TextureProperty& property, Texture* texture);

    Floats m_Floats;
    Vectors m_Vectors;
    Matrices m_Matrices;
    TexEnvs m_TexEnvs;
    ColorTags m_ColorTags;
    ComputeBuffers m_ComputeBuffers;
    Orvex::Material* m_Owner;
};
} // namespace Glintwork

namespace combiner
{
enum Operation : int
{
};
enum Source : int
{
};
enum Operand : int
{
};
// Splits one texture-combiner descriptor word into its operation, sources, operands and scale.
Operation DecodeTextureCombinerDescriptor(UInt32 word, Operation& operation, Source sources[3],
                                          Operand operands[3], int& scale);
} // namespace combiner
