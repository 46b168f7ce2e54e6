/*
 * Checks how billboard assets are grouped into shared batches, kept up to date and drawn. Register
 * gives an asset an entry and, if it can be drawn, a slot in a batch whose material hash matches;
 * GetMesh and GetMaterial then hand out the asset's own mesh and the batch's shared material.
 * BeforeRender is the point where edits, destroyed assets and unused entries are noticed, so many
 * tests change something, call it and look again. Drawing goes from BeginBatch through
 * AddBatchInstance to EndBatchAndSubmit, and the recording device shows what was submitted. The
 * last test calls the vertex writer directly on hand-made instance data.
 */
#include "Runtime/Graphics/BillboardBatchManager.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/Runtime/Graphics/BillboardTestFixture.h"

#include <cmath>
#include <cstring>

namespace
{
typedef BillboardTest BillboardBatchManagerTest;

// Finds the slot by comparing entry addresses, and gives -1 if the batch does not list the entry.
// The entry must be in a batch: a refused asset has a null batch, which this would dereference.
int SlotOf(const BillboardBatchManager::BillboardAssetData& entry)
{
    const dynamic_array<BillboardBatchManager::BillboardAssetData*>& slots = entry.batch->slots;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] == &entry)
            return (int)i;
    return -1;
}

// Reads a vector from the material's saved properties. A missing name gives -99 in all four
// components, so a vector that was never written cannot pass for one that is expected to be zero.
Vector4f SavedVector(Orvex::Material& material, const char* name)
{
    Glintwork::FastPropertyName key;
    key.Init(name);
    const OrvexPropertySheet::ColorMap& colors = material.GetSavedProperties().m_Colors;
    OrvexPropertySheet::ColorMap::const_iterator it = colors.find(key);
    if (it == colors.end())
        return Vector4f(-99.0f, -99.0f, -99.0f, -99.0f);
    return Vector4f(it->second.r, it->second.g, it->second.b, it->second.a);
}

// The tolerance is there for computed components such as 3 / (2 * pi); the label tells which
// vector failed.
void ExpectVector(const Vector4f& expected, const Vector4f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-6f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-6f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-6f) << what;
    EXPECT_NEAR(expected.w, actual.w, 1e-6f) << what;
}

TEST_F(BillboardBatchManagerTest, BatchesTakeFourAssetsAndThirtyTwoImagesInCreationOrder)
{
    Orvex::Material& material = NewMaterial();
    std::vector<BillboardAsset*> assets;
    for (int i = 0; i < 5; ++i)
    {
        assets.push_back(&NewAsset("Tree", 4, &material));
        EXPECT_TRUE(Manager().Register(PPtr<BillboardAsset>(assets.back())));
    }
    // Four assets of 4 images fill the first batch by slots, with just 16 of its 32 images used,
    // so the fifth opens a second batch.
    ASSERT_EQ(2, Manager().GetBatchCount());
    EXPECT_EQ(4, Manager().GetBatch(0).OccupiedSlotCount());
    EXPECT_EQ(16, Manager().GetBatch(0).ImageCount());
    EXPECT_EQ(1, Manager().GetBatch(1).OccupiedSlotCount());
    for (int i = 0; i < 5; ++i)
    {
        const BillboardBatchManager::BillboardAssetData* entry =
            Manager().FindAssetData(assets[i]->GetInstanceID());
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(&Manager().GetBatch(i < 4 ? 0 : 1), entry->batch);
        // Slots are handed out from 0 in each batch: asset 3 gets slot 3 of the first batch, asset
        // 4 gets slot 0 of the second.
        EXPECT_EQ(i % 4, SlotOf(*entry));
    }

    // 20 images join the second batch (24 in all); 20 more would pass the limit there and open a
    // batch of their own.
    BillboardAsset& big1 = NewAsset("Big1", 20, &material);
    BillboardAsset& big2 = NewAsset("Big2", 20, &material);
    Manager().Register(PPtr<BillboardAsset>(&big1));
    Manager().Register(PPtr<BillboardAsset>(&big2));
    EXPECT_EQ(3, Manager().GetBatchCount());
    EXPECT_EQ(&Manager().GetBatch(1), Manager().FindAssetData(big1.GetInstanceID())->batch);
    // Big1 brought the second batch to 4 + 20 = 24 images, and Big2 would make 44. The first batch
    // has image room but no free slot.
    EXPECT_NE(Manager().FindAssetData(big1.GetInstanceID())->batch,
              Manager().FindAssetData(big2.GetInstanceID())->batch);

    // A freed slot is taken again by the next asset that fits.
    Manager().Unregister(PPtr<BillboardAsset>(assets[1]));
    // Unregister alone leaves the slot occupied; the purge is what frees it. Without it the first
    // batch would still be full and Late would not get in there.
    Manager().PurgeUnreferencedBillboardAssets();
    BillboardAsset& late = NewAsset("Late", 4, &material);
    Manager().Register(PPtr<BillboardAsset>(&late));
    const BillboardBatchManager::BillboardAssetData* entry = Manager().FindAssetData(late.GetInstanceID());
    EXPECT_EQ(&Manager().GetBatch(0), entry->batch);
    // Slot 1 was the hole left by assets[1]. The other assets keep their slots when one leaves,
    // which matters because the slot number is written into their meshes.
    EXPECT_EQ(1, SlotOf(*entry));
}

