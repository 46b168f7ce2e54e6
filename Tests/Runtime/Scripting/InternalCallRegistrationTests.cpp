#include "Runtime/Scripting/InternalCallRegistration.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

namespace
{
class InternalCallRegistrationTest : public ScriptingRuntimeTest
{
};

TEST_F(InternalCallRegistrationTest, RegistrarsRunInOrderAndScriptsReachTheirCalls)
{
    const std::vector<std::string> expected = {
        // The core registrars still standing in; the built ones register without a word.
        "ExportGUIElementBindings", "ExportFlareLayerBindings",
        "ExportSpritesBindings",
        "ExportNetworking", "ExportSubstanceUtility",
        "ExportWindZoneBindings",
        // Then the modules', in module order (NScreen and Umbra have none; the particle, legacy
        // particle, text and terrain modules' slots are empty in this runtime, and the UI module's built units are not in its
        // slots here; the 3D and 2D physics modules register their own calls without a word).
        "ExportRectTransformUtilBindings",
        "ExportNavMeshBindings", "ExportNavMeshPathBindings",
        "ExportNavMeshAgentBindings", "ExportNavMeshObstacleBindings", "ExportOffMeshLinkBindings",
        "ExportTerrainPhysics",
        "ExportOrvexEngineWebCamTexture", "ExportMovieTextureBindings"};
    EXPECT_EQ(expected, BootScriptingRuntimeOnce().registrars);
    EXPECT_EQ(54, kMonoBindingsRegistrationCount);
    // The crash reporter's entry runs twice, second and fifth; the table names every entry.
    EXPECT_STREQ("ExportBaseClass", sMonoBindingsRegistration[0].name);
    EXPECT_STREQ("ExportCrashReporter", sMonoBindingsRegistration[1].name);
    EXPECT_STREQ("ExportCrashReporter", sMonoBindingsRegistration[4].name);
    EXPECT_EQ(sMonoBindingsRegistration[1].registrar, sMonoBindingsRegistration[4].registrar);
    EXPECT_STREQ("ExportWindZoneBindings", sMonoBindingsRegistration[53].name);
    EXPECT_TRUE(ModuleManager::Get().IsLoaded());

    LoadedMonoManager();
    MonoObject* value = CallStatic("NativeCalls", "CallNative");
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(4711, MonoObjectToInt(value));
}

TEST_F(InternalCallRegistrationTest, GameObjectsAndComponentsForScripts)
{
    LoadedMonoManager();
    Orvex::GameObject* unnamed = MonoCreateGameObject(nullptr);
    ASSERT_NE(nullptr, unnamed);
    EXPECT_STREQ("New Game Object", unnamed->GetName());
    ASSERT_EQ(1, unnamed->GetComponentCount());
    EXPECT_EQ(Transform::GetClassIDStatic(), unnamed->GetComponentClassIDAtIndex(0));

    // A managed type that names no engine class adds nothing.
    MonoObject* type = scripting_class_get_object(TestClass("SearchBase"));
    EXPECT_EQ(nullptr, MonoAddComponentWithType(*unnamed, type));
    EXPECT_EQ(nullptr, MonoAddComponentWithType(*unnamed, nullptr));
    EXPECT_EQ(1, unnamed->GetComponentCount());

    // By name and by engine type the component is added (its wrapper comes with the wrappers).
    MonoAddComponent(*unnamed, "MeshFilter");
    MonoAddComponentWithType(*unnamed, scripting_class_get_object(scripting_class_from_fullname(
                                           kEngineAssemblyName, kEngineNameSpace, "Camera")));
    ASSERT_EQ(3, unnamed->GetComponentCount());
    EXPECT_EQ(33, unnamed->GetComponentClassIDAtIndex(1));
    EXPECT_EQ(20, unnamed->GetComponentClassIDAtIndex(2));
    // A refusal is logged against the game object and adds nothing.
    MonoAddComponent(*unnamed, "Transform");
    EXPECT_EQ(3, unnamed->GetComponentCount());
}
} // namespace
