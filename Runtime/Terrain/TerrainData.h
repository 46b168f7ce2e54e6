#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <vector>

namespace Orvex
{
class GameObject;
}

// The asset a terrain is made of (class 156): the texture layers, the trees, the grass and detail
// layers and the heightmap, and the game objects that use it, told of every change with a set of
// ChangedFlags (their Terrain component first, then the "OnTerrainChanged" message).
class TerrainData : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(TerrainData, NamedObject, 156)
    TerrainData(MemLabelId label, ObjectCreationMode mode);
    ~TerrainData() override;

    enum ChangedFlags
    {
        kChangedHeightmap = 1,
        kChangedTreeInstances = 2,
        kChangedHeightmapDelayed = 4,
        kChangedPrototypes = 8,
        kChangedDetailLayers = 16,
        kChangedDataDestroyed = 256,
    };

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the named object: "m_SplatDatabase", "m_DetailDatabase", "m_Heightmap", each hidden.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static void InitializeClass() {}
    static void CleanupClass() {}
    void AwakeFromLoadThreaded() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void CheckConsistency() override;

    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }

    // Instance ids kept sorted ascending without duplicates; null counts as id 0.
    void AddUser(Orvex::GameObject* user);
    void RemoveUser(Orvex::GameObject* user);
    bool HasUser(Orvex::GameObject* user) const;
    const std::vector<PPtr<Orvex::GameObject>>& GetUsers() const { return m_Users; }
    // Every user that resolves, in ascending id order, over a copy of the set so that a handler
    // may add or remove users.
    void UpdateUsers(int flags);
    // Gives every user's `Terrain` the static lightmap index; users without one are skipped.
    void SetLightmapIndexOnUsers(int index);

  private:
    // Resolves each user of a copy of the set (loading it when needed) and calls visit on it.
    template <class Visit> void ForEachUser(Visit visit);

    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    std::vector<PPtr<Orvex::GameObject>> m_Users;
};

void RegisterClass_TerrainData();
