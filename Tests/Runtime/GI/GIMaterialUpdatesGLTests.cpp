/*
 * Renders a quad's albedo and emission into the 4 x 4 charts of one system and checks both the
 * texels and the light the kit computes from them. SetUp puts the shaders and the settings in
 * place before the runtime begins. Load then writes the system's cache files, maps the quad to the
 * system, loads the scene and keeps the record whose texels the test reads. After a change to the
 * material or the settings, UpdateMaterialsForSystem draws the charts again, and a frame of the
 * scene manager passes them to the kit. Texel and LitRed read the two ends of that path, so both
 * need Load first.
 */
#include "Runtime/GI/EnlightenRuntimeManager.h"

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/File/File.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/GI/GIMaterialProperties.h"
#include "Runtime/GI/GIShaderSources.h"
#include "Runtime/GI/GISceneManager.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"
#include "Tests/Runtime/GI/GICacheFiles.h"
#include "Tests/Runtime/GI/GIScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// One system of one input point on albedo texel (2, 2) of its 4 x 4 charts, the charts drawn by a
// quad whose realtime lightmap coordinates cover their middle half; rendered on the GL device.
class GIMaterialUpdatesGL : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        InstallGIClasses(); // the lightmap settings, and the runtime with the light-probe class
        CameraSceneGLTest::SetUp();
        RenderBufferManager::InitRenderBufferManager();
        ScriptMapper& mapper = Produce<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, &mapper);
        builtintex::GenerateBuiltinTextures();
        // The mapper keeps these shaders by name, so they have to be registered before the runtime
        // begins and a load draws the charts.
        for (const GIShaderSource& source : kGIShaderSources)
        {
            Shader& shader = Produce<Shader>();
            shader.SetScript(source.text);
            mapper.AddBuiltinShader(source.name, PPtr<Shader>(&shader));
        }
        m_Settings = &Produce<LightmapSettings>();
        m_Settings->Reset();
        m_Settings->SetGIWorkflowMode(0);
        m_Settings->m_GISettings.m_EnableRealtimeLightmaps = true;
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, m_Settings);
        m_Runtime.Begin("gi-materials");
    }
    void TearDown() override
    {
        // The runtime ends first, while the render buffers and the GL device it drew with still
        // exist.
        m_Runtime.End();
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        CameraSceneGLTest::TearDown();
    }
    static EnlightenRuntimeManager& Runtime() { return EnlightenRuntimeManager::Get(); }
    // Albedo (0.5, 0.25, 0.75); emission (0.5, 0, 0), baked (mode 2) or realtime (mode 1).
    MeshRenderer& NewChartQuad()
    {
        MeshRenderer& renderer = NewQuad(0.0f);
        Mesh& mesh = *renderer.GetMeshUsedForRendering();
        // On a chart of 4 texels, 0.25 to 0.75 covers texels 1 and 2 on both axes. The centre of
        // texel (2, 2) lies at 2.5 / 4 = 0.625, well inside the quad, so no edge rule decides
        // whether it is drawn.
        const Vector2f uvs[4] = {Vector2f(0.25f, 0.25f), Vector2f(0.25f, 0.75f), Vector2f(0.75f, 0.75f),
                                 Vector2f(0.75f, 0.25f)};
        // Channels 0 to 2 get the same coordinates, so the result does not depend on which of them
        // supplies the chart position.
        for (int channel = 0; channel < 3; ++channel)
            mesh.SetUv(channel, uvs, 4);
        mesh.AwakeFromLoad(kAwakeFromLoadDefault);
        // The defaults are a white colour and black emission. The values set below differ from
        // both, so the expected texels cannot come from a property that was left unread.
        m_Material = Orvex::Material::CreateMaterial(
            "Shader \"Test/GIMaterial\" { Properties { _Color (\"c\", Color) = (1,1,1,1) _EmissionColor "
            "(\"e\", "
            "Color) = (0,0,0,1) _EmissionMap (\"m\", 2D) = \"white\" {} _Lightmapping (\"l\", Float) = 2 } "
            "SubShader { Pass { } } }",
            0);
        m_Material->SetColor(GIPropertyName(kGIColor), ColorRGBAf(0.5f, 0.25f, 0.75f, 1.0f));
        m_Material->SetColor(GIPropertyName(kGIEmissionColor), ColorRGBAf(0.5f, 0.0f, 0.0f, 1.0f));
        m_Material->EnableKeyword("_EMISSION");
        renderer.SetMaterial(PPtr<Orvex::Material>(m_Material), 0);
        return renderer;
    }
    void Load()
    {
        // The input hash becomes the guid that ties the blocks to the mapped system. The radiosity
        // hash names the cache files and finds the record after the load.
        const Hash128 input = GICacheKey(0xAB), radiosity = GICacheKey(0xCD);
        m_System = Hash128ToGuid(input);
        Enlighten::RadSystemCore core;
        core.guid = m_System;
        core.environmentResolution = 8;
        core.pointCount = 1;
        core.SetOutputSize(4, 4);
        Enlighten::InputWorkspace workspace;
        workspace.guid = m_System;
        Enlighten::InputPoint point;
        point.normal.z = -1.0f;
        // This must stay the texel that Texel reads and the quad covers; otherwise the point would
        // be lit from an undrawn part of the chart.
        point.albedoTexel.x = point.albedoTexel.y = 2;
        workspace.points = {point};
        Enlighten::TextureAlbedoWorkspaceMaterialData albedo;
        albedo.guid = m_System;
        albedo.albedoWidth = albedo.albedoHeight = 4;
        // Eight zero bytes stand as the content of the two blocks that have nothing to hold here.
        const SInt32 empty[2] = {0, 0};
        const std::vector<UInt8> none((const UInt8*)empty, (const UInt8*)(empty + 2));
        WriteGICacheFile(radiosity, "rsc.sse", GIBlockWriter::Encode(core));
        WriteGICacheFile(radiosity, "iws.sse", GIBlockWriter::Encode(workspace));
        WriteGICacheFile(radiosity, "vis", GIBlockWriter::EncodeVisibilityData({255}));
        WriteGICacheFile(radiosity, "taw", GIBlockWriter::Encode(albedo));
        WriteGICacheFile(radiosity, "rnt", none);
        WriteGICacheFile(radiosity, "ecm", none);

        MeshRenderer& quad = NewChartQuad();
        EnlightenSceneMapping mapping;
        EnlightenRendererInformation info;
        info.renderer = PPtr<Object>(&quad);
        // The id is an index into m_Systems, where the one system is pushed below.
        info.systemId = 0;
        mapping.m_Renderers.push_back(info);
        EnlightenSystemInformation system;
        system.atlasIndex = 0;
        system.rendererSize = 1;
        system.inputSystemHash = input;
        system.radiositySystemHash = radiosity;
        mapping.m_Systems.push_back(system);
        SetMappingInOneAtlas(*m_Settings, mapping);
        // The load reads the cache files and the mapping, so both must be complete by now.
        GISceneManager::Get().SceneLoadedRuntime();
        m_Record = Runtime().GetRadiosityDataManager().GetSystemData(radiosity);
        ASSERT_NE(nullptr, m_Record);
    }
    // Row 2, column 2 of a chart 4 texels wide at 4 bytes a texel: (2 * 4 + 2) * 4 = byte 40.
    const UInt8* Texel(bool emissive) const
    {
        const SystemCoreData* record = m_Record;
        return (emissive ? record->GetEmissiveTextureData() : record->GetAlbedoTextureData()) +
               (2 * 4 + 2) * 4;
    }
    // Gives -1 when the kit has no points, which a test can tell from an unlit point's 0.
    float LitRed() const
    {
        dynamic_array<EnlightenDebugPoint> points;
        if (!Runtime().GetLitDusterPoints(GuidToHash128(m_System), points) || points.empty())
            return -1.0f;
        return points[0].colour[0];
    }

    LightmapSettings* m_Settings = nullptr;
    Orvex::Material* m_Material = nullptr;
    SystemCoreData* m_Record = nullptr;
    Geo::GeoGuid m_System;
    GIRuntimeScratch m_Runtime;
};

