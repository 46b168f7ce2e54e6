#pragma once

// One system of one input point facing -Z (toward a directional light of identity rotation), every
// texel of its 4 × 4 output gathering that point alone and seeing texelSky of the sky: its blocks
// written into the cache folder, and a mapping that places it at (2, 2) of an 8² atlas.

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GI/GICacheFiles.h"

#include <vector>

// The blocks alone, for scenes that place the system themselves.
inline void WriteOnePointSystemBlocks(const Hash128& input, const Hash128& radiosity, float texelSky)
{
    Enlighten::InputWorkspace workspace;
    workspace.guid = Hash128ToGuid(input);
    workspace.environmentResolution = 8;
    Enlighten::InputPoint point;
    point.normal.z = -1.0f;
    workspace.points = {point};
    WriteGICacheFile(radiosity, "iws.sse", GIBlockWriter::Encode(workspace));
    WriteGICacheFile(radiosity, "vis", GIBlockWriter::EncodeVisibilityData({255}));
    Enlighten::RadSystemCore core;
    core.guid = Hash128ToGuid(input);
    core.environmentResolution = 8;
    core.pointCount = 1;
    core.SetOutputSize(4, 4);
    for (UInt32 i = 0; i < core.GetTexelCount(); ++i)
    {
        core.texels[i].normal.z = -1.0f;
        core.texels[i].skyVisibility = texelSky;
        core.texelTransport.offsets[i + 1] = i + 1;
        core.texelTransport.sources.push_back(0);
        core.texelTransport.weights.push_back(1.0f);
    }
    WriteGICacheFile(radiosity, "rsc.sse", GIBlockWriter::Encode(core));
    WriteGICacheFile(radiosity, "taw", GIBlockWriter::Encode(Enlighten::TextureAlbedoWorkspaceMaterialData()));
    const SInt32 empty[2] = {0, 0};
    const std::vector<UInt8> none((const UInt8*)empty, (const UInt8*)(empty + 2));
    WriteGICacheFile(radiosity, "rnt", none);
    WriteGICacheFile(radiosity, "ecm", none);
}

inline void WriteOnePointSystem(LightmapSettings& settings, const Hash128& input, const Hash128& radiosity,
                                float texelSky)
{
    WriteOnePointSystemBlocks(input, radiosity, texelSky);
    EnlightenSceneMapping mapping;
    EnlightenSystemInformation system;
    system.atlasIndex = 0;
    system.atlasOffsetX = 2;
    system.atlasOffsetY = 2;
    system.inputSystemHash = input;
    system.radiositySystemHash = radiosity;
    mapping.m_Systems.push_back(system);
    SetMappingInOneAtlas(settings, mapping);
}

// A realtime directional light of identity rotation in a new game object.
inline Light& NewRealtimeDirectionalLight(float intensity)
{
    Orvex::GameObject& go = CreateGameObject("Sun", "Transform", "Light", nullptr);
    Light& light = static_cast<Light&>(go.GetComponentAtIndex(1));
    light.Reset();
    light.SetType(kLightDirectional);
    light.SetLightmapping(4);
    light.SetIntensity(intensity);
    light.AwakeFromLoad(kAwakeFromLoadDefault);
    return light;
}

// Render settings of a flat ambient sky of the given grey, put in the context (the caller takes
// them out again); null when they cannot be made.
inline RenderSettings* NewFlatSkyRenderSettings(float grey)
{
    RenderSettings* render = static_cast<RenderSettings*>(
        Object::Produce(RenderSettings::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    if (render == nullptr)
        return nullptr;
    render->Reset();
    render->SetAmbientMode(RenderSettings::kAmbientFlat);
    render->SetAmbientSkyboxAmount(1.0f);
    render->SetAmbientSkyColor(ColorRGBAf(grey, grey, grey, 1.0f));
    SetManagerPtrInContext(ManagerContext::kRenderSettings, render);
    return render;
}
