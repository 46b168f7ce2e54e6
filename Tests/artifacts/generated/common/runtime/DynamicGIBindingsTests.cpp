/*
 * Checks the dynamic GI bindings against a runtime that the tests create and remove themselves.
 * One test compares the same managed calls with and without the runtime; the other builds a scene
 * mapping of one renderer in one system and reads the queued requests back from the runtime. Both
 * remember whether a runtime existed at the start and leave that state behind.
 */
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/GI/OverlayManager.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
class DynamicGIBindingsTest : public ScriptComponentTest
{
};

// Without the realtime GI runtime the calls do nothing and read as false; with it the flag
// sticks and a missing renderer raises.
TEST_F(DynamicGIBindingsTest, CallsReachTheRuntimeAndTheOverlayManagerOnlyWhenTheyExist)
{
    const bool hadRuntime = EnlightenRuntimeManager::IsAvailable();
    if (hadRuntime)
        EnlightenRuntimeManager::CleanupClass();
    // The test does not control the overlay manager, so the expected text follows it: with one,
    // cycle reads True and tex 1; without, False and 0. The runtime changes only the sync and
    // raised parts.
    const bool overlays = OverlayManager::IsAvailable();
    const std::string without = CallStaticForString("DynamicGISamples", "Calls");
    EXPECT_EQ(overlays ? "sync False raised no cycle True paused False tex 1 scale 1"
                       : "sync False raised no cycle False paused False tex 0 scale 1",
              without);

    EnlightenRuntimeManager::InitializeClass();
    const std::string with = CallStaticForString("DynamicGISamples", "Calls");
    EXPECT_EQ(overlays ? "sync True raised yes cycle True paused False tex 1 scale 1"
                       : "sync True raised yes cycle False paused False tex 0 scale 1",
              with);
    // A runtime that was there at the start was cleaned up and created anew above, so it stays.
    if (!hadRuntime)
        EnlightenRuntimeManager::CleanupClass();
}

// A renderer of a mapped system: its material request waits for the next GI frame, its emission
// fails without loaded data, and the environment is sent again at the next frame.
TEST_F(DynamicGIBindingsTest, MaterialAndEnvironmentRequestsReachTheRuntime)
{
    const bool hadRuntime = EnlightenRuntimeManager::IsAvailable();
    if (!hadRuntime)
        EnlightenRuntimeManager::InitializeClass();
    EnlightenRuntimeManager& runtime = EnlightenRuntimeManager::Get();
    LightmapSettings* settings = static_cast<LightmapSettings*>(
        Object::Produce(LightmapSettings::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    settings->Reset();
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
    MeshRenderer* renderer =
        CreateGameObject("GI", "Transform", "MeshRenderer", nullptr).QueryComponent<MeshRenderer>();
    ASSERT_NE(nullptr, renderer);
    EnlightenSceneMapping mapping;
    EnlightenRendererInformation info;
    info.renderer = PPtr<Object>(renderer);
    // Index of the system pushed below, the first and only one in the mapping.
    info.systemId = 0;
    mapping.m_Renderers.push_back(info);
    EnlightenSystemInformation system;
    system.rendererSize = 1;
    // A nonzero byte sets this system's hash apart from a default one, so the scheduled update can
    // be traced to it.
    system.inputSystemHash.hashData.bytes[0] = 0xAB;
    mapping.m_Systems.push_back(system);
    // Runs once both lists are filled and before the settings receive the mapping.
    mapping.BuildRemapTables();
    settings->SetEnlightenSceneMapping(mapping);
    // The known hash must first differ from the default; otherwise the final comparison with
    // Hash128() would pass without the sample doing anything.
    Hash128 sky;
    sky.hashData.bytes[0] = 7;
    runtime.UpdateEnvironmentLighting(sky);
    ASSERT_EQ(sky, runtime.GetKnownEnvironmentHash());

    EXPECT_EQ("sent", CallStaticForString("DynamicGISamples", "Materials",
                                          {Scripting::ScriptingWrapperFor(renderer)}));
    EXPECT_EQ(std::set<Geo::GeoGuid>{Hash128ToGuid(system.inputSystemHash)},
              runtime.GetScheduledMaterialUpdates());
    EXPECT_TRUE(runtime.GetAlbedoUpdates().empty());
    EXPECT_EQ(Hash128(), runtime.GetKnownEnvironmentHash());

    // A runtime that existed beforehand is not cleaned up below, so the request scheduled here has
    // to be dropped by hand.
    runtime.Clear();
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    if (!hadRuntime)
        EnlightenRuntimeManager::CleanupClass();
}
} // namespace
