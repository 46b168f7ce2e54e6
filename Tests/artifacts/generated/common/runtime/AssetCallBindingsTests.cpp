/*
 * Runs the script calls for text assets, billboards, material property blocks and the editor-only
 * helpers through managed sample methods, and compares the one string each sample returns. Tests
 * build native objects, pass their wrappers to a sample, then often read the native side again to
 * see what the calls left there. The billboard tests share one hand-filled shape, whose numbers
 * explain the expected counts, texture coordinates and mesh positions. Exceptions appear in the
 * strings as a type and a quoted message, so the message tells which check fired first.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/BillboardAsset.h"
#include "Runtime/Graphics/BillboardRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/TextAsset/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class AssetCallBindingsTest : public ScriptingRuntimeTest
{
  protected:
    void SetUp() override
    {
        ScriptingRuntimeTest::SetUp();
        LoadedMonoManager();
    }

    static MonoObject* Wrap(Object* object) { return Scripting::ScriptingWrapperFor(object); }

    // Arguments are passed as raw pointers in the order of the managed method's parameters;
    // nothing here checks their types or number.
    static std::string Sample(const char* method, std::vector<void*> arguments)
    {
        return CallStaticForString("AssetCallSamples", method, std::move(arguments));
    }

    static Orvex::Material& NewMaterial(const char* name)
    {
        Orvex::Material& material = *static_cast<Orvex::Material*>(ProduceNew(21));
        material.SetName(name);
        return material;
    }

    // Width 2, height 4, bottom 1; four outline vertices, two triangles, one image.
    static BillboardAsset& NewBillboard(Orvex::Material& material)
    {
        BillboardAsset& asset = *static_cast<BillboardAsset*>(ProduceNew(BillboardAsset::GetClassIDStatic()));
        asset.SetName("Tree Card");
        // Fills the native shape directly, without the script setters, so tests of those setters
        // start from known values.
        Billboard& shape = asset.GetBillboardForEdit();
        shape.width = 2.0f;
        shape.height = 4.0f;
        shape.bottom = 1.0f;
        // Outline points are fractions of the card. A corner lands at x = (u - 0.5) * width and y
        // = bottom + v * height, so (0.25, 0.5) becomes (-0.5, 3), the first preview position
        // checked below.
        shape.vertices.push_back(Vector2f(0.25f, 0.5f));
        shape.vertices.push_back(Vector2f(1.0f, 0.0f));
        shape.vertices.push_back(Vector2f(1.0f, 1.0f));
        shape.vertices.push_back(Vector2f(0.0f, 1.0f));
        // Both triangles share the edge from 0 to 2, which splits the four-cornered outline into
        // 0-1-2 and 0-2-3.
        for (UInt16 index : {0, 1, 2, 0, 2, 3})
            shape.indices.push_back(index);
        shape.imageTexCoords.push_back(Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
        // Parallel to imageTexCoords: one flag for the one image.
        shape.rotated.push_back(0);
        shape.material = PPtr<Orvex::Material>(&material);
        return asset;
    }
};

TEST_F(AssetCallBindingsTest, TextAssetsReadTextToTheFirstZeroAndEveryByte)
{
    TextAsset& asset = *static_cast<TextAsset*>(ProduceNew(TextAsset::GetClassIDStatic()));
    // The explicit length 5 keeps the zero and the "cd" behind it; built from the literal alone,
    // the string would end after "ab".
    asset.SetScriptDontDirty(std::string("ab\0cd", 5));
    EXPECT_EQ("ab 5 0", Sample("TextOf", {Wrap(&asset)}));
}

TEST_F(AssetCallBindingsTest, GizmoAndUndoCallsDoNothingAndTheGettersAnswerFixedValues)
{
    EXPECT_EQ("1 1 1 1 111100 none", Sample("EditorCalls", {}));
}

TEST_F(AssetCallBindingsTest, BillboardSettersCountsAndMaterial)
{
    Orvex::Material& tint = NewMaterial("Sample Tint");
    Orvex::Material& other = NewMaterial("Other");
    BillboardAsset& asset = NewBillboard(tint);
    // The 1, 4 and 6 are the image, vertex and index counts from NewBillboard. NaN comes back as
    // it is, so the setter does not reject or replace it.
    EXPECT_EQ("2 NaN 1.5 1 4 6 Sample Tint Other True", Sample("Accessors", {Wrap(&asset), Wrap(&other)}));
    // The sample finishes with no material assigned, which the native pointer shows as instance ID
    // 0.
    EXPECT_EQ(0, asset.GetMaterial().GetInstanceID());
}

TEST_F(AssetCallBindingsTest, BillboardMeshesAreTheOutlineAndItsTwoSidedPreview)
{
    Orvex::Material& tint = NewMaterial("Sample Tint");
    BillboardAsset& asset = NewBillboard(tint);
    Mesh& render = *static_cast<Mesh*>(ProduceNew(Mesh::GetClassIDStatic()));
    Mesh& preview = *static_cast<Mesh*>(ProduceNew(Mesh::GetClassIDStatic()));
    // The two exceptions come from failing calls inside the sample; its successful calls fill
    // render and preview, which are examined next.
    EXPECT_EQ("System.NullReferenceException \"\" System.NullReferenceException \"\"",
              Sample("Meshes", {Wrap(&asset), Wrap(&render), Wrap(&preview)}));

    // Stops the test on a wrong count, because the extraction below writes through a raw pointer
    // into a vector sized for four.
    ASSERT_EQ(4u, render.GetVertexCount());
    std::vector<Vector3f> positions(4);
    render.ExtractVertexArray(positions.data());
    // The outline mesh carries its shape in the texture coordinates and leaves the positions at
    // zero.
    for (const Vector3f& p : positions)
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), p);
    // Starts from a non-zero colour, so reading zeros proves that the extraction wrote them.
    std::vector<ColorRGBA32> colors(4, ColorRGBA32(9, 9, 9, 9));
    render.ExtractColorArray(colors.data());
    for (const ColorRGBA32& c : colors)
        EXPECT_EQ(0u, c.GetUInt32());
    std::vector<float> uv(8);
    render.ExtractUvArray(0, uv.data(), 2);
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f, 1, 0, 1, 1, 0, 1}), uv);
    ASSERT_EQ(6u, render.GetTotalIndexCount());
    EXPECT_EQ(2u, render.GetSubMesh(0).indexCount / 3);

    // Four front vertices followed by four back ones: vertex i + 4 repeats the position of vertex
    // i with the opposite normal.
    ASSERT_EQ(8u, preview.GetVertexCount());
    std::vector<Vector3f> front(8), normals(8);
    preview.ExtractVertexArray(front.data());
    preview.ExtractNormalArray(normals.data());
    EXPECT_EQ(Vector3f(-0.5f, 3.0f, 0.0f), front[0]);
    EXPECT_EQ(Vector3f(-0.5f, 3.0f, 0.0f), front[4]);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), normals[0]);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, -1.0f), normals[4]);
    ASSERT_EQ(12u, preview.GetTotalIndexCount());
    const UInt16* indices = preview.GetIndexBuffer16();
    // The back triangles are the front ones shifted by 4 and reversed: 0, 1, 2 becomes 6, 5, 4,
    // and 0, 2, 3 becomes 7, 6, 4. The reversed winding makes them face the other way.
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 0, 2, 3, 6, 5, 4, 7, 6, 4}),
              std::vector<UInt16>(indices, indices + 12));

    // Only whole triangles are mirrored: 7 indices make 2 triangles, 12 indices.
    asset.GetBillboardForEdit().indices.push_back(1);
    EXPECT_EQ("System.NullReferenceException \"\" System.NullReferenceException \"\"",
              Sample("Meshes", {Wrap(&asset), Wrap(&render), Wrap(&preview)}));
    EXPECT_EQ(12u, preview.GetTotalIndexCount());
}

TEST_F(AssetCallBindingsTest, MaterialPropertiesTestTheBlockBeforeTheCameraAndEmptyForAGoneAsset)
{
    Orvex::Material& tint = NewMaterial("Sample Tint");
    BillboardAsset& asset = NewBillboard(tint);
    Orvex::GameObject& holder = CreateGameObject("View", "Transform", "Camera", nullptr);
    Camera* camera = holder.QueryComponent<Camera>();
    ASSERT_NE(nullptr, camera);

    // The block lives on the stack and the managed handle merely points at it. The slot is emptied
    // at the end of the test, or the handle would outlast the block with a dangling pointer.
    MaterialPropertyBlock block;
    MonoObject* handle = scripting_object_new(
        scripting_class_from_fullname(kEngineAssemblyName, "OrvexEngine", "MaterialPropertyBlock"));
    ASSERT_NE(nullptr, handle);
    *NativeWrapperPointerSlot(handle) = &block;
    EXPECT_EQ("System.NullReferenceException \"GetRef\" System.NullReferenceException \"\" none",
              Sample("Properties", {Wrap(&asset), handle, Wrap(camera)}));
    EXPECT_FALSE(block.IsEmpty());

    // The wrapper is taken while the asset still exists, so the sample can be given one whose
    // native object is gone.
    MonoObject* wrapper = Wrap(&asset);
    DestroySingleObject(&asset);
    EXPECT_EQ("System.NullReferenceException \"GetRef\" System.NullReferenceException \"\" none",
              Sample("Properties", {wrapper, handle, Wrap(camera)}));
    // The answers match those for the live asset, but the block filled by the first run is now
    // empty: a gone asset clears the old properties instead of leaving them.
    EXPECT_TRUE(block.IsEmpty());
    *NativeWrapperPointerSlot(handle) = nullptr;
}

TEST_F(AssetCallBindingsTest, BillboardRenderersTakeTheirAssetByInstanceID)
{
    Orvex::Material& tint = NewMaterial("Sample Tint");
    BillboardAsset& asset = NewBillboard(tint);
    // The null pointer ends the variable-length list of component names.
    Orvex::GameObject& holder = CreateGameObject("Tree", "Transform", "BillboardRenderer", nullptr);
    BillboardRenderer* renderer = holder.QueryComponent<BillboardRenderer>();
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ("none Tree Card True", Sample("RendererCalls", {Wrap(renderer), Wrap(&asset)}));
    // The sample ends by clearing the billboard, so the renderer holds instance ID 0 although the
    // asset still exists.
    EXPECT_EQ(0, renderer->GetBillboard().GetInstanceID());
}
} // namespace
