/*
 * Fills a table of managed class and method handles from a loaded Mono runtime and checks a sample
 * of them by namespace and name. Two neighbouring lookups are tested as well: the logged miss for
 * an unknown engine type and the mapping between native class IDs and managed classes. Each test
 * calls LoadedMonoManager before any lookup, and a ConsoleRecording tells a silent success from a
 * logged failure.
 */
#include "Runtime/Scripting/CommonScriptingClasses.h"

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class CommonScriptingClassesTest : public ScriptingRuntimeTest
{
};

TEST_F(CommonScriptingClassesTest, FillResolvesEveryEntryFromTheEngineAssemblyAndTheCoreLibrary)
{
    LoadedMonoManager();
    CommonScriptingClasses classes;
    // Start from the cleared state, so that the null checks below can't be met by a leftover
    // value.
    ClearCommonScriptingClasses(classes);
    {
        // The scope limits the recording to the fill. An empty recording also speaks for entries
        // the sample below leaves out, as far as their lookup logs a miss.
        ConsoleRecording console;
        FillCommonScriptingClasses(classes);
        EXPECT_TRUE(console.Texts().empty());
    }
    struct Case
    {
        MonoClass* klass;
        const char* nameSpace;
        const char* name;
    };
    const Case cases[] = {
        {classes.vudiDoverezor, "OrvexEngine", "VudiDoverezor"},
        {classes.sphericalHarmonicsL2, "OrvexEngine.Rendering", "SphericalHarmonicsL2"},
        {classes.commandBuffer, "OrvexEngine.Rendering", "CommandBuffer"},
        {classes.formerlySerializedAsAttribute, "OrvexEngine.Serialization", "FormerlySerializedAsAttribute"},
        {classes.iEnumerator, "System.Collections", "IEnumerator"},
        {classes.floatDouble, "System", "Double"},
        {classes.gcUserProfileData, "OrvexEngine.SocialPlatforms.GameCenter", "GcUserProfileData"},
        {classes.reflectionProbeBlendInfo, "OrvexEngine", "ReflectionProbeBlendInfo"},
        {classes.collision2D, "OrvexEngine", "Collision2D"},
    };
    for (const Case& c : cases)
    {
        // Fatal on purpose: the name calls below would otherwise be given a null class.
        ASSERT_NE(nullptr, c.klass) << c.name;
        EXPECT_STREQ(c.nameSpace, scripting_class_get_namespace(c.klass));
        EXPECT_STREQ(c.name, scripting_class_get_name(c.klass));
    }
    EXPECT_EQ(classes.event, classes.guiEvent);
    EXPECT_EQ(scripting_class_get_image(classes.orvexEngineObject), classes.engineImage);
    EXPECT_EQ(mono_get_enum_class(), classes.enumClass);
    ASSERT_NE(nullptr, classes.floatArray);
    EXPECT_EQ(classes.floatSingle, mono_class_get_element_class(classes.floatArray));
    // Core-library interface methods take a receiver; the engine's static helpers do not.
    EXPECT_NE(nullptr, classes.disposableDispose.method);
    EXPECT_TRUE(classes.enumeratorGetCurrent.isInstance);
    EXPECT_STREQ("FireOnPostRender", scripting_method_get_name(classes.fireOnPostRender));
    EXPECT_FALSE(classes.fireOnPostRender.isInstance);

    ClearCommonScriptingClasses(classes);
    const CommonScriptingClasses zero = {};
    // The byte comparison reaches fields no line above names, so a filled field that the clear
    // skips shows up here.
    EXPECT_EQ(0, memcmp(&zero, &classes, sizeof(classes)));
}

TEST_F(CommonScriptingClassesTest, MissingEngineTypeIsLoggedWithAssemblyAndNamespace)
{
    LoadedMonoManager();
    ConsoleRecording console;
    EXPECT_EQ(nullptr, RequireOrvexEngineType("NoSuchType"));
    EXPECT_EQ(std::vector<std::string>{"Unable to find type [OrvexEngine.dll]OrvexEngine.NoSuchType"}, console.Texts());
}

TEST_F(CommonScriptingClassesTest, ClassTablesMapToTheNearestManagedAncestorAndNotScriptClasses)
{
    MonoManager& manager = LoadedMonoManager();
    MonoClass* behaviour = scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, "Behaviour");
    // The halo has no managed class of its own.
    const int halo = Object::StringToClassID("Halo");
    ASSERT_NE(-1, halo);
    EXPECT_EQ(behaviour, manager.ClassIDToScriptingClass(halo));
    const int light = Object::StringToClassID("Light");
    EXPECT_EQ(scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, "Light"),
              manager.ClassIDToScriptingClass(light));
    // Behaviour and the halo share this managed class, yet the way back has to settle on one ID,
    // 8.
    EXPECT_EQ(8, manager.ClassIDForScriptingClass(behaviour));
    int classID = 0;
    // Both outputs start at values the test doesn't expect, so they pass only if the call writes
    // them.
    bool isSealed = true;
    ASSERT_TRUE(scripting_class_get_orvexclassinformation(behaviour, classID, isSealed));
    EXPECT_EQ(8, classID);
    EXPECT_FALSE(isSealed);
    // A script class gives -1, not the ID of the engine class it derives from.
    EXPECT_EQ(-1, manager.ClassIDForScriptingClass(TestClass("PlainStart")));
    EXPECT_FALSE(manager.IsTrustedToken("anything"));
}
} // namespace
