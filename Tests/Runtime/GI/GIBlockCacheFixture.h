/*
 * Builds a small but complete realtime GI system on disk and in the scene, so that tests can drive
 * the runtime through its normal load path. SetUp fixes the hashes and switches realtime lightmaps
 * on; a test then calls Load, which writes the block files, creates the renderers, fills the
 * mapping and finally triggers the scene load. The files are named by the radiosity hash, while
 * the blocks inside carry the input hash as their guid. The instance guids tie a renderer in the
 * mapping to its texel list in the albedo block.
 */
#pragma once

// One realtime GI system written into the fixture's cache folder with the typed block writer:
// three input points, a 4 x 4 output and albedo, full visibility, and (optionally) the texel lists
// of two instances. The mapping names it, with one mesh renderer per instance.

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/GI/GICache.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GI/GIRuntimeFixture.h"
#include "Tests/Runtime/GI/GICacheFiles.h"

#include <cstdio>
#include <sys/stat.h>
#include <vector>

class GIBlockCacheTest : public GIRuntimeTest
{
  protected:
    void SetUp() override
    {
        GIRuntimeTest::SetUp();
        m_InputHash.hashData.bytes[0] = 0xAB;
        m_RadiosityHash.hashData.bytes[0] = 0xCD;
        m_Instances[0].bytes[0] = 0x11;
        m_Instances[1].bytes[0] = 0x22;
        Settings().m_EnableRealtimeLightmaps = true;
    }
    static Enlighten::InputPoint Point(float x, float nx, float nz)
    {
        Enlighten::InputPoint point;
        point.position.x = x;
        point.normal.x = nx;
        point.normal.z = nz;
        return point;
    }
    void WriteFile(const char* extension, const std::vector<UInt8>& bytes)
    {
        WriteGICacheFile(m_RadiosityHash, extension, bytes);
    }
    // The blocks, the mapping and the scene load.
    void Load(bool withInstances = true)
    {
        const Geo::GeoGuid guid = Hash128ToGuid(m_InputHash);
        Enlighten::RadSystemCore core;
        core.guid = guid;
        core.environmentResolution = 8;
        core.SetOutputSize(4, 4);
        // Has to agree with the three points of the workspace and the three visibility bytes
        // written below.
        core.pointCount = 3;
        Enlighten::InputWorkspace workspace;
        workspace.guid = guid;
        workspace.points = {Point(0, 0, 1), Point(1, 1, 0), Point(2, 0, 1)};
        Enlighten::TextureAlbedoWorkspaceMaterialData albedo;
        albedo.guid = guid;
        albedo.albedoWidth = albedo.albedoHeight = 4;
        if (withInstances)
        {
            // The section flag and the lists go together. Without them the files still load, but
            // fast emissive updates find no texels and return false.
            albedo.loadedSections = Enlighten::kAlbedoInstancesSection;
            albedo.instances.resize(2);
            albedo.instances[0].guid = m_Instances[0];
            // The two lists share no texel, so a test can tell from (0, 0) and (1, 0) which
            // instance was painted.
            albedo.instances[0].texels = {Texel(0, 0), Texel(3, 3)};
            albedo.instances[1].guid = m_Instances[1];
            albedo.instances[1].texels = {Texel(1, 0)};
        }
        // Eight zero bytes, a width and a height of 0 with no values after them, which a chart
        // mask accepts as an empty one.
        const SInt32 emptyTexture[2] = {0, 0};
        const std::vector<UInt8> empty((const UInt8*)emptyTexture, (const UInt8*)(emptyTexture + 2));
        WriteFile("rsc.sse", GIBlockWriter::Encode(core));
        WriteFile("iws.sse", GIBlockWriter::Encode(workspace));
        WriteFile("vis", GIBlockWriter::EncodeVisibilityData({255, 255, 255}));
        WriteFile("taw", GIBlockWriter::Encode(albedo));
        WriteFile("rnt", empty);
        WriteFile("ecm", empty);

        EnlightenSceneMapping mapping;
        for (int i = 0; i < 2; ++i)
        {
            Orvex::GameObject& object = CreateGameObject("Instance", "Transform", "MeshRenderer", nullptr);
            m_Renderers[i] = object.QueryComponent<MeshRenderer>();
            // A failed ASSERT returns from Load alone, not from the test that called it.
            ASSERT_NE(nullptr, m_Renderers[i]);
            EnlightenRendererInformation info;
            info.renderer = PPtr<Object>(m_Renderers[i]);
            // Index into m_Systems, where the one system is added after this loop.
            info.systemId = 0;
            info.instanceHash = GuidToHash128(m_Instances[i]);
            mapping.m_Renderers.push_back(info);
        }
        EnlightenSystemInformation system;
        system.atlasIndex = 0;
        // The system owns the run of m_Renderers that starts at 0 and holds 2 entries, so the
        // renderers of one system must lie next to each other.
        system.rendererIndex = 0;
        system.rendererSize = 2;
        system.inputSystemHash = m_InputHash;
        system.radiositySystemHash = m_RadiosityHash;
        mapping.m_Systems.push_back(system);
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 8;
        atlas.firstSystemId = 0;
        atlas.atlasHash.hashData.bytes[0] = 1;
        mapping.m_SystemAtlases.push_back(atlas);
        // Comes after the renderers, systems and atlases are in place, since the tables are built
        // from those lists.
        mapping.BuildRemapTables();
        m_Settings->SetEnlightenSceneMapping(mapping);
        // Reads the files written above, so nothing that the load needs may be written after this
        // call.
        GISceneManager::Get().SceneLoadedRuntime();
        ASSERT_EQ(1u, Runtime().GetSystems().size());
    }
    static Enlighten::AlbedoTexel Texel(UInt16 x, UInt16 y)
    {
        Enlighten::AlbedoTexel texel;
        texel.x = x;
        texel.y = y;
        return texel;
    }
    // Looks the record up by the radiosity hash; the input hash is the key for UpdateAlbedo and
    // the debug textures.
    SystemCoreData* Record() { return Runtime().GetRadiosityDataManager().GetSystemData(m_RadiosityHash); }

    Hash128 m_InputHash;
    Hash128 m_RadiosityHash;
    Geo::GeoGuid m_Instances[2];
    // Null until Load has created the objects.
    MeshRenderer* m_Renderers[2] = {nullptr, nullptr};
};
