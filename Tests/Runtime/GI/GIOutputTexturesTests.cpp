/*
 * Checks the output textures that the systems of one atlas share: the memory handed to the kit,
 * the change flags, the uploads and the copies made for rendering. MapSystems gives the systems
 * their places, which is enough for GetSystemTexturePointer to make a texture on demand and return
 * an address inside it. Tests that need normals or debug textures also call CacheSystem, and must
 * do so before SceneLoadedRuntime reads the files. Writes through the returned pointers land in
 * the texture's own data, and an upload then clears the flags that mark it as changed.
 */
#include "Runtime/GI/EnlightenRuntimeManager.h"

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/GI/Enlighten/OrvexGeoStream.h"
#include "Runtime/GI/Enlighten/RadiosityNormalTexture.h"
#include "Runtime/GI/GICache.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Runtime/GI/GIRuntimeFixture.h"
#include "Tests/Runtime/GI/GICacheFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace
{
// A system's index fixes its keys: 0xA0 + index for the input hash and 0xC0 + index for the
// radiosity hash. MapSystems, CacheSystem and Guid must agree on them. The two ranges stay apart
// for up to 32 systems.
class GIOutputTextures : public GIRuntimeTest
{
  protected:
    // Systems of one 16 x 16 atlas at the given offsets.
    void MapSystems(const std::vector<std::pair<int, int>>& offsets, int atlasSize = 16)
    {
        Settings().m_EnableRealtimeLightmaps = true;
        EnlightenSceneMapping mapping;
        for (size_t i = 0; i < offsets.size(); ++i)
        {
            EnlightenSystemInformation system;
            system.atlasIndex = 0;
            system.atlasOffsetX = offsets[i].first;
            system.atlasOffsetY = offsets[i].second;
            system.inputSystemHash = GICacheKey(0xA0 + (UInt8)i);
            system.radiositySystemHash = GICacheKey(0xC0 + (UInt8)i);
            mapping.m_Systems.push_back(system);
        }
        SetMappingInOneAtlas(*m_Settings, mapping, atlasSize);
    }
    // The system's core (output side x side) and its side x side normal texture in the cache.
    void CacheSystem(int index, int side, int normalSide, UInt8 normalBase)
    {
        // The guid has to be the one made from the mapped input hash, or the loaded core would not
        // belong to the system in the atlas.
        Enlighten::RadSystemCore core;
        core.guid = Hash128ToGuid(GICacheKey(0xA0 + (UInt8)index));
        core.environmentResolution = 8;
        core.SetOutputSize(side, side);
        // The normals have a size of their own, so a test can make them larger than the output
        // rectangle.
        RadiosityNormalTexture* normals = CreateRadiosityNormalTexture(normalSide, normalSide);
        ASSERT_NE(nullptr, normals);
        // The bytes count up from normalBase and wrap at 256. Channel k of texel (x, y) is
        // normalBase + (y * normalSide + x) * 4 + k, which lets a test work out any copied byte.
        for (int i = 0; i < normalSide * normalSide * 4; ++i)
            normals->data[i] = (UInt8)(normalBase + i);
        Geo::MemoryGeoStream stream;
        ASSERT_TRUE(WriteRadiosityNormalTexture(normals, stream));
        // The stream keeps the written bytes, which are used further down after the texture is
        // gone.
        DeleteRadiosityNormalTexture(normals);
        const SInt32 emptyMask[2] = {0, 0};
        const Hash128 hash = GICacheKey(0xC0 + (UInt8)index);
        WriteGICacheFile(hash, "rsc.sse", GIBlockWriter::Encode(core));
        // The kit takes no system without its input workspace.
        Enlighten::InputWorkspace workspace;
        workspace.guid = core.guid;
        WriteGICacheFile(hash, "iws.sse", GIBlockWriter::Encode(workspace));
        WriteGICacheFile(hash, "rnt", stream.GetBytes());
        WriteGICacheFile(hash, "ecm", std::vector<UInt8>((const UInt8*)emptyMask, (const UInt8*)(emptyMask + 2)));
    }
    static Geo::GeoGuid Guid(int index) { return Hash128ToGuid(GICacheKey(0xA0 + (UInt8)index)); }
    // at() needs the entry to exist, so a pointer request or a scene load has to come first.
    const DynamicOutputTextures& Atlas() { return Runtime().GetSystemAtlases().at(GICacheKey(1)); }
};

TEST_F(GIOutputTextures, SystemsOfOneAtlasShareItsTexturesAtTheirOffsets)
{
    // Two 8 x 8 rectangles, the second starting 8 texels across and 4 rows down.
    MapSystems({{0, 0}, {8, 4}});
    EnlightenRuntimeManager& runtime = Runtime();
    UInt8* first = runtime.GetSystemTexturePointer(Guid(0), Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE, 8, 8);
    ASSERT_NE(nullptr, first);
    // A repeated request returns the same memory; the kit's earlier output is not moved.
    EXPECT_EQ(first, runtime.GetSystemTexturePointer(Guid(0), Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE, 8, 8));
    const int pitch = runtime.GetSystemTexturePitch(Guid(0), Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE);
    // 16 texels of 4 bytes. The pitch is that of the whole atlas, not of the system's 8 texels.
    EXPECT_EQ(64, pitch);
    UInt8* second = runtime.GetSystemTexturePointer(Guid(1), Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE, 8, 8);
    // 4 rows of 64 bytes and 8 texels of 4 bytes put the second system 288 bytes after the first.
    EXPECT_EQ(first + 4 * pitch + 4 * 8, second);
    ASSERT_EQ(1u, runtime.GetSystemAtlases().size());
    const DynamicOutputTextures& atlas = Atlas();
    EXPECT_NE(0, atlas.textureIDs[0]);
    // Textures are made per output type on request, and nothing has asked for directionality yet.
    EXPECT_EQ(0, atlas.textureIDs[1]);
    EXPECT_TRUE(atlas.changed[0]);
    Texture2D* irradiance = runtime.GetSystemTexture(GICacheKey(0xA1), 0);
    ASSERT_NE(nullptr, irradiance);
    EXPECT_EQ(irradiance, runtime.GetSystemTexture(GICacheKey(0xA0), 0));
    EXPECT_EQ(16, irradiance->GetDataWidth());
    EXPECT_EQ(kTexFormatRGBA32, irradiance->GetTextureFormat());
    EXPECT_EQ(kTexUsageLightmapRGBM, irradiance->GetUsageMode());
    EXPECT_EQ(first, irradiance->GetRawImageData(0)); // the kit writes in place

    // Kit types past directionality count as irradiance.
    const struct
    {
        int type;
        int index;
    } kTypes[] = {{0, 0}, {1, 1}, {2, 0}, {3, 0}, {4, 0}, {-1, 0}};
    for (const auto& c : kTypes)
        EXPECT_EQ(c.index, EnlightenRuntimeManager::RemapOutputTextureType((Enlighten::OutputTextureType)c.type));

    // The upload clears the flags; a kit mark sets them again.
    EXPECT_TRUE(runtime.UploadChangedAtlases());
    EXPECT_FALSE(Atlas().changed[0]);
    // With no flag left set, there is nothing to upload and the call says so.
    EXPECT_FALSE(runtime.UploadChangedAtlases());
    // The probe type counts as irradiance, so the mark lands on slot 0.
    runtime.MarkSystemTextureUpdate(Guid(1), Enlighten::ENLIGHTEN_OUTPUT_PROBE);
    EXPECT_TRUE(Atlas().changed[0]);
    runtime.MarkSystemTextureUpdate(Hash128ToGuid(GICacheKey(0xEE)), Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE);
    EXPECT_EQ(1u, runtime.GetSystemAtlases().size()); // an unknown system marks nothing

    // Copies for rendering are appended, then destroyed with their textures.
    runtime.CopyAtlasesToRenderingAtlases();
    runtime.CopyAtlasesToRenderingAtlases();
    EXPECT_EQ(2u, runtime.GetRenderingAtlases().size());
    runtime.FreeRenderingAtlases();
    EXPECT_TRUE(runtime.GetRenderingAtlases().empty());
    // The copies refer to the atlas's own textures, so freeing them leaves the system atlas
    // holding an ID that no longer finds an object.
    EXPECT_EQ(nullptr, runtime.GetSystemTexture(GICacheKey(0xA0), 0));
    // The dead ID is made again on the next request.
    EXPECT_NE(nullptr, runtime.GetSystemTexturePointer(Guid(0), Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE, 8, 8));
    runtime.ClearSystemAtlasArray(true);
    EXPECT_TRUE(runtime.GetSystemAtlases().empty());
}

TEST_F(GIOutputTextures, RectanglesOutsideTheAtlasGetNoMemory)
{
    // The places are, in order, against the right edge, left of the atlas, just below it, and in
    // its lower right quarter.
    MapSystems({{12, 0}, {-1, 0}, {0, 16}, {8, 8}});
    EnlightenRuntimeManager& runtime = Runtime();
    // A rectangle fits when its offset and size are not negative and their sum is at most 16 on
    // both axes. 12 + 4 = 16 fits and 12 + 5 = 17 does not. An empty rectangle at row 16 still
    // passes, since 16 + 0 = 16.
    const struct
    {
        int system, width, height;
        bool inside;
    } kCases[] = {{0, 4, 4, true}, {0, 5, 4, false}, {1, 1, 1, false}, {2, 1, 1, false},
                  {2, 0, 0, true}, {3, 8, 8, true}, {3, 8, 9, false}, {3, -1, 2, false}};
    for (const auto& c : kCases)
        EXPECT_EQ(c.inside, runtime.GetSystemTexturePointer(Guid(c.system), Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE,
                                                           c.width, c.height) != nullptr)
            << c.system << " " << c.width << "x" << c.height;
    // A system the mapping does not know has no place and no pitch.
    const Geo::GeoGuid stranger = Hash128ToGuid(GICacheKey(0x77));
    EXPECT_EQ(nullptr, runtime.GetSystemTexturePointer(stranger, Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE, 1, 1));
    EXPECT_EQ(0, runtime.GetSystemTexturePitch(stranger, Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE));
}

TEST_F(GIOutputTextures, DirectionalityCopiesTheNormalsEachTimeClippedToTheAtlas)
{
    // System 0 at (2, 1) with 4 x 4 normals; system 1 at (12, 12) whose 8 x 8 normals reach past
    // the 16 x 16 atlas.
    MapSystems({{2, 1}, {12, 12}});
    CacheSystem(0, 4, 4, 10);
    // The 4 x 4 output fits exactly, 12 + 4 = 16, so the system gets its memory. Its normals would
    // reach 20, so just their copy has to be cut.
    CacheSystem(1, 4, 8, 100);
    GISceneManager::Get().SceneLoadedRuntime();
    EnlightenRuntimeManager& runtime = Runtime();
    ASSERT_EQ(2u, runtime.GetSystems().size());
    const DynamicOutputTextures& atlas = Atlas();
    // The load itself has asked for directional output, which makes slot 1 and the normals in slot
    // 2 together.
    ASSERT_NE(0, atlas.textureIDs[1]);
    ASSERT_NE(0, atlas.textureIDs[2]);
    EXPECT_TRUE(atlas.changed[2]);
    Texture2D* normals = runtime.GetSystemTexture(GICacheKey(0xA0), 2);
    ASSERT_NE(nullptr, normals);
    EXPECT_EQ(kTexUsageNone, normals->GetUsageMode());
    Texture2D* directionality = runtime.GetSystemTexture(GICacheKey(0xA0), 1);
    EXPECT_EQ(kTexUsageLightmapRGBM, directionality->GetUsageMode());
    const UInt8* texels = normals->GetRawImageData(0);
    // Row 1, columns 2..5 hold system 0's first normal row.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((UInt8)(10 + i), texels[1 * 64 + 2 * 4 + i]) << i;
    // The texel just left of the rectangle stays zero, so the copy starts at the right column.
    EXPECT_EQ(0, texels[1 * 64 + 1 * 4]);
    // System 1's normals fill the corner and stop at the atlas's edge.
    EXPECT_EQ((UInt8)(100 + 3 * 8 * 4 + 3 * 4), texels[15 * 64 + 15 * 4]);

    // Asked again, the normals are copied again and flagged.
    runtime.UploadChangedAtlases();
    // Upload first to clear the flag, then spoil one byte: both must come back through the next
    // request alone.
    normals->GetRawImageData(0)[1 * 64 + 2 * 4] = 0;
    ASSERT_NE(nullptr, runtime.GetSystemTexturePointer(Guid(0), Enlighten::ENLIGHTEN_OUTPUT_DIRECTIONAL, 4, 4));
    EXPECT_EQ(10, normals->GetRawImageData(0)[1 * 64 + 2 * 4]);
    EXPECT_TRUE(Atlas().changed[2]);

    // The three textures go to the lightmap settings.
    runtime.PatchLightmapsOnLightmapSettings();
    // Index 0 is the atlas index that MapSystems gave the systems.
    EXPECT_EQ(normals->GetTextureID(), m_Settings->GetRealtimeLightmapTexture(0).normal);
    EXPECT_EQ(directionality->GetTextureID(), m_Settings->GetRealtimeLightmapTexture(0).directionality);
}

TEST_F(GIOutputTextures, DebugTexturesReadTheAtlasAndFollowTheOutputVersion)
{
    // An offset other than zero shows that the debug texture starts at the system's rectangle and
    // not at the atlas's corner.
    MapSystems({{4, 2}});
    CacheSystem(0, 4, 4, 0);
    GISceneManager::Get().SceneLoadedRuntime();
    EnlightenRuntimeManager& runtime = Runtime();
    UInt8* out = runtime.GetSystemTexturePointer(Guid(0), Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE, 4, 4);
    ASSERT_NE(nullptr, out);
    // The byte lies at 2 * 64 + 4 * 4 = 144 in the atlas, and is expected as byte 0 of the debug
    // texture.
    out[0] = 200; // texel (0, 0) of the system's rectangle
    int w = 0, h = 0;
    ASSERT_TRUE(runtime.GetRuntimeTextureSize(GICacheKey(0xA0), 3, w, h));
    // The size is that of the system's output, 4 x 4, and not of the 16 x 16 atlas.
    EXPECT_EQ(4, w);
    EXPECT_EQ(4, h);
    Texture2D* debug = runtime.CreateRuntimeTexture(GICacheKey(0xA0), 3);
    ASSERT_NE(nullptr, debug);
    EXPECT_EQ(200, debug->GetRawImageData(0)[0]);
    // The texture is a separate object made for the caller, who has to destroy it.
    DestroySingleObject(debug);
    EXPECT_EQ(nullptr, runtime.CreateRuntimeTexture(GICacheKey(0xA0), 0));
    EXPECT_EQ(nullptr, runtime.CreateRuntimeTexture(GICacheKey(0xA0), 5));
    EXPECT_FALSE(runtime.GetRuntimeTextureSize(GICacheKey(0xA0), 6, w, h));
    ColorRGBA32 pixels[4];
    EXPECT_FALSE(runtime.GetRuntimeTextureData(GICacheKey(0xA0), 1, pixels, 4));

    // The output version moves the output kinds' hashes only.
    const Hash128 irradiance = runtime.GetRuntimeTextureHash(GICacheKey(0xA0), 3);
    const Hash128 albedo = runtime.GetRuntimeTextureHash(GICacheKey(0xA0), 1);
    const Hash128 none = runtime.GetRuntimeTextureHash(GICacheKey(0xA0), 5);
    runtime.PostUpdate(); // uploads the new atlas
    // The load left the new atlas flagged, so this update uploads it and takes the version to 1.
    // The hashes above were read before that, which makes the comparisons below show the effect of
    // the version.
    EXPECT_EQ(1, runtime.GetOutputVersion());
    EXPECT_NE(irradiance, runtime.GetRuntimeTextureHash(GICacheKey(0xA0), 3));
    EXPECT_EQ(albedo, runtime.GetRuntimeTextureHash(GICacheKey(0xA0), 1));
    EXPECT_EQ(none, runtime.GetRuntimeTextureHash(GICacheKey(0xA0), 5));
}
} // namespace
