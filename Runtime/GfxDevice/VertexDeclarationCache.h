#pragma once

#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"

#include <map>

// A device's description of one vertex layout; each device derives its own.
class VertexDeclaration
{
  public:
    virtual ~VertexDeclaration() {}
};

// The device's vertex declarations, one per channel layout, made on first request. Each device
// owns one and clears it when it is destroyed; the concrete device makes and destroys them.
class VertexDeclarationCache
{
  public:
    virtual ~VertexDeclarationCache() {}

    VertexDeclaration* GetVertexDecl(const VertexChannelsInfo& channels);
    // Destroys every cached declaration in map order, then empties the map.
    void Clear();

  protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

  private:
    std::map<VertexChannelsInfo, VertexDeclaration*> m_Declarations;
};
