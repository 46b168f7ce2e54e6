#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Graphics/LightProbeGroup.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

namespace
{
class ReflectionProbeBindingsTest : public ScriptComponentTest
{
  protected:
    static std::string Sample(const char* method, Object& object)
    {
        return CallStaticForString("ReflectionProbeSamples", method, {Scripting::ScriptingWrapperFor(&object)});
    }
};

TEST_F(ReflectionProbeBindingsTest, SettersStoreAsGivenAndTheBoxIgnoresTheSign)
{
    Orvex::GameObject& go = CreateGameObject("Probe", "Transform", "ReflectionProbe", nullptr);
    go.QueryComponentTransform()->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    ReflectionProbe& probe = static_cast<ReflectionProbe&>(go.GetComponentAtIndex(1));
    EXPECT_EQ("resolution 17 near -5 size -4 centre 11 extents 2,1,3 background 1.2 intensity 2 box True mode Baked "
              "baked True hdr True",
              Sample("Fields", probe));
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
    EXPECT_NE(std::string::npos, render.find("again -1")) << render;
    EXPECT_NE(std::string::npos, render.find("blend False")) << render;

    Orvex::GameObject& groupObject = CreateGameObject("Group", "Transform", "LightProbeGroup", nullptr);
    EXPECT_EQ("positions 0", Sample("Positions", groupObject.GetComponentAtIndex(1)));
}
} // namespace
