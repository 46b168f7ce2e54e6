#include "Runtime/Misc/BuiltinResourceManager.h"

#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Misc/ResourceTestFiles.h"

#include <cstring>

namespace
{
class BuiltinResourceManagerTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        SetPersistentManager(&m_Files);
        BuiltinResourceManager::StaticInitialize();
    }
    void TearDown() override
    {
        // The resource manager goes first, while the registered classes and m_Files still exist.
        BuiltinResourceManager::StaticDestroy();
        RegisteredClassesTest::TearDown();
    }

    // The resource file holds an object for each row.
    void FillResourceFile()
    {
        // This walks the rows present at the time of the call, so on an empty table it adds
        // nothing. Call it after registration.
        for (const BuiltinResourceManager::Resource& r : GetBuiltinResourceManager().GetResources())
            m_Files.classes[r.instanceID] = r.classID;
    }

    ResourceTestFiles m_Files;
};

TEST_F(BuiltinResourceManagerTest, TableHasItsRowsSortedWithFixedInstanceIDs)
{
    // StaticInitialize in SetUp creates the manager but leaves the table unfilled;
    // InitializeAllResources fills it.
    EXPECT_FALSE(AreResourcesInitialized());
    InitializeAllResources();
    EXPECT_TRUE(AreResourcesInitialized());
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    EXPECT_EQ(manager.GetResourcePath(), "Library/orvex default resources");
    const std::vector<BuiltinResourceManager::Resource>& rows = manager.GetResources();
    ASSERT_EQ(rows.size(), 69u);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_GT(rows[i].classID, 0) << rows[i].name;
        EXPECT_EQ(rows[i].instanceID,
                  m_Files.ids[std::make_pair(std::string(kResourcePath), rows[i].fileID)]);
        if (i > 0)
        {
            // A strict comparison of neighbours rules out equal rows as well as wrong order.
            EXPECT_TRUE(rows[i - 1] < rows[i]) << rows[i].name;
        }
    }

    struct Case
    {
        const char* name;
        const char* className;
        int64_t fileID; // 0: not in the table
    };
    // The name alone is not the key: Arial.ttf stands for three objects with three file IDs, told
    // apart by class. Names match literally, so "slidert humb hover.png" is found while "slider
    // thumb hover.png" gives 0.
    const Case cases[] = {
        {"Arial.ttf", "Material", 10100},
        {"Arial.ttf", "Font", 10102},
        {"Arial.ttf", "Texture2D", 10103},
        {"GameSkin/slidert humb hover.png", "Texture2D", 11012},
        {"GameSkin/GameSkin.guiskin", "VudiDoverezor", 11000},
        {"GUISkin", "MonoScript", 12001},
        {"Internal-ErrorShader.shader", "Shader", 17},
        {"Internal-ErrorShader.shader", "Object", 0},
        {"GameSkin/slider thumb hover.png", "Texture2D", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + c.className);
        const int expected =
            c.fileID == 0 ? 0 : m_Files.ids[std::make_pair(std::string(kResourcePath), c.fileID)];
        EXPECT_EQ(manager.GetResourceInstanceID(Object::StringToClassID(c.className), c.name), expected);
    }
}

TEST_F(BuiltinResourceManagerTest, ObjectsLoadOnceByNameAndClass)
{
    InitializeAllResources();
    FillResourceFile();
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    const int font = Object::StringToClassID("Font");
    const int texture = Object::StringToClassID("Texture2D");
    Object* asFont = manager.GetResource(font, "Arial.ttf");
    Object* asTexture = manager.GetResource(texture, "Arial.ttf");
    // Both pointers are dereferenced below, so the test stops here if either load failed.
    ASSERT_TRUE(asFont && asTexture);
    EXPECT_NE(asFont, asTexture);
    EXPECT_EQ(asFont->GetClassID(), font);
    EXPECT_EQ(asTexture->GetClassID(), texture);
    // The count is taken after both first loads. Asking for the font again must leave it
    // unchanged, which shows that the object comes from memory.
    const size_t reads = m_Files.reads.size();
    EXPECT_EQ(manager.GetResource(font, "Arial.ttf"), asFont);
    EXPECT_EQ(m_Files.reads.size(), reads);
    EXPECT_TRUE(s_Errors.empty());

    // Every row, in table order, each its own object.
    const std::vector<Object*> all = manager.GetAllResources();
    ASSERT_EQ(all.size(), 69u);
    for (Object* object : all)
        EXPECT_NE(object, nullptr);
    // The ID is copied before the objects are destroyed, because asFont must not be dereferenced
    // afterwards.
    const int fontID = asFont->GetInstanceID();
    manager.DestroyAllResources();
    // Destroying the resources empties the table too, not just the loaded objects.
    EXPECT_TRUE(manager.GetResources().empty());
    EXPECT_EQ(Object::IDToPointer(fontID), nullptr);
}

TEST_F(BuiltinResourceManagerTest, WrongClassOrMissingObjectIsReported)
{
    InitializeAllResources();
    FillResourceFile();
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    struct Case
    {
        const char* name;
        const char* className;
    };
    const Case cases[] = {
        {"Cube.fbx", "Texture2D"},                 // not in the table under that class
        {"Internal-ErrorShader.shader", "Object"}, // the key is the exact class
        {"No such resource", "Shader"},
    };
    for (const Case& c : cases)
    {
        // Clearing on each pass lets the check below demand exactly one message, the one for this
        // case.
        s_Errors.clear();
        EXPECT_EQ(manager.GetResource(Object::StringToClassID(c.className), c.name), nullptr) << c.name;
        EXPECT_EQ(s_Errors, std::vector<std::string>{std::string("The resource ") + c.name +
                                                     " could not be loaded from the resource file!"});
    }
    // In the table, but the file does not hold it.
    m_Files.classes.erase(m_Files.ids[{kResourcePath, 10202}]);
    s_Errors.clear();
    EXPECT_EQ(manager.GetResource(Object::StringToClassID("Mesh"), "Cube.fbx"), nullptr);
    EXPECT_EQ(s_Errors.size(), 1u);
    s_Errors.clear();
}

TEST_F(BuiltinResourceManagerTest, BeforeRegistrationOnlyEarlyNamesAreServed)
{
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    const int texture = Object::StringToClassID("Texture2D");
    // The two rows are registered by hand and InitializeAllResources is not called, so the manager
    // stays in its early state.
    manager.RegisterResource(10001, "Soft.psd", "Texture2D");
    manager.RegisterResource(10401, "EscToExit_back.png", "Texture2D");
    manager.SortResources();
    FillResourceFile();
    EXPECT_NE(manager.GetResource(texture, "Soft.psd"), nullptr);
    // This row is in the table and its object is in the file, yet the result is null. Unlike a
    // missing resource after registration, it logs nothing.
    EXPECT_EQ(manager.GetResource(texture, "EscToExit_back.png"), nullptr);
    EXPECT_TRUE(s_Errors.empty()); // silently
}

TEST_F(BuiltinResourceManagerTest, BuiltinPathsAreRemappedIntoTheDataFolder)
{
    AddPathRemapsForBuiltinResources("/game/Data");
    // Only the first target is placed under the data folder; the second stays relative. Comparing
    // whole vectors also fixes the order and the lower-case keys.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"library/orvex default resources", "/game/Data/Resources/orvex default resources"},
        {"resources/orvex_builtin_extra", "Resources/orvex_builtin_extra"},
    };
    EXPECT_EQ(m_Files.remaps, expected);
}
} // namespace