TEST_F(GIMaterialUpdatesGL, ASceneLoadRendersTheChartsAndTheKitLightsThePointWithThem)
{
    // Realtime emission, so that the load renders it; the kit gets the texels at the first frame.
    Load();
    // The shader's default is 2, baked. The charts have to be drawn again after this change, since
    // the load used the old value.
    m_Material->SetFloat(GIPropertyName(kGILightmapping), 1.0f);
    ASSERT_TRUE(Runtime().UpdateMaterialsForSystem(m_System));
    // 0.5, 0.25 and 0.75 of 255 are 127.5, 63.75 and 191.25; the margin of 3 leaves room for
    // rounding on the device.
    EXPECT_NEAR(128, Texel(false)[0], 3);
    EXPECT_NEAR(64, Texel(false)[1], 3);
    EXPECT_NEAR(191, Texel(false)[2], 3);
    EXPECT_GT(Texel(true)[3], 0);
    // Read before the frame, so that the step of one shows a single handover to the kit.
    const int version = Runtime().GetAlbedoVersion();
    GISceneManager::Get().Update();
    EXPECT_EQ(version + 1, Runtime().GetAlbedoVersion());
    // No light and no sky: the point's lighting is its emission, RGBM of range 8.
    const float emitted = Texel(true)[0] / 255.0f * Texel(true)[3] / 255.0f * 8.0f;
    // Red 255 with alpha 16, for example, decodes to 16 / 255 * 8 = 0.502. Eight-bit steps of that
    // size are why the margin is 0.02.
    EXPECT_NEAR(0.5f, emitted, 0.02f);
    // The kit is compared with the decoded texel and not with 0.5, so the encoding error drops out
    // and the margin can be much tighter.
    EXPECT_NEAR(emitted, LitRed(), 1e-4f);

    const struct
    {
        float mode;           // the material's emission: 2 baked, 1 realtime
        bool baked, realtime; // the scene's lightmap switches
        bool emits;           // whether the emissive texel holds the red
    } kCases[] = {
        {2, false, true, true},  // realtime forced: baked emission counts too
        {2, true, true, false},  // realtime emission only
        {1, true, true, true},   //
        {1, true, false, false}, // realtime GI not allowed: the emission is zeroed
    };
    // The expected emission alternates between the rows, so each update has to replace what the
    // previous one left in the texel. The scene is not loaded again.
    for (const auto& c : kCases)
    {
        m_Material->SetFloat(GIPropertyName(kGILightmapping), c.mode);
        m_Settings->m_GISettings.m_EnableBakedLightmaps = c.baked;
        m_Settings->m_GISettings.m_EnableRealtimeLightmaps = c.realtime;
        ASSERT_TRUE(Runtime().UpdateMaterialsForSystem(m_System)) << c.mode << c.baked << c.realtime;
        EXPECT_EQ(c.emits, Texel(true)[0] > 0) << c.mode << c.baked << c.realtime;
        // Alpha scales the colour in RGBM, so zeroed emission must clear it along with the red.
        EXPECT_EQ(c.emits, Texel(true)[3] > 0) << c.mode << c.baked << c.realtime;
        // The mode and the switches act on emission; albedo stays the same in all four rows.
        EXPECT_NEAR(128, Texel(false)[0], 3) << c.mode << c.baked << c.realtime;
    }
}
} // namespace
