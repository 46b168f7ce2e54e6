#include "Runtime/Scripting/ScriptingBuiltinResource.h"

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileBuilder.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// The built-in table registered against a built-in resources file that the file builder wrote
// into a data folder of the test's own, with "Arial.ttf" as a font and "Cube.fbx" as a mesh.
class ScriptingBuiltinResourceTest : public ScriptingRuntimeTest
{
  protected:
    void SetUp() override
    {
        ScriptingRuntimeTest::SetUp();
        LoadedMonoManager();
        m_Folder = MakeTemporaryFolder("orvex-builtin");
        ASSERT_FALSE(m_Folder.empty());
        InitializeAsyncReadManager();
        InitPathNamePersistentManager();
        BuiltinResourceManager::StaticInitialize();

        SerializedFileBuilder builder("library/orvex default resources", SerializedFileBuildOptions());
        std::vector<Object*> written;
        for (const auto& stored : {std::make_pair("Font", 10102), std::make_pair("Mesh", 10202)})
        {
            written.push_back(ProduceNew(Object::StringToClassID(stored.first)));
            builder.AddObject(*written.back(), stored.second);
        }
        ASSERT_EQ(0, mkdir((m_Folder + "/Resources").c_str(), 0755));
        ASSERT_TRUE(builder.WriteToFile(m_Folder + "/Resources/orvex default resources"));
        for (Object* object : written)
            UnloadObject(object);
        AddPathRemapsForBuiltinResources(m_Folder);
        InitializeAllResources();
    }
    void TearDown() override
    {
        BuiltinResourceManager::StaticDestroy();
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        for (Object* object : alive)
            UnloadObject(object);
        CleanupPersistentManager();
        DeleteFileOrDirectory(m_Folder);
        ScriptingRuntimeTest::TearDown();
    }
    // What the script call answered: a wrapper, null, or the message it raised.
    static MonoObject* Get(const char* engineClass, const char* path)
    {
        MonoClass* klass = scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, engineClass);
        return CallStatic("ResourceCalls", "Get",
                          {scripting_class_get_object(klass), scripting_string_new(path)});
    }

    std::string m_Folder;
};

TEST_F(ScriptingBuiltinResourceTest, ScriptsGetResourcesOfTheirTypeByName)
{
    MonoObject* font = Get("Font", "Arial.ttf");
    ASSERT_NE(nullptr, font);
    Object* native = static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(font));
    ASSERT_NE(nullptr, native);
    EXPECT_EQ(GetBuiltinResourceManager().GetResourceInstanceID(Object::StringToClassID("Font"), "Arial.ttf"),
              native->GetInstanceID());
    EXPECT_EQ(font, Get("Font", "Arial.ttf"));
    EXPECT_NE(nullptr, Get("Mesh", "Cube.fbx"));
    EXPECT_TRUE(s_Errors.empty());

    // Not registered under that class, and registered but not in the file.
    EXPECT_EQ(nullptr, Get("Mesh", "Arial.ttf"));
    EXPECT_EQ(nullptr, Get("Mesh", "Quad.fbx"));
    const std::vector<std::string> expected = {
        "The resource Arial.ttf could not be loaded from the resource file!",
        "The resource Quad.fbx could not be loaded from the resource file!"};
    EXPECT_EQ(expected, s_Errors);
    s_Errors.clear();

    EXPECT_EQ("Invalid path", MonoStringToCpp(reinterpret_cast<MonoString*>(Get("Font", ""))));
}
} // namespace
