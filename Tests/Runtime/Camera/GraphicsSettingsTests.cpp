/*
 * Checks the stored layout of the graphics settings, the warm-up of preloaded shader variants, the
 * reset, and the light material built from a custom shader. The first three tests need only the
 * registered classes and make their objects by class number. The last one parses real shaders, so
 * it runs on the OpenGL device, and it follows a single material pointer through a series of
 * shader changes.
 */
#include "Runtime/Camera/GraphicsSettings.h"

#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <string>
#include <vector>

namespace
{
using GraphicsSettingsTest = RegisteredClassesTest;

// Walks the direct children only, in the order the tree holds them, so comparing the result with a
// list checks the order as well as the names. A node without children gives an empty list.
std::vector<std::string> GraphicsSettingsChildNames(const TypeTreeIterator& node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    return names;
}

TEST_F(GraphicsSettingsTest, FieldsInFileOrderAndTheManagerSlot)
{
    // ProduceNew takes a class number and the cast is unchecked, so number and type must agree: 30
    // here, 200 for a ShaderVariantCollection and 48 for a Shader below.
    GraphicsSettings& settings = *static_cast<GraphicsSettings*>(ProduceNew(30));
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, &settings);
    EXPECT_EQ(&settings, GetGraphicsSettingsPtr());
    TypeTree tree;
    GenerateTypeTree(settings, tree);
    EXPECT_EQ(2, tree.Root()->m_Version);
    EXPECT_EQ((std::vector<std::string>{"m_Deferred", "m_LegacyDeferred", "m_AlwaysIncludedShaders",
                                        "m_PreloadedShaders"}),
              GraphicsSettingsChildNames(tree.Root()));
    const TypeTreeIterator deferred = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_Deferred");
    ASSERT_FALSE(deferred.IsNull());
    EXPECT_STREQ("BuiltinShaderSettings", deferred.Type());
    EXPECT_EQ((std::vector<std::string>{"m_Mode", "m_Shader"}), GraphicsSettingsChildNames(deferred));
    EXPECT_EQ(1, settings.m_Deferred.m_Mode);
    EXPECT_EQ(1, settings.m_LegacyDeferred.m_Mode);
}

TEST_F(GraphicsSettingsTest, PreloadedCollectionsWarmUpAndMissingOnesAreSkipped)
{
    GraphicsSettings& settings = *static_cast<GraphicsSettings*>(ProduceNew(30));
    ShaderVariantCollection* a = static_cast<ShaderVariantCollection*>(ProduceNew(200));
    ShaderVariantCollection* b = static_cast<ShaderVariantCollection*>(ProduceNew(200));
    Shader* shader = static_cast<Shader*>(ProduceNew(48));
    // Between the two good collections stand an ID that belongs to a Shader, so of the wrong type,
    // and one that no object made here was given. With b last, its warm-up proves that the loop
    // goes on past both instead of stopping.
    settings.m_PreloadedShaders = {PPtr<ShaderVariantCollection>(a),
                                   PPtr<ShaderVariantCollection>(shader->GetInstanceID()),
                                   PPtr<ShaderVariantCollection>(987654), PPtr<ShaderVariantCollection>(b)};
    settings.WarmupPreloadedShaders();
    EXPECT_TRUE(a->IsWarmedUp());
    EXPECT_TRUE(b->IsWarmedUp());

    EXPECT_FALSE(settings.IsAlwaysIncludedShader(PPtr<Shader>(shader)));
    // The same shader twice: a duplicate entry does no harm to the lookup.
    settings.m_AlwaysIncludedShaders = {PPtr<Shader>(shader), PPtr<Shader>(shader)};
    EXPECT_TRUE(settings.IsAlwaysIncludedShader(PPtr<Shader>(shader)));
}

TEST_F(GraphicsSettingsTest, SmartResetSetsTheModesAndKeepsTheShaders)
{
    GraphicsSettings& settings = *static_cast<GraphicsSettings*>(ProduceNew(30));
    Shader* shader = static_cast<Shader*>(ProduceNew(48));
    // Modes 4 and 0 both differ from the reset value 1, so the checks below cannot pass unless the
    // reset writes them. The shader references must survive it.
    settings.m_Deferred = {4, PPtr<Shader>(shader)};
    settings.m_LegacyDeferred.m_Mode = 0;
    settings.m_AlwaysIncludedShaders = {PPtr<Shader>(shader)};
    settings.SmartReset();
    EXPECT_EQ(1, settings.m_Deferred.m_Mode);
    EXPECT_EQ(1, settings.m_LegacyDeferred.m_Mode);
    EXPECT_EQ(PPtr<Shader>(shader), settings.m_Deferred.m_Shader);
    EXPECT_EQ(1u, settings.m_AlwaysIncludedShaders.size());
}

// The deferred paths' light material, from shaders parsed on the OpenGL device.
using GraphicsSettingsGLTest = CameraSceneGLTest;

// The caller holds the material pointer and passes its address; the call may leave it null, fill
// it, or keep the material and change its shader. The steps below depend on each other, since each
// starts from the pointer the one before left.
TEST_F(GraphicsSettingsGLTest, TheLightMaterialFollowsTheShaderWithEnoughPasses)
{
    CaptureErrors();
    Shader& one = Produce<Shader>();
    one.SetScript("Shader \"One\" { SubShader { Pass { Color (1,0,0,1) } } }");
    Shader& two = Produce<Shader>();
    two.SetScript("Shader \"Two\" { SubShader { Pass { Color (1,0,0,1) } Pass { Color (0,1,0,1) } } }");
    Shader& other = Produce<Shader>();
    other.SetScript("Shader \"Other\" { SubShader { Pass { } Pass { } Pass { } } }");
    BuiltinShaderSettings settings;
    Orvex::Material* material = nullptr;

    settings.CreateMaterialIfNeeded(&material, 2); // no shader: nothing
    EXPECT_EQ(nullptr, material);
    settings.m_Shader = PPtr<Shader>(&one);
    // One pass is fewer than the two asked for: the shader is refused with an error and the
    // pointer stays null.
    settings.CreateMaterialIfNeeded(&material, 2);
    EXPECT_EQ(nullptr, material);
    EXPECT_EQ(std::vector<std::string>{"This custom render path shader needs to have at least 2 passes."},
              s_Errors);

    settings.m_Shader = PPtr<Shader>(&two);
    settings.CreateMaterialIfNeeded(&material, 2);
    ASSERT_NE(nullptr, material);
    // Kept to tell an updated material from a new one, which the shader alone would not show.
    Orvex::Material* created = material;
    EXPECT_EQ(&two, material->GetShader());
    EXPECT_EQ(61, material->GetHideFlags());
    settings.CreateMaterialIfNeeded(&material, 2);
    EXPECT_EQ(created, material);
    // The number is a minimum, so three passes are accepted. The existing material is given the
    // new shader rather than replaced, and pointers to it stay valid.
    settings.m_Shader = PPtr<Shader>(&other);
    settings.CreateMaterialIfNeeded(&material, 2);
    EXPECT_EQ(created, material);
    EXPECT_EQ(&other, material->GetShader());
    // Still just the error from the one-pass shader: neither the missing shader nor the accepted
    // ones added another.
    EXPECT_EQ(1u, s_Errors.size());
}
} // namespace
