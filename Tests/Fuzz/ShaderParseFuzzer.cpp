// libFuzzer target over the shader-language front end: the scanner, the grammar and the builders
// of runtime shaders, on a recording device without graphics. Shader text comes from asset files
// and bundles, so every byte sequence must end in a verdict, never a crash or a leak.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ParseShader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
bool ShaderParseFuzzerSilence(LogType, const char*, va_list)
{
    return false;
}

class ShaderParseFuzzerDevice : public RecordingGfxDevice
{
  public:
    ShaderParseFuzzerDevice() { m_Renderer = kGfxRendererNull; }
    // Any combination of stages is taken.
    TextureCombinersHandle CreateTextureCombiners(int, const Glintwork::TextureBinding*, const Glintwork::PropertySheet*,
                                                  bool, bool) override
    {
        return TextureCombinersHandle(this);
    }
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override { combiners.Reset(); }
};

void CreateShaderParseFuzzerDevice()
{
    GfxDevice* device = ORVEX_NEW(ShaderParseFuzzerDevice, kMemGfxDevice)();
    SetGfxDevice(device);
    device->OnCreate();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MemoryManager::StaticInitialize();
    SetLogEntryHandler(ShaderParseFuzzerSilence);
    Glintwork::InstallShaderDeviceHooks();
    Glintwork::ShaderPassContextStaticInitialize();
    CreateShaderParseFuzzerDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ShaderErrors errors;
    std::vector<PPtr<Shader>> dependencies;
    Glintwork::ParserShader* parsed = nullptr;
    Glintwork::IntShader* shader = Glintwork::ParseShader((const char*)data, size, dependencies, false, &parsed,
                                                          errors, kGfxRendererNull, nullptr);
    delete parsed;
    if (shader != nullptr)
        ORVEX_DELETE(shader, kMemShader);
    // Names, tags and keywords an input interns, the messages logged once and the device's state
    // objects live for the process: each input starts from fresh ones, so memory stays flat.
    Glintwork::CleanupGlintwork();
    ClearRepeatingLogMessageState();
    DestroyGfxDevice();
    CreateShaderParseFuzzerDevice();
    return 0;
}