// Assets come from files: what the batch cannot draw is refused with its message.
TEST_F(BillboardBatchManagerTest, AssetsTheBatchCannotDrawAreRefusedWithTheirMessage)
{
    struct Case
    {
        const char* name;
        int images;
        int vertices;
        std::vector<UInt16> indices;
        int rotatedExtra;    // flags added past the image count
        const char* message; // null: refused without a message
    };
    Orvex::Material& material = NewMaterial();
    // In turn: one image over the limit of 32, index 4 where 4 vertices allow 0 to 3, an index
    // count that is not a multiple of three, three rotated flags for two images, and no images at
    // all.
    const Case cases[] = {
        {"Big", 33, 4, {0, 1, 2}, 0, "Tree 'Big' have too many billboard images (max 32)."},
        {"Far", 2, 4, {0, 1, 4}, 0, "Billboard asset 'Far' has invalid geometry"},
        {"Odd", 2, 4, {0, 1, 2, 3}, 0, "Billboard asset 'Odd' has invalid geometry"},
        {"Flags", 2, 4, {0, 1, 2}, 1, "Billboard asset 'Flags' has invalid geometry"},
        {"NoImages", 0, 4, {0, 1, 2}, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        s_Errors.clear();
        BillboardAsset& asset = NewAsset(c.name, c.images, &material, c.vertices, c.indices);
        for (int i = 0; i < c.rotatedExtra; ++i)
            asset.GetBillboardForEdit().rotated.push_back(0);
        // A refused asset still gets an entry, with a null batch. That is why it can be checked
        // again later and has to be unregistered like an accepted one.
        EXPECT_FALSE(Manager().Register(PPtr<BillboardAsset>(&asset))) << c.name;
        EXPECT_EQ(nullptr, Manager().GetMaterial(PPtr<BillboardAsset>(&asset))) << c.name;
        EXPECT_EQ(nullptr, Manager().GetMesh(PPtr<BillboardAsset>(&asset))) << c.name;
        if (c.message != nullptr)
            EXPECT_TRUE(LoggedErrorContaining(c.message)) << c.name;
        else
            EXPECT_TRUE(s_Errors.empty()) << c.name;
        // The check repeats at every camera.
        s_Errors.clear();
        Manager().BeforeRender(BillboardCameraView());
        EXPECT_EQ(nullptr, Manager().FindAssetData(asset.GetInstanceID())->batch) << c.name;
        // Exactly one message also shows that the assets of earlier rounds, unregistered by now,
        // are no longer checked.
        EXPECT_EQ(c.message != nullptr ? 1u : 0u, s_Errors.size()) << c.name;
        // Purged at the next camera.
        Manager().Unregister(PPtr<BillboardAsset>(&asset));
    }
    // An asset without a material, or without an asset at all, is refused silently.
    s_Errors.clear();
    BillboardAsset& bare = NewAsset("Bare", 2, nullptr);
    EXPECT_FALSE(Manager().Register(PPtr<BillboardAsset>(&bare)));
    EXPECT_FALSE(Manager().Register(PPtr<BillboardAsset>()));
    EXPECT_TRUE(s_Errors.empty());
    // None of the refusals opened a batch.
    EXPECT_EQ(0, Manager().GetBatchCount());
}

TEST_F(BillboardBatchManagerTest, OutlineMeshCarriesTheSlotAndTheOutline)
{
    Orvex::Material& material = NewMaterial();
    BillboardAsset& first = NewAsset("First", 1, &material);
    // The index order 0, 2, 1 differs from plain counting, so the index check at the end can tell
    // a copied buffer from a generated one.
    BillboardAsset& second = NewAsset("Second", 1, &material, 3, {0, 2, 1});
    Manager().Register(PPtr<BillboardAsset>(&first));
    Manager().Register(PPtr<BillboardAsset>(&second));
    Mesh* mesh = Manager().GetMesh(PPtr<BillboardAsset>(&second));
    ASSERT_NE(nullptr, mesh);
    // The assets share a batch but not a mesh, since both the outline and the slot number are
    // baked into the vertices.
    EXPECT_NE(mesh, Manager().GetMesh(PPtr<BillboardAsset>(&first)));
    EXPECT_EQ(61, mesh->GetHideFlags());
    EXPECT_NE(0, mesh->GetInstanceID());
    EXPECT_EQ((UInt32)kBillboardVertexChannels, mesh->GetAvailableChannels());
    ASSERT_EQ(3u, mesh->GetVertexCount());
    std::vector<ColorRGBA32> colors(3);
    mesh->ExtractColorArray(colors.data());
    // Three vertices with 2 floats of the first UV set and 4 of the second.
    std::vector<float> uv(6), uv1(12);
    mesh->ExtractUvArray(0, uv.data(), 2);
    mesh->ExtractUvArray(1, uv1.data(), 4);
    std::vector<Vector3f> positions(3);
    mesh->ExtractVertexArray(positions.data());
    for (int v = 0; v < 3; ++v)
    {
        EXPECT_EQ(0, colors[v].r);
        EXPECT_EQ(1, colors[v].a); // the slot
        EXPECT_EQ(second.GetBillboard().vertices[v].x, uv[v * 2]);
        EXPECT_EQ(second.GetBillboard().vertices[v].y, uv[v * 2 + 1]);
        // Position and second UV set stay zero here. In a batched draw the same places receive the
        // instance's position and its four values.
        EXPECT_EQ(Vector3f(0, 0, 0), positions[v]);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(0.0f, uv1[v * 4 + k]);
    }
    EXPECT_EQ(3u, mesh->GetTotalIndexCount());
    EXPECT_EQ(2, mesh->GetIndexBuffer16()[1]);
}

TEST_F(BillboardBatchManagerTest, BatchMaterialCarriesEverySlotsSizeAndImages)
{
    Orvex::Material& material = NewMaterial();
    Glintwork::FastPropertyName treeInfo0;
    treeInfo0.Init("_TreeInfo0");
    // A stale value planted in the source material. It must neither reach the batch material nor
    // survive in the source, which the checks below confirm.
    material.GetWritableSavedProperties().m_Colors[treeInfo0] = ColorRGBAf(5, 5, 5, 5);
    material.SetShaderKeywords(std::string("FOO"));
    BillboardAsset& first = NewAsset("First", 2, &material);
    BillboardAsset& second = NewAsset("Second", 3, &material);
    // Differs from the first asset's width of 2, so the size vectors of the two slots cannot be
    // mixed up unnoticed.
    second.SetWidth(6.0f);
    Manager().Register(PPtr<BillboardAsset>(&first));
    Manager().Register(PPtr<BillboardAsset>(&second));

    Orvex::Material* batch = Manager().GetMaterial(PPtr<BillboardAsset>(&first));
    ASSERT_NE(nullptr, batch);
    // Both assets get the same material object, which is what lets them be drawn together.
    EXPECT_EQ(batch, Manager().GetMaterial(PPtr<BillboardAsset>(&second)));
    EXPECT_STREQ("BillboardBatchManager Material", batch->GetName());
    EXPECT_EQ(61, batch->GetHideFlags());
    EXPECT_TRUE(batch->IsKeywordEnabled("FOO"));
    EXPECT_FALSE(batch->IsKeywordEnabled("BILLBOARD_FACE_CAMERA_POS"));
    EXPECT_EQ(material.GetShaderPPtr().GetInstanceID(), batch->GetShaderPPtr().GetInstanceID());
    // The asset's own material holds zeros in the billboard vectors from now on.
    ExpectVector(Vector4f(0, 0, 0, 0), SavedVector(material, "_TreeInfo0"), "source _TreeInfo0");

    const float twoPi = 6.2831855f;
    // The components are the image count, the images per radian, the index of the slot's first
    // image, and zero. For two images the second is 2 / 6.2832 = 0.3183.
    ExpectVector(Vector4f(2, 1.0f / (twoPi / 2), 0, 0), SavedVector(*batch, "_TreeInfo0"), "_TreeInfo0");
    // Slot 1 starts at image 2 because slot 0 holds images 0 and 1; its three images give 3 /
    // 6.2832 = 0.4775 per radian.
    ExpectVector(Vector4f(3, 1.0f / (twoPi / 3), 2, 0), SavedVector(*batch, "_TreeInfo1"), "_TreeInfo1");
    ExpectVector(Vector4f(2, 4, 1, 0), SavedVector(*batch, "_TreeSize0"), "_TreeSize0");
    ExpectVector(Vector4f(6, 4, 1, 0), SavedVector(*batch, "_TreeSize1"), "_TreeSize1");
    // Zero in the shared material, as these values belong to a single instance. MakeTempProperties
    // fills the vector when one asset is drawn alone.
    ExpectVector(Vector4f(0, 0, 0, 0), SavedVector(*batch, "_InstanceData"), "_InstanceData");
    // Images follow slot order; odd images of the fixture are rotated: z and w negated.
    ExpectVector(Vector4f(0.0f, 0, 0.1f, 0.5f), SavedVector(*batch, "_ImageTexCoords0"), "image 0");
    ExpectVector(Vector4f(0.1f, 0, -0.1f, -0.5f), SavedVector(*batch, "_ImageTexCoords1"), "image 1");
    ExpectVector(Vector4f(0.0f, 0, 0.1f, 0.5f), SavedVector(*batch, "_ImageTexCoords2"), "image 2");
    ExpectVector(Vector4f(0.1f, 0, -0.1f, -0.5f), SavedVector(*batch, "_ImageTexCoords3"), "image 3");
    // Image 2 of the second asset: the slot's start of 2 plus 2 gives index 4. Rotation goes by
    // the asset's own numbering, so this even image is not negated.
    ExpectVector(Vector4f(0.2f, 0, 0.1f, 0.5f), SavedVector(*batch, "_ImageTexCoords4"), "image 4");

    // The terrain's material is a second one of the same content.
    Orvex::Material* intermediate = Manager().GetMaterialIntermediate(PPtr<BillboardAsset>(&first));
    ASSERT_NE(nullptr, intermediate);
    EXPECT_NE(batch, intermediate);
    ExpectVector(Vector4f(6, 4, 1, 0), SavedVector(*intermediate, "_TreeSize1"), "intermediate _TreeSize1");

    // The face-camera setting reaches the batch materials at the next camera.
    SetBillboardsFaceCameraPosition(true);
    Manager().BeforeRender(BillboardCameraView());
    batch = Manager().GetMaterial(PPtr<BillboardAsset>(&first));
    EXPECT_TRUE(batch->IsKeywordEnabled("BILLBOARD_FACE_CAMERA_POS"));
    // The source material's keyword has to survive the change of the face-camera keyword.
    EXPECT_TRUE(batch->IsKeywordEnabled("FOO"));
}

TEST_F(BillboardBatchManagerTest, MaterialsDifferingOnlyInTheBillboardVectorsHashAlike)
{
    Orvex::Material& a = NewMaterial(1.0f);
    Orvex::Material& b = NewMaterial(1.0f);
    Orvex::Material& other = NewMaterial(2.0f);
    Glintwork::FastPropertyName image;
    image.Init("_ImageTexCoords7");
    a.GetWritableSavedProperties().m_Colors[image] = ColorRGBAf(1, 2, 3, 4);
    b.GetWritableSavedProperties().m_Colors[image] = ColorRGBAf(5, 6, 7, 8);
    // Registering an asset sets these vectors to zero in its source material. If the hash counted
    // them, the manager's own write would look like a material edit.
    EXPECT_EQ(Manager().ComputeBillboardMaterialHash(&a), Manager().ComputeBillboardMaterialHash(&b));
    EXPECT_NE(Manager().ComputeBillboardMaterialHash(&a), Manager().ComputeBillboardMaterialHash(&other));
    EXPECT_EQ(0u, Manager().ComputeBillboardMaterialHash(nullptr));

    // Such assets share a batch.
    Manager().Register(PPtr<BillboardAsset>(&NewAsset("A", 1, &a)));
    Manager().Register(PPtr<BillboardAsset>(&NewAsset("B", 1, &b)));
    Manager().Register(PPtr<BillboardAsset>(&NewAsset("Other", 1, &other)));
    // A and B share the first batch. Other opens a second although two slots are free, because a
    // batch holds a single material hash.
    EXPECT_EQ(2, Manager().GetBatchCount());
}

TEST_F(BillboardBatchManagerTest, CameraVectorsFollowTheViewAcross)
{
    struct Case
    {
        // The first two fields are columns of the camera-to-world matrix; the remaining three are
        // the values expected from them.
        Vector3f thirdColumn;
        Vector3f firstColumn;
        Vector3f tangent;
        Vector3f normal;
        float angle;
    };
    const float halfPi = 1.5707964f;
    // In the first three cases the normal equals the third column, the tangent is (-normal.z, 0,
    // normal.x), and the angle is that of the normal in the XZ plane. For (0, 0, 1) this gives
    // (-1, 0, 0) and pi / 2. The first column stays (1, 0, 0) and has no effect there. The last
    // angle is 3 * pi / 2 rather than -pi / 2.
    const Case cases[] = {
        {Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0), 0.0f},
        {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 0, 1), halfPi},
        {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(-1, 0, 0), 2.0f * halfPi},
        // Straight down: the right axis as it is (not normalised).
        {Vector3f(0, -1, 0), Vector3f(2, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 0, -1), 3.0f * halfPi},
    };
    Glintwork::FastPropertyName tangent, normal, angle;
    tangent.Init("_BillboardTangent");
    normal.Init("_BillboardNormal");
    angle.Init("_CameraXZAngle");
    for (const Case& c : cases)
    {
        BillboardCameraView view = CameraLooking(c.thirdColumn);
        // Overwrites the first column on its own, so the matrix need not be a proper rotation; the
        // vertical case relies on a column of length 2.
        view.cameraToWorld.Get(0, 0) = c.firstColumn.x;
        view.cameraToWorld.Get(1, 0) = c.firstColumn.y;
        view.cameraToWorld.Get(2, 0) = c.firstColumn.z;
        Manager().BeforeRender(view);
        const MaterialPropertyBlock& block = Manager().GetCameraProperties();
        const float* t = block.FindVector(tangent);
        const float* n = block.FindVector(normal);
        const float* a = block.FindFloat(angle);
        ASSERT_TRUE(t != nullptr && n != nullptr && a != nullptr);
        ExpectVector(Vector4f(c.tangent.x, c.tangent.y, c.tangent.z, 0), Vector4f(t[0], t[1], t[2], t[3]),
                     "tangent");
        ExpectVector(Vector4f(c.normal.x, c.normal.y, c.normal.z, 0), Vector4f(n[0], n[1], n[2], n[3]),
                     "normal");
        EXPECT_NEAR(c.angle, *a, 1e-6f);
        // The manager is reused for all the cases, so the count also shows that a new camera
        // replaces the old values instead of adding to them.
        EXPECT_EQ(3u, block.GetPropertyCount());
    }
}

