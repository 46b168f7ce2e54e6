#pragma once

// The recording device with what the runtime-shader tests switch: the renderer kind, GPU
// programs made from a tiny text language, texture combiners that can be refused, and variants
// freed through the shader library's slot as the real devices do.
//   "ok"   a supported program          "bad"  a program the device does not run
//   "fail" no program at all             "ok:N" supported, with N float parameters

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Shaders/ShaderTestFixture.h"

#include <cstdlib>
#include <string>

class ShaderTestGpuProgram : public GpuProgram
{
  public:
    explicit ShaderTestGpuProgram(bool supported) { m_NotSupported = !supported; }
    void ApplyGpuProgram(const GpuProgramParameters&, const UInt8*) override {}
};

class ShaderTestDevice : public RecordingGfxDevice
{
  public:
    void SetRenderer(int renderer) { m_Renderer = (GfxDeviceRenderer)renderer; }

    GpuProgram* CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output) override
    {
        ++programsCreated;
        if (source.compare(0, 2, "ok") == 0)
        {
            if (GetRenderer() != 15 && source.size() > 3)
            {
                GpuProgramParameters& params = output.CreateParams();
                const int count = atoi(source.c_str() + 3);
                for (int i = 0; i < count; ++i)
                    params.AddVectorParam(i, kShaderParamFloat, 1, ("_TestParam" + std::to_string(i)).c_str(),
                                          -1, output.GetOutNames());
                params.MakeReady();
                output.CreateChannelAssigns().Bind(kShaderChannelNormal, 2);
            }
            return new ShaderTestGpuProgram(true);
        }
        if (source == "bad")
            return new ShaderTestGpuProgram(false);
        return nullptr;
    }
    void DestroySubProgram(Glintwork::SubProgram* subProgram) override
    {
        ++subProgramsDestroyed;
        const GfxDeviceServiceHooks& hooks = GetGfxDeviceServiceHooks();
        if (hooks.destroySubProgram != nullptr)
            hooks.destroySubProgram(subProgram);
    }
    TextureCombinersHandle CreateTextureCombiners(int count, const Glintwork::TextureBinding*,
                                                  const Glintwork::PropertySheet*, bool, bool) override
    {
        ++combinersCreated;
        lastCombinerCount = count;
        return refuseCombiners ? TextureCombinersHandle() : TextureCombinersHandle(&combinersCreated);
    }
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override
    {
        ++combinersDeleted;
        combiners.Reset();
    }

    int programsCreated = 0;
    int subProgramsDestroyed = 0;
    int combinersCreated = 0;
    int combinersDeleted = 0;
    int lastCombinerCount = -1;
    bool refuseCombiners = false;
};

// A shader-system world with the test device current and the caps of a programmable device.
class ShaderDeviceTest : public ShaderSystemTest
{
  protected:
    void SetUp() override
    {
        ShaderSystemTest::SetUp();
        gGraphicsCaps = GraphicsCaps();
        m_Device = ORVEX_NEW(ShaderTestDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        m_Device->OnCreate();
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        gGraphicsCaps = GraphicsCaps();
        ShaderSystemTest::TearDown();
    }
    static void SetKeywordWords(int words) { Glintwork::g_SharedPassContext->m_KeywordWordCount = words; }

    ShaderTestDevice* m_Device = nullptr;
};
