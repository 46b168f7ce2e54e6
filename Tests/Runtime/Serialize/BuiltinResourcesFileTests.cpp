// The built-in resources as the player finds them: a built-in resources file written by the file
// builder under the data folder, found through the built-in path remap.

#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileBuilder.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Runtime/Serialize/SerializedFileTestFixture.h"

#include <sys/stat.h>

namespace
{
class BuiltinResourcesFileTest : public SerializedFileTest
{
  protected:
    // The base fixture is set up first and the resource manager after it. TearDown undoes the two
    // in reverse, so the manager is gone before the base state it was started on.
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        BuiltinResourceManager::StaticInitialize();
    }
    void TearDown() override
    {
        BuiltinResourceManager::StaticDestroy();
        SerializedFileTest::TearDown();
    }
};

TEST_F(BuiltinResourcesFileTest, ResourcesLoadFromTheFileByNameAndClass)
{
    struct Stored
    {
        const char* className;
        SInt64 fileID;
    };
    // Each pair is a class and the local ID its object gets in the file. Fonts and textures share
    // the name "Arial.ttf" below but sit at 10102 and 10103, so the name alone cannot pick the
    // object.
    const Stored stored[] = {{"Font", 10102}, {"Texture2D", 10103}, {"Mesh", 10202}};
    SerializedFileBuilder builder("library/orvex default resources", SerializedFileBuildOptions());
    for (const Stored& s : stored)
    {
        Object* object = Object::Produce(Object::StringToClassID(s.className), 0, kMemBaseObject,
                                         kObjectCreationNormal);
        ASSERT_NE(object, nullptr) << s.className;
        builder.AddObject(*object, s.fileID);
    }
    // The folder has to exist before the file is written into it; mkdir answers 0 on success and
    // fails if the folder is already there.
    ASSERT_EQ(mkdir((m_Folder + "/Resources").c_str(), 0755), 0);
    ASSERT_TRUE(builder.WriteToFile(m_Folder + "/Resources/orvex default resources"));
    // The objects made for writing are dropped here, so the lookups below have to read theirs from
    // the file.
    UnloadAll();

    // The builder was given a "library/" name while the file lies under "Resources/"; this remap
    // joins the two.
    AddPathRemapsForBuiltinResources(m_Folder);
    InitializeAllResources();
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    const int font = Object::StringToClassID("Font");
    const int texture = Object::StringToClassID("Texture2D");
    Object* asFont = manager.GetResource(font, "Arial.ttf");
    Object* asTexture = manager.GetResource(texture, "Arial.ttf");
    ASSERT_TRUE(asFont && asTexture);
    EXPECT_NE(asFont, asTexture);
    EXPECT_EQ(asFont->GetClassID(), font);
    EXPECT_EQ(asTexture->GetClassID(), texture);
    EXPECT_EQ(asFont->GetHideFlags(), 63); // read from the built-in resources file
    // A repeated request answers the same object.
    EXPECT_EQ(manager.GetResource(font, "Arial.ttf"), asFont);
    EXPECT_NE(manager.GetResource(Object::StringToClassID("Mesh"), "Cube.fbx"), nullptr);
    EXPECT_TRUE(s_Errors.empty());

    // In the table, not in the file; and a name under a class it is not registered with.
    EXPECT_EQ(manager.GetResource(Object::StringToClassID("Mesh"), "Quad.fbx"), nullptr);
    // "Cube.fbx" loaded as a Mesh above, yet asking for it as a Texture2D gives null and the same
    // error as an object absent from the file.
    EXPECT_EQ(manager.GetResource(texture, "Cube.fbx"), nullptr);
    const std::vector<std::string> expected = {
        "The resource Quad.fbx could not be loaded from the resource file!",
        "The resource Cube.fbx could not be loaded from the resource file!"};
    EXPECT_EQ(s_Errors, expected);
    s_Errors.clear();
}
} // namespace