// Drawing one asset outside the batches: its own vectors as slot 0, the instance values and the
// camera's vectors.
TEST_F(BillboardBatchManagerTest, TemporaryPropertiesDescribeOneAssetAsSlotZero)
{
    // No material is needed here, while Register refuses an asset without one.
    BillboardAsset& asset = NewAsset("Alone", 2, nullptr);
    MaterialPropertyBlock block;
    ASSERT_TRUE(Manager().MakeTempProperties(block, CameraLooking(Vector3f(1, 0, 0)),
                                             PPtr<BillboardAsset>(&asset), 1, 2, 3, 0));
    Glintwork::FastPropertyName treeInfo, treeSize, image1, tangent;
    treeInfo.Init("_TreeInfo0");
    treeSize.Init("_TreeSize0");
    image1.Init("_ImageTexCoords1");
    tangent.Init("_BillboardTangent");
    const float* info = block.FindVector(treeInfo);
    const float* size = block.FindVector(treeSize);
    const float* image = block.FindVector(image1);
    const float* instance = block.FindVector(Manager().GetInstanceDataName());
    const float* t = block.FindVector(tangent);
    ASSERT_TRUE(info && size && image && instance && t);
    EXPECT_EQ(2.0f, info[0]);
    // The first image index is 0 because the asset is described as if it sat alone in slot 0.
    EXPECT_EQ(0.0f, info[2]);
    EXPECT_EQ((std::vector<float>{2, 4, 1, 0}), std::vector<float>(size, size + 4));
    EXPECT_EQ(-0.5f, image[3]); // rotated
    EXPECT_EQ((std::vector<float>{1, 2, 3, 0}), std::vector<float>(instance, instance + 4));
    // The same tangent as the batched path gives for a third column of (1, 0, 0).
    EXPECT_EQ(1.0f, t[2]);
    // 2 slot vectors, 2 images, the instance values and the 3 camera values.
    EXPECT_EQ(8u, block.GetPropertyCount());

    EXPECT_FALSE(
        Manager().MakeTempProperties(block, BillboardCameraView(), PPtr<BillboardAsset>(), 1, 1, 0, 0));
    // A refusal also empties the block, so the 8 properties of the earlier call cannot leak into
    // the next draw.
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_EQ(MaterialPropertyBlock::s_ZeroHash, block.GetHash());
}

