#pragma once

// One shared format per vertex channel layout, with the device declarations already made for it,
// keyed by the channels a pass requests and the optional second format whose streams follow (a
// mesh drawn with an additional-streams mesh). The manager is the process-wide cache of formats;
// formats never move, so meshes keep plain pointers to them.

#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <map>

class GfxDevice;
class VertexDeclaration;

class MeshVertexFormat
{
  public:
    MeshVertexFormat(UInt32 formatID, const VertexChannelsInfo& channels, bool useRealDevice);
    ~MeshVertexFormat();
    MeshVertexFormat(const MeshVertexFormat&) = delete;
    MeshVertexFormat& operator=(const MeshVertexFormat&) = delete;

    // Cached; the declarations belong to the device.
    VertexDeclaration* GetVertexDeclaration(UInt32 requestedChannels,
                                            const MeshVertexFormat* secondFormat = nullptr);
    // The same on a device its owner names (a format made outside the manager by a device's own
    // code, which drops it with the device).
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device, UInt32 requestedChannels,
                                            const MeshVertexFormat* secondFormat = nullptr);
    // Normals and tangents the layout lacks are not requested; a missing texture coordinate set
    // below the first present one is not either.
    UInt32 RemoveUnusedChannels(UInt32 requestedChannels) const;
    // Uncached.
    VertexDeclaration* CreateVertexDeclaration(GfxDevice& device, UInt32 trimmedChannels,
                                               const MeshVertexFormat* secondFormat) const;
    VertexDeclaration* CreateVertexDeclaration(UInt32 trimmedChannels,
                                               const MeshVertexFormat* secondFormat) const;
    int GetUsedStreamCount() const;
    void ReleaseDeclarations() { m_VertexDecls.clear_dealloc(); }

    UInt32 GetFormatID() const { return m_FormatID; }
    UInt32 GetAvailableChannels() const { return m_AvailableChannels; }
    const VertexChannelsInfo& GetChannels() const { return m_Channels; }
    size_t GetCachedDeclarationCount() const { return m_VertexDecls.size(); }

  private:
    struct CachedDeclaration
    {
        UInt64 first; // (second format's ID << 32) | trimmed mask
        VertexDeclaration* second;
    };

    UInt32 m_FormatID;
    UInt32 m_AvailableChannels;
    VertexChannelsInfo m_Channels;
    dynamic_array<CachedDeclaration> m_VertexDecls; // ascending by key; main thread
    bool m_UseRealDevice;
};

class MeshVertexFormatManager
{
  public:
    MeshVertexFormatManager() = default;
    MeshVertexFormatManager(const MeshVertexFormatManager&) = delete;
    MeshVertexFormatManager& operator=(const MeshVertexFormatManager&) = delete;

    // The one format of that exact layout, numbered in creation order from 1.
    MeshVertexFormat* GetMeshVertexFormat(const VertexChannelsInfo& channels);
    // The format of the mask's channels packed into stream 0 in the default formats.
    MeshVertexFormat* GetDefault(UInt32 channelMask);
    // Empties every format's declarations: the device that made them is gone.
    void ReleaseAll();

  private:
    std::map<VertexChannelsInfo, MeshVertexFormat> m_Formats; // main thread
    SInt32 m_FormatCount = 0;
    // The last default format asked for: text and GUI draws ask for the same one every element.
    // Formats stay where they are in the map until the manager goes.
    MeshVertexFormat* m_LastDefault = nullptr;
    UInt32 m_LastDefaultMask = 0;
};

void CreateMeshVertexFormatManager();
void DestroyMeshVertexFormatManager();
// Made on first use when start-up has not made it (tests that skip the runtime start).
MeshVertexFormatManager& GetMeshVertexFormatManager();

// The scripting layer's vertex data types (0 none, 1-4 float x n, 5 half x 2, 6 half x 4,
// 7 colour x 4) and the (format, dimension) pairs they stand for.
struct ScriptingVertexDataLayout
{
    SInt32 types[kShaderChannelCount] = {};
};
ChannelFormatDimension ScriptingToNativeVertexDataType(int type);
int NativeToScriptingVertexDataType(ChannelFormatDimension formatAndDimension);
// Fills one layout per stream the channels name (the caller provides them); the stream count.
int NativeToScriptingVertexLayout(const VertexChannelsInfo& channels, ScriptingVertexDataLayout* layouts,
                                  int& streamCount);
