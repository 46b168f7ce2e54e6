// The tree component: the legacy wind it writes into its renderer's block before drawing, in its
// own axes, and what it leaves behind when destroyed.
#include "Runtime/Terrain/Tree.h"

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Terrain/WindZone.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"
#include "Tests/Runtime/Terrain/TerrainGLFixture.h"

#include <gtest/gtest.h>

namespace
{
class TreeComponentTests : public TerrainGLTest
{
  protected:
    static Tree& NewTree(const Vector3f& euler = Vector3f::zero, float scale = 1.0f)
    {
        Orvex::GameObject& go =
            CreateGameObject("Tree", "Transform", "MeshFilter", "MeshRenderer", "Tree", nullptr);
        Transform& transform = *go.QueryComponentTransform();
        transform.SetLocalRotation(EulerToQuaternion(euler * kDeg2Rad));
        transform.SetLocalScale(Vector3f(scale, scale, scale));
        return *go.QueryComponent<Tree>();
    }
    static MeshRenderer& RendererOf(Tree& tree)
    {
        return *tree.GetGameObject().QueryComponent<MeshRenderer>();
    }
    // The engine's pre-draw message, sent as culling sends it: to the renderer's game object.
    static void WillRender(Tree& tree)
    {
        MessageData data;
        RendererOf(tree).SendMessageAny(kOnWillRenderObject, data);
    }
    static Glintwork::FastPropertyName Name(const char* text)
    {
        Glintwork::FastPropertyName name;
        name.Init(text);
        return name;
    }
    // The block holds "_Wind" alone, at the given value, under its current hash.
    static void ExpectOnlyWind(MeshRenderer& renderer, const Vector4f& expected)
    {
        ASSERT_TRUE(renderer.HasPropertyBlock());
        MaterialPropertyBlock& block = renderer.GetPropertyBlockRememberToUpdateHash();
        ASSERT_EQ(1u, block.GetPropertyCount());
        const float* wind = block.FindVector(Name("_Wind"));
        ASSERT_NE(nullptr, wind);
        EXPECT_NEAR(expected.x, wind[0], 1e-5f);
        EXPECT_NEAR(expected.y, wind[1], 1e-5f);
        EXPECT_NEAR(expected.z, wind[2], 1e-5f);
        EXPECT_NEAR(expected.w, wind[3], 1e-5f);
        MaterialPropertyBlock copy = block;
        EXPECT_EQ(copy.ComputeHash(), block.GetHash());
    }
};

TEST_F(TreeComponentTests, WithoutZonesALegacyTreeGetsAZeroWindAndStaysBatchable)
{
    Tree& tree = NewTree();
    EXPECT_NE(0, tree.GetGameObject().GetSupportedMessages() & Orvex::kSupportsWillRenderObject);
    MeshRenderer& renderer = RendererOf(tree);
    // A block left from before is emptied, not added to.
    renderer.GetPropertyBlockRememberToUpdateHash().AddPropertyFloat(Name("_Stale"), 5.0f);
    renderer.SetDisableBatching(true);
    WillRender(tree);
    ExpectOnlyWind(renderer, Vector4f(0, 0, 0, 0));
    EXPECT_TRUE(renderer.AllowsBatching());
    EXPECT_EQ(-1.0f, tree.GetLastWindTime());
}

TEST_F(TreeComponentTests, ATurnedTreeGetsTheWindInItsOwnAxes)
{
    // Along world +x: main 0.6, turbulence 0.2, no pulse.
    Orvex::GameObject& zoneObject = CreateGameObject("Wind", "Transform", "WindZone", nullptr);
    zoneObject.QueryComponentTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(0, 90 * kDeg2Rad, 0)));
    WindZone& zone = *zoneObject.QueryComponent<WindZone>();
    zone.m_WindMain = 0.6f;
    zone.m_WindTurbulence = 0.2f;
    zone.m_WindPulseMagnitude = 0.0f;

    // Turned 90° about y its +z is world +x; the scale does not stretch the wind. Unturned it
    // reads the world's wind as it is.
    const struct
    {
        Vector3f euler;
        float scale;
        Vector4f wind;
    } cases[] = {{Vector3f(0, 90, 0), 3.0f, Vector4f(0, 0, 0.6f, 0.2f)},
                 {Vector3f(0, -90, 0), 1.0f, Vector4f(0, 0, -0.6f, 0.2f)},
                 {Vector3f(0, 0, 0), 2.0f, Vector4f(0.6f, 0, 0, 0.2f)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.euler.y);
        Tree& tree = NewTree(c.euler, c.scale);
        WillRender(tree);
        ExpectOnlyWind(RendererOf(tree), c.wind);
        EXPECT_TRUE(RendererOf(tree).AllowsBatching());
    }
}

TEST_F(TreeComponentTests, DestroyingTheTreeClearsTheBlockAndAllowsBatchingAgain)
{
    Tree& tree = NewTree();
    MeshRenderer& renderer = RendererOf(tree);
    WillRender(tree);
    ASSERT_TRUE(renderer.HasPropertyBlock());
    renderer.SetDisableBatching(true);
    DestroyObjectHighLevel(&tree);
    EXPECT_FALSE(renderer.HasPropertyBlock());
    EXPECT_TRUE(renderer.AllowsBatching());
    // Gone, the tree answers the message no more.
    MessageData data;
    renderer.SendMessageAny(kOnWillRenderObject, data);
    EXPECT_FALSE(renderer.HasPropertyBlock());
}

TEST_F(TreeComponentTests, AWindAssetWithoutWindQualityLeavesNoBlock)
{
    Tree& tree = NewTree();
    SpeedTreeWindAsset& asset = Produce<SpeedTreeWindAsset>();
    tree.SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(&asset));
    MeshRenderer& renderer = RendererOf(tree);
    renderer.GetPropertyBlockRememberToUpdateHash().AddPropertyFloat(Name("_WindEnabled"), 1.0f);
    renderer.SetDisableBatching(true);
    WillRender(tree);
    EXPECT_FALSE(renderer.HasPropertyBlock());
    EXPECT_TRUE(renderer.AllowsBatching());
    EXPECT_EQ(-1.0f, tree.GetLastWindTime());
}
TEST_F(TreeComponentTests, TheWindAssetReferenceIsStored)
{
    Tree& tree = NewTree();
    TypeTree types;
    BuildTypeTree(tree, types);
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_SpeedTreeWindAsset"}), TypeTreeChildNames(types));
    const TypeTreeIterator reference = types.Root().Children().Last();
    EXPECT_STREQ("PPtr<SpeedTreeWindAsset>", reference.Type());
    EXPECT_STREQ("int", reference.Children().Type());
    EXPECT_STREQ("SInt64", reference.Children().Next().Type());

    // Written and read back (each keeping its own game object), the reference names the same
    // asset; the run-time state is not stored.
    SpeedTreeWindAsset& asset = Produce<SpeedTreeWindAsset>();
    tree.SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(&asset));
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(tree, kTransferSkipObjectLinks);
    Tree& read = NewTree();
    const StreamedReadResult result =
        ReadStreamed<false>(read, bytes, bytes.size(), kTransferSkipObjectLinks);
    ASSERT_FALSE(result.failed);
    EXPECT_EQ(bytes.size(), result.end);
    EXPECT_EQ(&asset, read.GetLiveSpeedTreeWindAsset());
    EXPECT_EQ(-1.0f, read.GetLastWindTime());
}
} // namespace