TEST_F(BillboardBatchManagerTest, UnusedAssetsWaitForACameraThatSeesMoreThanLayerThirtyOne)
{
    Orvex::Material& material = NewMaterial();
    BillboardAsset& asset = NewAsset("Tree", 2, &material);
    Manager().Register(PPtr<BillboardAsset>(&asset));
    // A second registration adds a reference to the same entry, so two Unregister calls are needed
    // to bring the count to zero.
    Manager().Register(PPtr<BillboardAsset>(&asset));
    Mesh* mesh = Manager().GetMesh(PPtr<BillboardAsset>(&asset));
    // The ID is kept because the mesh is going to be destroyed, after which its pointer may no
    // longer be used.
    const int meshID = mesh->GetInstanceID();
    Manager().Unregister(PPtr<BillboardAsset>(&asset));
    Manager().Unregister(PPtr<BillboardAsset>(&asset));
    ASSERT_NE(nullptr, Manager().FindAssetData(asset.GetInstanceID()));
    // At zero references the entry stays until a purge, so an asset that comes back before then
    // finds its entry still there.
    EXPECT_EQ(0, Manager().FindAssetData(asset.GetInstanceID())->referenceCount);

    // This mask has bit 31 alone, which does not trigger the purge; the next one adds bit 0 and
    // does.
    Manager().BeforeRender(CameraLooking(Vector3f(0, 0, 1), 0x80000000u));
    EXPECT_NE(nullptr, Manager().FindAssetData(asset.GetInstanceID()));
    Manager().BeforeRender(CameraLooking(Vector3f(0, 0, 1), 0x80000001u));
    EXPECT_EQ(nullptr, Manager().FindAssetData(asset.GetInstanceID()));
    EXPECT_EQ(0, Manager().GetBatchCount());
    // The purge takes the entry, the emptied batch and the mesh object with it.
    EXPECT_EQ(nullptr, Object::IDToPointer(meshID));
}

