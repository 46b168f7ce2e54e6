/*
 * Passes a probe, a light probe group or a level-of-detail group to a managed
 * ReflectionProbeSamples method and checks the returned line, then the native object's state or
 * the console. Components are fetched by index, which relies on the order of names given when the
 * object is created.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Graphics/LightProbeGroup.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

namespace
{
class ReflectionProbeBindingsTest : public ScriptComponentTest
{
  protected:
    // Takes the native object itself and makes the wrapper here, so a sample receives exactly one
    // argument.
    static std::string Sample(const char* method, Object& object)
    {
        return CallStaticForString("ReflectionProbeSamples", method, {Scripting::ScriptingWrapperFor(&object)});
    }
};

TEST_F(ReflectionProbeBindingsTest, SettersStoreAsGivenAndTheBoxIgnoresTheSign)
{
    Orvex::GameObject& go = CreateGameObject("Probe", "Transform", "ReflectionProbe", nullptr);
    go.QueryComponentTransform()->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    // Transform is named first and takes index 0, so the probe is at 1. The static cast is
    // unchecked and would be wrong if the names were reordered.
    ReflectionProbe& probe = static_cast<ReflectionProbe&>(go.GetComponentAtIndex(1));
    EXPECT_EQ("resolution 17 near -5 size -4 centre 11 extents 2,1,3 background 1.2 intensity 2 box True mode Baked "
              "baked True hdr True",
              Sample("Fields", probe));
    // Neither value is adjusted on the way in: 17 is not rounded to a power of two and -5 is not
    // raised to zero.
    EXPECT_EQ(17, probe.m_Resolution);
    EXPECT_EQ(-5.0f, probe.m_NearClip);
}

TEST_F(ReflectionProbeBindingsTest, RenderRequestsAndTheGroupsPositions)
{
    Orvex::GameObject& go = CreateGameObject("Probe", "Transform", "ReflectionProbe", nullptr);
    ReflectionProbe& probe = static_cast<ReflectionProbe&>(go.GetComponentAtIndex(1));
    // Without the probe manager a time-sliced request is refused.
    const std::string render = Sample("Render", probe);
    EXPECT_EQ(ReflectionProbe::kModeRealtime, probe.GetMode());
    // Just these pieces of the line are looked for; a failure prints all of it.
    EXPECT_NE(std::string::npos, render.find("again -1")) << render;
    EXPECT_NE(std::string::npos, render.find("blend False")) << render;

    Orvex::GameObject& groupObject = CreateGameObject("Group", "Transform", "LightProbeGroup", nullptr);
    EXPECT_EQ("positions 0", Sample("Positions", groupObject.GetComponentAtIndex(1)));
}
// Level lists are checked before they replace the group's; renderers go in by instance ID, a null
// element as an empty reference.
TEST_F(ReflectionProbeBindingsTest, LevelListsAreClampedCheckedAndApplied)
{
    Orvex::GameObject& go = CreateGameObject("Group", "Transform", "LODGroup", "MeshRenderer", nullptr);
    LODGroup& group = static_cast<LODGroup&>(go.GetComponentAtIndex(1));
    // This list is shared, so errors from earlier tests are dropped before the count below.
    s_Errors.clear();
    ConsoleRecording console;
    const std::string levels = Sample("Levels", group);
    EXPECT_EQ("ten 8 equal 8 clamped 2 size 3 point 3 empty 0 size 1 point 0 enabled False", levels);
    // Stops the test before the first error is read if there is none.
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("SetLODs: Attempting to set LOD where the screen relative size is greater then or equal to a higher "
              "detail LOD level.",
              s_Errors[0]);
    int warnings = 0;
    // Goes through all recorded entries and passes over those without the warning bit. A warning
    // must carry one of the two texts, and two are expected in total.
    for (const ConsoleRecording::Entry& entry : ConsoleRecording::s_Entries)
        if (entry.mode & kLogModeWarning)
        {
            EXPECT_TRUE(entry.text == "SetLODs: Attempting to set more then the maximum number of LODS (8) clamping" ||
                        entry.text == "SetLODs: Attempting to force a LOD outside the number available LODs")
                << entry.text;
            ++warnings;
        }
    EXPECT_EQ(2, warnings);
    EXPECT_FALSE(group.GetEnabled());
}
} // namespace
