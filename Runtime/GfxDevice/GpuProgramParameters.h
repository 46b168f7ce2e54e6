#pragma once

// What a compiled program reads: its value, texture and buffer parameters, the per-instance
// matrices it uses, and the packing of their current values into one value buffer per draw.
// The value buffer is native-order 32-bit words: per value parameter (ascending name) 16 bytes
// (a float and three zeros, or four floats) or 68 bytes (the word 16 and a column-major 4x4
// matrix), then a 12-byte TexEnvData per texture parameter, then a 32-bit handle per buffer.

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <vector>

class GfxPatchInfo;
namespace Glintwork
{
struct FastPropertyName;
class PropertySheet;
class ShaderPassContext;
} // namespace Glintwork

enum ShaderParamType : int
{
    kShaderParamFloat = 0,
    kShaderParamInt = 1,
    kShaderParamBool = 2,
};

// Bytes each kind of parameter takes in the value buffer.
enum
{
    kGpuParamVectorBytes = 16,
    kGpuParamMatrixBytes = 68,
    kGpuParamTextureBytes = 12,
    kGpuParamBufferBytes = 4,
};

// The names of all programs of one shader that are not built-in, with the bytes their values
// take. Shared by the programs being created.
struct PropertyNamesSet
{
    dynamic_array<int> names; // ascending, no duplicates
    SInt32 valueSize = 0;

    // Counts size only when name is new; built-in names are never entered.
    void Add(int name, int size);
};

class GpuProgramParameters
{
  public:
    struct ValueParameter
    {
        int m_Name;     // interned property name
        SInt32 m_Index; // program location
        SInt32 m_ArraySize;
        ShaderParamType m_Type;
        UInt8 m_RowCount;
        UInt8 m_ColCount;
        bool m_IsMatrix;
    };
    struct NameToValueIndex
    {
        int m_Name;
        UInt16 m_CBIndex; // 0xFFFF: none
        UInt16 m_ValueIndex;
    };
    struct TextureParameter
    {
        int m_Name;
        SInt32 m_Index;        // device-defined
        SInt32 m_SamplerIndex; // -1: none
        TextureDimension m_Dim;
    };
    struct BufferParameter
    {
        int m_Name;
        SInt32 m_Index;
    };
    typedef dynamic_array<ValueParameter> ValueParameterArray;
    typedef std::vector<TextureParameter> TextureParameterList;
    typedef dynamic_array<BufferParameter> BufferParameterArray;

    enum Status
    {
        kStatusNew = 0,
        kStatusChanged = 1,
        kStatusReady = 2,
    };

    GpuProgramParameters();

    void AddVectorParam(int index, ShaderParamType type, int dimension, const char* name, int arraySize,
                        PropertyNamesSet* names);
    // The per-instance built-in matrices go into their own slots instead.
    void AddMatrixParam(int index, ShaderParamType type, const char* name, int rows, int cols, int arraySize,
                        PropertyNamesSet* names);
    void AddTextureParam(int index, int samplerIndex, const char* name, TextureDimension dimension,
                         PropertyNamesSet* names);
    void AddTextureParam(const TextureParameter& param);
    void AddValueParam(const ValueParameter& param);
    void AddBufferParam(int index, const char* name, PropertyNamesSet* names);

    void MakeReady();
    const ValueParameterArray& GetValueParams() const;
    const TextureParameterList& GetTextureParams() const { return m_TextureParams; }
    const BufferParameterArray& GetBufferParams() const { return m_BufferParams; }
    const BuiltinShaderParamIndices& GetBuiltinParams() const { return m_BuiltinParams; }
    int GetValuesSize() const { return m_ValuesSize; }
    Status GetStatus() const { return (Status)m_Status; }

    // Null when absent; the constant-buffer index is not written (none exist here).
    const ValueParameter* FindParam(const Glintwork::FastPropertyName& name, int* outCBIndex = nullptr) const;
    const TextureParameter* FindTextureParam(const Glintwork::FastPropertyName& name,
                                             TextureDimension dimension) const;

    // Writes the value buffer at buffer and returns the position past it. With patchInfo, values
    // not from the material's sheet get patch records (offsets from bufferStart).
    UInt8* PrepareValues(const Glintwork::PropertySheet* sheet, const Glintwork::ShaderPassContext& context,
                         UInt8* buffer, const UInt8* bufferStart, GfxPatchInfo* patchInfo = nullptr,
                         bool* outMissingTexture = nullptr) const;

  private:
    void AppendValueParam(int index, ShaderParamType type, const char* name, int rows, int cols,
                          bool isMatrix, PropertyNamesSet* names);
    // Sorts the value parameters by name and rebuilds the name index when changed.
    void Rebuild() const;

    mutable ValueParameterArray m_ValueParams;
    mutable dynamic_array<NameToValueIndex> m_NamedParams;
    TextureParameterList m_TextureParams;
    BufferParameterArray m_BufferParams;
    BuiltinShaderParamIndices m_BuiltinParams;
    SInt32 m_ValuesSize;
    mutable UInt32 m_Status;
};

// What a device returns from compiling a program: the parameters and channel binding it made
// (owned), the caller's name set and the caller's own pointer (both borrowed).
class CreateGpuProgramOutput
{
  public:
    explicit CreateGpuProgramOutput(PropertyNamesSet* names = nullptr, void* userData = nullptr);
    ~CreateGpuProgramOutput();

    GpuProgramParameters& CreateParams();
    ChannelAssigns& CreateChannelAssigns();
    GpuProgramParameters* GetParams() const { return m_Params; }
    ChannelAssigns* GetChannelAssigns() const { return m_ChannelAssigns; }
    PropertyNamesSet* GetOutNames() const { return m_Names; }
    void* GetUserData() const { return m_UserData; }

  private:
    CreateGpuProgramOutput(const CreateGpuProgramOutput&) = delete;
    CreateGpuProgramOutput& operator=(const CreateGpuProgramOutput&) = delete;

    GpuProgramParameters* m_Params;
    ChannelAssigns* m_ChannelAssigns;
    PropertyNamesSet* m_Names;
    void* m_UserData;
};