TEST_F(BillboardBatchManagerTest, EditsAreFollowedAtTheNextCamera)
{
    Orvex::Material& material = NewMaterial();
    Orvex::Material& other = NewMaterial(3.0f);
    BillboardAsset& edited = NewAsset("Edited", 2, &material);
    BillboardAsset& mate = NewAsset("Mate", 2, &material);
    Manager().Register(PPtr<BillboardAsset>(&edited));
    Manager().Register(PPtr<BillboardAsset>(&mate));
    const BillboardBatchManager::BillboardAssetData* entry = Manager().FindAssetData(edited.GetInstanceID());
    // Asking for the material and the mesh builds both now, so the checks below can tell a kept
    // object from a rebuilt one.
    Orvex::Material* batch = Manager().GetMaterial(PPtr<BillboardAsset>(&edited));
    Mesh* mesh = Manager().GetMesh(PPtr<BillboardAsset>(&edited));
    const int meshID = mesh->GetInstanceID();

    // Nothing changed: nothing is rebuilt.
    Manager().BeforeRender(BillboardCameraView());
    EXPECT_FALSE(entry->batch->materialDirty);
    EXPECT_EQ(mesh, Manager().GetMesh(PPtr<BillboardAsset>(&edited)));

    // A size: the batch materials are made again, the mesh stays.
    edited.SetWidth(8.0f);
    Manager().BeforeRender(BillboardCameraView());
    // BeforeRender just marks the materials; the flag is still set here, and the new width is read
    // through the GetMaterial call below.
    EXPECT_TRUE(entry->batch->materialDirty);
    EXPECT_EQ(8.0f, entry->shape.width);
    EXPECT_EQ(mesh, Manager().GetMesh(PPtr<BillboardAsset>(&edited)));
    EXPECT_EQ(8.0f, SavedVector(*Manager().GetMaterial(PPtr<BillboardAsset>(&edited)), "_TreeSize0").x);

    // The outline: a new mesh.
    edited.GetBillboardForEdit().vertices[0] = Vector2f(0.5f, 0.5f);
    Manager().BeforeRender(BillboardCameraView());
    Mesh* rebuilt = Manager().GetMesh(PPtr<BillboardAsset>(&edited));
    ASSERT_NE(nullptr, rebuilt);
    // The old mesh is destroyed, not just dropped, so a mesh pointer must not be held across
    // BeforeRender.
    EXPECT_EQ(nullptr, Object::IDToPointer(meshID));
    EXPECT_EQ(0.5f, entry->shape.vertices[0].x);

    // A material of another hash moves the asset out of the shared batch.
    edited.SetMaterial(PPtr<Orvex::Material>(&other));
    Manager().BeforeRender(BillboardCameraView());
    EXPECT_EQ(2, Manager().GetBatchCount());
    EXPECT_NE(Manager().FindAssetData(edited.GetInstanceID())->batch,
              Manager().FindAssetData(mate.GetInstanceID())->batch);
    // The pointer dates from before the width edit and still matches: the batch keeps one material
    // object and refills it, even when another asset leaves.
    EXPECT_EQ(batch, Manager().GetMaterial(PPtr<BillboardAsset>(&mate)));

    // Alone in its batch, a new material only changes the batch's hash.
    const BillboardBatchManager::BillboardBatch* alone =
        Manager().FindAssetData(edited.GetInstanceID())->batch;
    edited.SetMaterial(PPtr<Orvex::Material>(&NewMaterial(4.0f)));
    Manager().BeforeRender(BillboardCameraView());
    // With no other asset in the batch there is nobody to separate from, so the batch stays and
    // takes over the hash of the new material.
    EXPECT_EQ(alone, Manager().FindAssetData(edited.GetInstanceID())->batch);
    EXPECT_EQ(Manager().ComputeBillboardMaterialHash(edited.GetMaterial()), alone->hash);

    // An edit that breaks the outline takes the asset out of batching, with the message.
    s_Errors.clear();
    // Index 40 lies far outside the outline's four vertices.
    edited.GetBillboardForEdit().indices[0] = 40;
    Manager().BeforeRender(BillboardCameraView());
    EXPECT_EQ(nullptr, Manager().FindAssetData(edited.GetInstanceID())->batch);
    EXPECT_TRUE(LoggedErrorContaining("Billboard asset 'Edited' has invalid geometry"));

    // A destroyed asset leaves its batch.
    DestroySingleObject(&mate);
    Manager().BeforeRender(BillboardCameraView());
    // Mate was destroyed without being unregistered, and its batch goes with it. Edited had
    // already left its own batch, so none remains.
    EXPECT_EQ(0, Manager().GetBatchCount());
}

