/*
 * Collects the parameters of a compiled program and packs their current values into the buffer a
 * draw uses. The Add methods append parameters and add up the bytes they need. Adding a value
 * parameter also marks the set as changed, and the next reader that needs the order sorts the
 * values by name and rebuilds the index. PrepareValues then walks values, textures and buffers in
 * that sequence, so whoever reads the buffer has to follow the same one. CreateGpuProgramOutput
 * owns the parameters and channel binding made during compilation.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxPatchInfo.h"
#include "Runtime/Math/Matrix4x4.h"

#include <algorithm>
#include <cstring>

using namespace Glintwork;

namespace
{
int Intern(const char* name)
{
    FastPropertyName interned;
    interned.Init(name);
    return interned.index;
}

// Chooses the 68-byte form. An array of two or more takes it even when it is not flagged as a
// matrix, and both the size count and PrepareValues rely on this one test.
bool IsMatrixForm(const GpuProgramParameters::ValueParameter& param)
{
    return param.m_IsMatrix || param.m_ArraySize >= 2;
}

// Returns the position past the copied words. Using memcpy means out needs no particular
// alignment.
UInt8* WriteWords(UInt8* out, const void* words, size_t count)
{
    memcpy(out, words, count * 4);
    return out + count * 4;
}
} // namespace

void PropertyNamesSet::Add(int name, int size)
{
    // Built-in names carry a tag in the two top bits.
    if (name != -1 && (UInt32)name >= 0x40000000u)
        return;
    // The array stays sorted so that this binary search works. Adding 5 to {3, 9} finds position
    // 1, appends to get {3, 9, 5} and rotates the tail into {3, 5, 9}.
    int* position = std::lower_bound(names.begin(), names.end(), name);
    if (position != names.end() && *position == name)
        return;
    // Kept as an index because push_back may move the storage and leave position dangling.
    const size_t at = (size_t)(position - names.begin());
    names.push_back(name);
    std::rotate(names.begin() + at, names.end() - 1, names.end());
    valueSize += size;
}

GpuProgramParameters::GpuProgramParameters()
    : m_ValuesSize(0)
    , m_Status(kStatusNew)
{
}

void GpuProgramParameters::AppendValueParam(int index, ShaderParamType type, const char* name, int rows,
                                            int cols, bool isMatrix, PropertyNamesSet* names)
{
    ValueParameter param;
    param.m_Name = Intern(name);
    param.m_Index = index;
    // Stored as 1 for each parameter added by name; larger array sizes come in only through
    // AddValueParam.
    param.m_ArraySize = 1;
    param.m_Type = type;
    param.m_RowCount = (UInt8)rows;
    param.m_ColCount = (UInt8)cols;
    param.m_IsMatrix = isMatrix;
    m_ValueParams.push_back(param);
    const int bytes = isMatrix ? kGpuParamMatrixBytes : kGpuParamVectorBytes;
    m_ValuesSize += bytes;
    // Makes the next Rebuild sort again, as the new entry sits at the end regardless of its name.
    m_Status = kStatusChanged;
    if (names != nullptr)
        names->Add(param.m_Name, bytes);
}

void GpuProgramParameters::AddVectorParam(int index, ShaderParamType type, int dimension, const char* name,
                                          int arraySize, PropertyNamesSet* names)
{
    AppendValueParam(index, type, name, 1, dimension, false, names);
}

void GpuProgramParameters::AddMatrixParam(int index, ShaderParamType type, const char* name, int rows,
                                          int cols, int arraySize, PropertyNamesSet* names)
{
    // A matrix taken by a built-in slot adds no bytes to the value buffer and no name to the set.
    if (!m_BuiltinParams.CheckMatrixParam(name, index, rows, cols))
        AppendValueParam(index, type, name, rows, cols, true, names);
}

void GpuProgramParameters::AddTextureParam(int index, int samplerIndex, const char* name,
                                           TextureDimension dimension, PropertyNamesSet* names)
{
    TextureParameter param;
    param.m_Name = Intern(name);
    param.m_Index = index;
    param.m_SamplerIndex = samplerIndex;
    param.m_Dim = dimension;
    // The overload counts the bytes and sets the status, so only the name set is left to do here.
    AddTextureParam(param);
    if (names != nullptr)
        names->Add(param.m_Name, kGpuParamTextureBytes);
}

void GpuProgramParameters::AddTextureParam(const TextureParameter& param)
{
    m_TextureParams.push_back(param);
    m_ValuesSize += kGpuParamTextureBytes;
    m_Status = kStatusChanged;
}

void GpuProgramParameters::AddValueParam(const ValueParameter& param)
{
    m_ValueParams.push_back(param);
    // Never less than PrepareValues writes for it.
    const int accounted = param.m_RowCount * param.m_ColCount * param.m_ArraySize * 4;
    const int written = IsMatrixForm(param) ? kGpuParamMatrixBytes : kGpuParamVectorBytes;
    m_ValuesSize += std::max(accounted, written);
    m_Status = kStatusChanged;
}

void GpuProgramParameters::AddBufferParam(int index, const char* name, PropertyNamesSet* names)
{
    BufferParameter param;
    param.m_Name = Intern(name);
    param.m_Index = index;
    m_BufferParams.push_back(param);
    m_ValuesSize += kGpuParamBufferBytes;
    if (names != nullptr)
        names->Add(param.m_Name, kGpuParamBufferBytes);
}

// Const because readers call it on demand; the arrays and the status it changes are mutable. It
// reorders the value parameters in place, so pointers and indices into them do not outlast an add
// followed by a read.
void GpuProgramParameters::Rebuild() const
{
    if (m_Status != kStatusChanged)
        return;
    m_NamedParams.resize_uninitialized(0);
    // Stable, so parameters with the same name keep the order they were added in and FindParam
    // returns the earliest.
    std::stable_sort(m_ValueParams.begin(), m_ValueParams.end(),
                     [](const ValueParameter& a, const ValueParameter& b) { return a.m_Name < b.m_Name; });
    for (size_t i = 0; i < m_ValueParams.size(); ++i)
    {
        NameToValueIndex entry;
        entry.m_Name = m_ValueParams[i].m_Name;
        entry.m_CBIndex = 0xFFFF;
        entry.m_ValueIndex = (UInt16)i;
        m_NamedParams.push_back(entry);
    }
    m_Status = kStatusReady;
}

void GpuProgramParameters::MakeReady()
{
    Rebuild();
    // Covers a set that no add has marked as changed, such as an empty one or one with buffers
    // only.
    if (m_Status == kStatusNew)
        m_Status = kStatusReady;
}

// Returned in ascending name order, the order in which PrepareValues writes them.
const GpuProgramParameters::ValueParameterArray& GpuProgramParameters::GetValueParams() const
{
    Rebuild();
    return m_ValueParams;
}

const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindParam(const FastPropertyName& name,
                                                                            int* outCBIndex) const
{
    Rebuild();
    for (const NameToValueIndex& entry : m_NamedParams)
        if (entry.m_Name == name.index)
            return &m_ValueParams[entry.m_ValueIndex];
    return nullptr;
}

const GpuProgramParameters::TextureParameter*
GpuProgramParameters::FindTextureParam(const FastPropertyName& name, TextureDimension dimension) const
{
    // Name and dimension must both match, so one name can serve textures of different dimensions.
    // Textures are not sorted, so no Rebuild is needed.
    for (const TextureParameter& param : m_TextureParams)
        if (param.m_Name == name.index && param.m_Dim == dimension)
            return &param;
    return nullptr;
}

// The caller provides the room, GetValuesSize bytes being enough for parameters added by name. One
// float, one matrix, one texture and one buffer take 16 + 68 + 12 + 4 = 100 bytes, and the
// returned pointer is buffer + 100.
UInt8* GpuProgramParameters::PrepareValues(const PropertySheet* sheet, const ShaderPassContext& context,
                                           UInt8* buffer, const UInt8* bufferStart, GfxPatchInfo* patchInfo,
                                           bool* outMissingTexture) const
{
    // Has to come before the loop, since the layout depends on the sorted order.
    Rebuild();
    const GfxDeviceServiceHooks& hooks = GetGfxDeviceServiceHooks();
    for (const ValueParameter& param : m_ValueParams)
    {
        FastPropertyName name;
        name.index = param.m_Name;
        PropertyLocation location;
        if (IsMatrixForm(param))
        {
            const Matrix4x4f* value = hooks.getMatrix(sheet, context, name.index, location);
            const UInt32 count = 16;
            buffer = WriteWords(buffer, &count, 1);
            // Recorded after the count word is written, so the offset points at the matrix itself:
            // 4, not 0, for a matrix at the start of the block.
            if (patchInfo != nullptr)
                patchInfo->AddPatch(GfxPatchInfo::kTypeMatrix, name, value, buffer, bufferStart, location);
            buffer = WriteWords(buffer, value->GetPtr(), 16);
        }
        else if (param.m_ColCount == 1)
        {
            const float* value = hooks.getFloat(sheet, context, name.index, location);
            // The padding gives a single float the same 16 bytes as a vector.
            const float words[4] = {*value, 0.0f, 0.0f, 0.0f};
            if (patchInfo != nullptr)
                patchInfo->AddPatch(GfxPatchInfo::kTypeFloat, name, value, buffer, bufferStart, location);
            buffer = WriteWords(buffer, words, 4);
        }
        else
        {
            const Vector4f* value = hooks.getVector(sheet, context, name.index, location);
            if (patchInfo != nullptr)
                patchInfo->AddPatch(GfxPatchInfo::kTypeVector, name, value, buffer, bufferStart, location);
            // Four floats are copied whatever the column count, so the slot size stays fixed.
            buffer = WriteWords(buffer, value, 4);
        }
    }

    for (const TextureParameter& param : m_TextureParams)
    {
        FastPropertyName name;
        name.index = param.m_Name;
        TexEnvData* out = reinterpret_cast<TexEnvData*>(buffer);
        if (patchInfo != nullptr)
        {
            // The flag is only ever set, so the caller has to clear it first. Without patchInfo it
            // is not touched at all.
            if (!patchInfo->AddPatchableTexEnv(name, param.m_Dim, out, nullptr, bufferStart, sheet,
                                               context) &&
                outMissingTexture != nullptr)
                *outMissingTexture = true;
        }
        else
        {
            PropertyLocation location;
            TexEnv* texEnv = hooks.getTexEnv(sheet, context, name.index, param.m_Dim, location);
            // Zeroed first, so a slot without a texture environment, or without a prepare hook,
            // holds defined bytes.
            memset(static_cast<void*>(out), 0, sizeof(TexEnvData));
            if (texEnv != nullptr && hooks.prepareTexEnvData != nullptr)
                hooks.prepareTexEnvData(*texEnv, out);
        }
        // This step has to agree with kGpuParamTextureBytes, which the Add methods counted for the
        // slot.
        buffer += sizeof(TexEnvData);
    }

    for (const BufferParameter& param : m_BufferParams)
    {
        FastPropertyName name;
        name.index = param.m_Name;
        PropertyLocation location;
        const ComputeBufferID* value = hooks.getComputeBuffer(sheet, context, name.index, location);
        if (patchInfo != nullptr)
            patchInfo->AddPatch(GfxPatchInfo::kTypeBuffer, name, value, buffer, bufferStart, location);
        // Only the 32-bit handle is stored, and it is read through the hook's pointer even when
        // the property is missing.
        buffer = WriteWords(buffer, &value->m_ID, 1);
    }
    return buffer;
}

CreateGpuProgramOutput::CreateGpuProgramOutput(PropertyNamesSet* names, void* userData)
    : m_Params(nullptr)
    , m_ChannelAssigns(nullptr)
    , m_Names(names)
    , m_UserData(userData)
{
}

// Pointers obtained from GetParams and GetChannelAssigns end with this object; the name set and
// user data are left alone.
CreateGpuProgramOutput::~CreateGpuProgramOutput()
{
    delete m_Params;
    delete m_ChannelAssigns;
}

GpuProgramParameters& CreateGpuProgramOutput::CreateParams()
{
    // A second call replaces the first set, so references returned earlier become invalid.
    delete m_Params;
    m_Params = new GpuProgramParameters();
    return *m_Params;
}

ChannelAssigns& CreateGpuProgramOutput::CreateChannelAssigns()
{
    delete m_ChannelAssigns;
    m_ChannelAssigns = new ChannelAssigns();
    return *m_ChannelAssigns;
}
