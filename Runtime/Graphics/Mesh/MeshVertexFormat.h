#pragma once

// The least of the mesh module's vertex formats: a channel layout and the device declarations of
// its used channels, and the manager that shares one format per layout and one per default-layout
// channel mask. Declarations come from the current device's cache each time, so a recreated
// device never sees another's.

#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"

#include <map>

class GfxDevice;
class VertexDeclaration;

class MeshVertexFormat
{
  public:
    MeshVertexFormat(int streamCount, const VertexChannelsInfo& channels, bool flag);

    // The declaration of the used channels on the current device (or the given one); the second
    // format's channels (when given) come from the streams after this format's.
    VertexDeclaration* GetVertexDeclaration(UInt32 usedChannels,
                                            const MeshVertexFormat* second = nullptr) const;
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device, UInt32 usedChannels,
                                            const MeshVertexFormat* second = nullptr) const;
    const VertexChannelsInfo& GetChannels() const { return m_Channels; }
    int GetStreamCount() const { return m_StreamCount; }

  private:
    VertexChannelsInfo m_Channels;
    int m_StreamCount;
};

class MeshVertexFormatManager
{
  public:
    ~MeshVertexFormatManager() { ReleaseAll(); }
    // Shared, owned by the manager.
    MeshVertexFormat* GetMeshVertexFormat(const VertexChannelsInfo& channels);
    // The default layout's channels of the mask, packed into one stream.
    MeshVertexFormat* GetDefault(UInt32 channelMask);
    void ReleaseAll();

  private:
    std::map<VertexChannelsInfo, MeshVertexFormat*> m_Formats; // main thread
    std::map<UInt32, MeshVertexFormat*> m_Defaults;            // main thread
};

MeshVertexFormatManager& GetMeshVertexFormatManager();