TEST_F(BillboardBatchManagerTest, ASubmissionDrawsOneBatchAndFencesTheShapesItRead)
{
    Orvex::Material& material = NewMaterial();
    BillboardAsset& quad = NewAsset("Quad", 1, &material);
    BillboardAsset& triangle = NewAsset("Triangle", 1, &material, 3, {0, 1, 2});
    Manager().Register(PPtr<BillboardAsset>(&quad));
    Manager().Register(PPtr<BillboardAsset>(&triangle));
    Orvex::Material* batch = Manager().GetMaterial(PPtr<BillboardAsset>(&quad));
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    // The source material is refused: a batch is recognised by the material that GetMaterial
    // returned.
    EXPECT_FALSE(Manager().BeginBatch(&material, channels));
    ASSERT_TRUE(Manager().BeginBatch(batch, channels));
    // Added before the quad although it sits in slot 1. Instances are drawn in the order they were
    // added, not in slot order.
    Manager().AddBatchInstance(PPtr<BillboardAsset>(&triangle), Vector3f(1, 2, 3), 2, 3, 0.5f, 0);
    Manager().AddBatchInstance(PPtr<BillboardAsset>(&quad), Vector3f(4, 5, 6), 1, 1, 0, 0);
    Manager().AddBatchInstance(PPtr<BillboardAsset>(), Vector3f(), 1, 1, 0, 0); // in no slot
    m_Device->log.clear();
    Manager().EndBatchAndSubmit();

    // The fence comes after the draw, so passing it means the render thread has finished reading
    // the shapes.
    EXPECT_EQ((std::vector<std::string>{"BeginDynamicBatching", "DynamicBatchBillboards",
                                        "EndDynamicBatching", "InsertCPUFence"}),
              m_Device->Calls({"BeginDynamicBatching", "DynamicBatchBillboards", "EndDynamicBatching",
                               "InsertCPUFence"}));
    EXPECT_EQ(1u, m_Device->fences);
    // 12 bytes of position, 4 of colour, 8 for the outline corner and 16 for the instance's four
    // values.
    EXPECT_EQ(40u, m_Device->batchStride);
    EXPECT_EQ((unsigned)kBillboardVertexChannels, m_Device->batchChannels);
    // Triangle and quad together: 3 + 4 vertices and, below, 3 + 6 indices.
    EXPECT_EQ(std::vector<unsigned long>{7}, m_Device->batchVertices);
    EXPECT_EQ(std::vector<unsigned long>{9}, m_Device->batchIndices);
    // Two instances of 8 words each; the one without an asset was not queued.
    EXPECT_EQ(std::vector<int>{16}, m_Device->batchWordCounts);
    EXPECT_EQ(1u, Manager().FindAssetData(quad.GetInstanceID())->fence);

    TestDynamicVBO& vbo = m_Device->GetTestDynamicVBO();
    EXPECT_EQ(7u, vbo.releasedVertices);
    EXPECT_EQ(9u, vbo.releasedIndices);
    EXPECT_EQ(1, vbo.draws);
    // The quad's indices are shifted by the 3 vertices of the triangle written before it.
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 3, 4, 5, 3, 5, 6}),
              std::vector<UInt16>(vbo.indices.begin(), vbo.indices.begin() + 9));
    // The fourth vertex is the quad's first: its position, slot 0 in alpha, its corner, its values.
    float v[10];
    // Skips the triangle's three vertices of 40 bytes. Seen as floats, 0 to 2 are the position, 3
    // is the colour, 4 and 5 the corner, and 6 to 9 the instance's values.
    memcpy(v, vbo.vertices.data() + 3 * 40, 40);
    EXPECT_EQ(4.0f, v[0]);
    EXPECT_EQ(6.0f, v[2]);
    const UInt8* color = vbo.vertices.data() + 3 * 40 + 12;
    EXPECT_EQ((std::vector<UInt8>{0, 0, 0, 0}), std::vector<UInt8>(color, color + 4));
    const UInt8* triangleColor = vbo.vertices.data() + 12;
    EXPECT_EQ((std::vector<UInt8>{0, 0, 0, 1}), std::vector<UInt8>(triangleColor, triangleColor + 4));
    memcpy(v, vbo.vertices.data(), 40);
    EXPECT_EQ((std::vector<float>{1, 2, 3}), std::vector<float>(v, v + 3));
    EXPECT_EQ((std::vector<float>{2, 3, 0.5f, 0}), std::vector<float>(v + 6, v + 10));

    // Without a current batch nothing is queued or drawn.
    m_Device->log.clear();
    // EndBatchAndSubmit closed the batch, so this instance has nowhere to go.
    Manager().AddBatchInstance(PPtr<BillboardAsset>(&quad), Vector3f(), 1, 1, 0, 0);
    Manager().EndBatchAndSubmit();
    EXPECT_TRUE(m_Device->Calls({"BeginDynamicBatching", "InsertCPUFence"}).empty());

    // Leaving waits for the render thread to pass the submission.
    Manager().Unregister(PPtr<BillboardAsset>(&quad));
    Manager().PurgeUnreferencedBillboardAssets();
    // The purge waits on fence 1, the one stored in the quad's entry. Freeing the shape earlier
    // would pull it away from a render thread that may still be reading it.
    EXPECT_EQ(std::vector<UInt32>{1}, m_Device->waited);
}

