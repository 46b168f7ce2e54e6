/*
 * Exercises the camera's script calls through managed samples and checks both the returned text
 * and the state of the native camera. The fixture makes sure a render manager exists, since
 * cameras are counted through its on-screen and off-screen lists, and records error logs in a
 * static list. Refusals that raise show up in the returned string, while those that are merely
 * logged have to be looked up in that list.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class CameraBindingsTest : public ScriptingRuntimeTest
{
  protected:
    void SetUp() override
    {
        ScriptingRuntimeTest::SetUp();
        LoadedMonoManager();
        // Remembers whether the manager was missing, so TearDown cleans up only one that this
        // fixture created.
        m_OwnsRenderManager = GetRenderManagerPtr() == nullptr;
        if (m_OwnsRenderManager)
            RenderManager::InitializeClass();
        // The list is static and outlives each test, so errors of an earlier test would otherwise
        // be counted here.
        s_Errors.clear();
        // The lambda captures nothing and can therefore reach only static data, which is why
        // s_Errors is not an ordinary member.
        RegisterLogCallback(
            [](const std::string& message, const std::string&, int type)
            {
                if (type == kLogTypeError)
                    s_Errors.push_back(message);
            },
            false);
    }
    void TearDown() override
    {
        // Unhooked first, so errors logged during teardown are not recorded.
        RegisterLogCallback(nullptr, false);
        ScriptingRuntimeTest::TearDown();
        // Cleaned up after the base TearDown, so the manager is still there for anything that step
        // destroys.
        if (m_OwnsRenderManager)
            RenderManager::CleanupClass();
    }
    static Camera& NewCamera()
    {
        Orvex::GameObject& holder = CreateGameObject("View", "Transform", "Camera", nullptr);
        return *holder.QueryComponent<Camera>();
    }
    static MonoObject* Wrap(Object* object) { return Scripting::ScriptingWrapperFor(object); }
    static std::string Sample(const char* method, std::vector<void*> arguments = {})
    {
        return CallStaticForString("CameraSamples", method, std::move(arguments));
    }
    static inline std::vector<std::string> s_Errors;
    bool m_OwnsRenderManager = false;
};

TEST_F(CameraBindingsTest, LayerDistancesCheckTheArrayBeforeTheCamera)
{
    Camera& live = NewCamera();
    Camera& gone = NewCamera();
    // The wrapper has to be made before its camera is destroyed; the sample then receives a
    // wrapper without a native object.
    MonoObject* goneWrapper = Wrap(&gone);
    DestroyObjectHighLevel(&gone.GetGameObject(), true);
    // "(null)" reports the missing array and the empty message the gone camera, so the message
    // shows which of the two was tested first.
    EXPECT_EQ("32 12.5\n"
              "OrvexEngine.OrvexException \" Array needs to contain exactly 32 floats for layerCullDistances.\"\n"
              "System.NullReferenceException \"(null)\"\n"
              "System.NullReferenceException \"\"",
              Sample("LayerDistances", {Wrap(&live), goneWrapper}));
    EXPECT_EQ(12.5f, live.GetLayerCullDistances()[5]);
}

TEST_F(CameraBindingsTest, GetAllCamerasFillsTheCamerasThenNullsAndRefusesShortArrays)
{
    for (int i = 0; i < 3; ++i)
        NewCamera();
    // A new camera may sit in either list, so the sum is checked.
    ASSERT_EQ(3u, GetRenderManager().GetOnScreenCameras().size() + GetRenderManager().GetOffScreenCameras().size());
    EXPECT_EQ("3 3 37 3 3\n"
              "System.ArgumentException \"Passed in array to fill with cameras is to small to hold the number of "
              "cameras. Use Camera.allCamerasCount to get the needed size.\"\n"
              "System.NullReferenceException \"(null)\"",
              Sample("AllCameras"));
}

TEST_F(CameraBindingsTest, PickingWithoutPhysicsIsNullAndADegenerateObliquePlaneKeepsTheProjection)
{
    Camera& camera = NewCamera();
    EXPECT_EQ("True True True", Sample("Picking", {Wrap(&camera)}));
}

TEST_F(CameraBindingsTest, PropertiesReachTheCameraAndBadBufferCountsAreLogged)
{
    Camera& camera = NewCamera();
    EXPECT_EQ("30 3 5 0.75 True True 0", Sample("Properties", {Wrap(&camera)}));
    EXPECT_EQ(30.0f, camera.GetFov());
    EXPECT_EQ(3.0f, camera.GetDepth());
    // 5 is binary 101, the mask of layers 0 and 2.
    EXPECT_EQ(5u, camera.GetCullingMask());
    // Compares the whole list, so a second error of any kind fails the test as well.
    EXPECT_EQ(std::vector<std::string>{"Invalid color buffer count for SetTargetBuffers"}, s_Errors);
}
TEST_F(CameraBindingsTest, CommandBuffersAttachByReferenceAndEventsOutsideTheTableAreRefused)
{
    Camera& camera = NewCamera();
    // 21 and -1 lie just outside the valid range at either end, which catches a bound that is off
    // by one.
    EXPECT_EQ("3 2 Glow Glow 1 0\n"
              "System.ArgumentException \"Invalid camera event 21 (must be 0 to 20)\"\n"
              "System.ArgumentException \"Invalid camera event -1 (must be 0 to 20)\"",
              Sample("CommandBuffers", {Wrap(&camera)}));
    // The sample removes what it attached, so the native camera must end with no command buffers.
    EXPECT_EQ(0, camera.GetRenderEventsContext().GetCommandBufferCount());
}
} // namespace