TEST_F(BillboardBatchManagerTest, TransformBillboardsWritesEachInstanceFromItsSlotsShape)
{
    // Five corners and seven indices: vertices go in pairs and one alone, indices in fours, a
    // pair and one alone.
    Billboard shape(kMemTempAlloc);
    const Vector2f corners[5] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1),
                                 Vector2f(0.5f, 2)};
    shape.vertices.assign(corners, corners + 5);
    const UInt16 shapeIndices[7] = {0, 2, 1, 0, 3, 2, 4};
    shape.indices.assign(shapeIndices, shapeIndices + 7);
    // The table is indexed by slot; slot 1 is the only one with a shape.
    const Billboard* shapes[4] = {nullptr, &shape, nullptr, nullptr};
    // Slot 1 with other bytes set, an empty slot, a slot past the shapes.
    const UInt32 slotWords[3] = {0x01020304u, 0x00000000u, 0x07000000u};
    std::vector<UInt32> words;
    for (UInt32 slotWord : slotWords)
    {
        const float values[8] = {1, 2, 3, 0, 5, 6, 7, 8};
        UInt32 bits[8];
        memcpy(bits, values, sizeof(bits));
        // The slot word replaces the fourth float as raw bits. Copying through UInt32 keeps the
        // pattern intact, where a numeric conversion to float would change it.
        bits[3] = slotWord;
        words.insert(words.end(), bits, bits + 8);
    }
    // One vertex and one index more than the shape needs, filled with a marker so that a write
    // past the end shows up.
    std::vector<UInt8> vertices(40 * 6, 0xEE);
    std::vector<UInt16> indices(8, 0xEEEE);
    int vertexCount = -1, indexCount = -1;
    // Indices start at vertex 10. The word count of 24 + 3 = 27 still makes three instances, as
    // the incomplete fourth has to be ignored.
    const int taken = BillboardBatchManager::TransformBillboards(
        vertices.data(), indices.data(), 10, shapes, 4, reinterpret_cast<const float*>(words.data()),
        (int)words.size() + 3, vertexCount, indexCount);
    // Instances without a shape are skipped and not counted, so one of the three is taken.
    EXPECT_EQ(1, taken);
    EXPECT_EQ(5, vertexCount);
    EXPECT_EQ(7, indexCount);
    // Every index is raised by 10, so 0, 2, 1 becomes 10, 12, 11; the eighth entry keeps its
    // marker.
    EXPECT_EQ((std::vector<UInt16>{10, 12, 11, 10, 13, 12, 14, 0xEEEE}), indices);
    for (int v = 0; v < 5; ++v)
    {
        SCOPED_TRACE(v);
        float vertex[10];
        memcpy(vertex, &vertices[(size_t)v * 40], 40);
        EXPECT_EQ((std::vector<float>{1, 2, 3}), std::vector<float>(vertex, vertex + 3));
        // The colour word's first and third bytes trade places.
        EXPECT_EQ((std::vector<UInt8>{0x02, 0x03, 0x04, 0x01}),
                  std::vector<UInt8>(&vertices[(size_t)v * 40 + 12], &vertices[(size_t)v * 40 + 16]));
        EXPECT_EQ((std::vector<float>{corners[v].x, corners[v].y, 5, 6, 7, 8}),
                  std::vector<float>(vertex + 4, vertex + 10));
    }
    // The sixth vertex is untouched: an odd last vertex must not be written as if it were a pair.
    EXPECT_EQ(std::vector<UInt8>(40, 0xEE), std::vector<UInt8>(vertices.begin() + 5 * 40, vertices.end()));
}
} // namespace
