// The billboard asset's and billboard renderer's calls: the asset's size, counts and material, the
// meshes a billboard is drawn or previewed with, its material properties for one camera, and the
// renderer's asset.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/BillboardAsset.h"
#include "Runtime/Graphics/BillboardBatchManager.h"
#include "Runtime/Graphics/BillboardRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <cmath>

namespace
{
// Short names for the two kinds of self argument used below, the asset and the renderer.
typedef ReadOnlyScriptingObjectOfType<BillboardAsset> BillboardAssetArgument;
typedef ReadOnlyScriptingObjectOfType<BillboardRenderer> BillboardRendererArgument;

// Not equal, so that NaN always counts as a change.
inline bool BillboardValueDiffers(float stored, float value)
{
    // With NaN on either side the equality is false and the result true, so a NaN is passed on at
    // every set. Positive and negative zero compare equal, so switching between them counts as no
    // change.
    return !(stored == value);
}

float BillboardAsset_Get_Custom_PropWidth(BillboardAssetArgument self)
{
    return self->GetWidth();
}

void BillboardAsset_Set_Custom_PropWidth(BillboardAssetArgument self, float value)
{
    BillboardAsset& asset = self.GetReference();
    // Setting the value already stored does not reach SetWidth: a width of 2 set to 2 again ends
    // here. Height and bottom follow the same pattern.
    if (BillboardValueDiffers(asset.GetWidth(), value))
        asset.SetWidth(value);
}

float BillboardAsset_Get_Custom_PropHeight(BillboardAssetArgument self)
{
    return self->GetHeight();
}

void BillboardAsset_Set_Custom_PropHeight(BillboardAssetArgument self, float value)
{
    BillboardAsset& asset = self.GetReference();
    // Exact comparison with no tolerance, so even the smallest representable change in height is
    // stored.
    if (BillboardValueDiffers(asset.GetHeight(), value))
        asset.SetHeight(value);
}

float BillboardAsset_Get_Custom_PropBottom(BillboardAssetArgument self)
{
    return self->GetBottom();
}

void BillboardAsset_Set_Custom_PropBottom(BillboardAssetArgument self, float value)
{
    BillboardAsset& asset = self.GetReference();
    // The bottom shifts the quad vertically: the preview mesh adds it to each y after the height
    // has been applied.
    if (BillboardValueDiffers(asset.GetBottom(), value))
        asset.SetBottom(value);
}

// The image, vertex and index counts can only be read through these bindings; no setter is
// registered for them.
int BillboardAsset_Get_Custom_PropImageCount(BillboardAssetArgument self)
{
    return self->GetImageCount();
}

int BillboardAsset_Get_Custom_PropVertexCount(BillboardAssetArgument self)
{
    return self->GetVertexCount();
}

int BillboardAsset_Get_Custom_PropIndexCount(BillboardAssetArgument self)
{
    return self->GetIndexCount();
}

MonoObject* BillboardAsset_Get_Custom_PropMaterial(BillboardAssetArgument self)
{
    // The cast turns what GetMaterial returns into a plain Material pointer, the form the wrapper
    // lookup is given.
    return Scripting::ScriptingWrapperFor(static_cast<Orvex::Material*>(self->GetMaterial()));
}

void BillboardAsset_Set_Custom_PropMaterial(BillboardAssetArgument self,
                                            ReadOnlyScriptingObjectOfType<Orvex::Material> material)
{
    BillboardAsset& asset = self.GetReference();
    Orvex::Material* current = asset.GetMaterial();
    Orvex::Material* given = material.GetPtr();
    // Compares resolved pointers. Assigning null while the current material already resolves to
    // null therefore changes nothing and keeps the stored reference as it is.
    if (current == given)
        return;
    // The asset refers to its material by instance ID, not by pointer, and ID 0 means no material.
    // Setting null over a live material therefore stores a reference with ID 0.
    asset.SetMaterial(PPtr<Orvex::Material>(given != nullptr ? given->GetInstanceID() : 0));
}

// Shared last step of both mesh builders. The count is the number of indices, not triangles, so
// two triangles are passed as 6.
void SetBillboardTriangles(Mesh& mesh, const UInt32* indices, unsigned count)
{
    // Index data goes into submesh 0, so the mesh needs at least one. A mesh that has more keeps
    // its count, and only the first submesh gets the billboard's triangles.
    if (mesh.GetSubMeshCount() < 1)
        mesh.SetSubMeshCount(1);
    mesh.SetIndices(indices, count, 0, kPrimitiveTriangles);
}

// Fills the mesh so that the billboard's own vertices travel in texture coordinate set 0, while
// every position is the origin. The mesh has no usable shape by itself; the preview builder below
// is the one that computes real positions.
void MakeBillboardRenderMesh(const Billboard& billboard, Mesh& mesh)
{
    const size_t n = billboard.vertices.size();
    dynamic_array<Vector3f> positions(n, Vector3f(0.0f, 0.0f, 0.0f), kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(n, ColorRGBA32(), kMemTempAlloc);
    // Positions, colours and texture coordinates are all given with the same n, so each vertex has
    // an entry in every channel. The arrays are temporary and die with this function.
    mesh.SetVertices(positions.data(), n);
    mesh.SetColors(colors.data(), n);
    mesh.SetUv(0, billboard.vertices.data(), n);
    dynamic_array<UInt32> indices(billboard.indices.size(), kMemTempAlloc);
    // Copies the indices one by one into a 32-bit array, the element type SetBillboardTriangles
    // takes.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = billboard.indices[i];
    SetBillboardTriangles(mesh, indices.data(), (unsigned)indices.size());
}

void BillboardAsset_CUSTOM_MakeRenderMesh(BillboardAssetArgument self,
                                          ReadOnlyScriptingObjectOfType<Mesh> mesh)
{
    BillboardAsset& asset = self.GetReference();
    // Asset and mesh are both resolved before the builder starts, so no vertex is written until
    // both arguments are known.
    Mesh& target = mesh.GetReference();
    MakeBillboardRenderMesh(asset.GetBillboard(), target);
}

void BillboardAsset_CUSTOM_MakeMaterialProperties(
    BillboardAssetArgument self, ScriptingObjectWithIntPtrField<MaterialPropertyBlock> properties,
    ReadOnlyScriptingObjectOfType<Camera> camera, float x, float y, float z)
{
    MaterialPropertyBlock& block = properties.GetReference();
    Camera& view = camera.GetReference();
    // Gathers the three camera values the batch manager wants: culling mask, camera-to-world
    // matrix and the immediate objects. The block, the camera and this view are all prepared
    // before the manager is called.
    BillboardCameraView cameraView;
    cameraView.cullingMask = view.GetCullingMask();
    cameraView.cameraToWorld = view.GetCameraToWorldMatrix();
    cameraView.renderImmediateObjects = view.GetRenderImmediateObjects();
    // An asset that no longer resolves leaves the block empty.
    GetBillboardBatchManager().MakeTempProperties(block, cameraView,
                                                  PPtr<BillboardAsset>(self.GetInstanceID()), x, y, z, 0.0f);
}

// Front faces towards +z, then the same vertices facing -z with the winding reversed. Only whole
// triangles are written, and the indices stay 32-bit so that the mesh's range check sees them.
void MakeBillboardPreviewMesh(const Billboard& billboard, Mesh& mesh)
{
    const size_t n = billboard.vertices.size();
    // Integer division drops a trailing partial triangle: 8 indices give 2 triangles, so 6 are
    // used and 2 ignored.
    const size_t triangles = billboard.indices.size() / 3;
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<Vector3f> normals(kMemTempAlloc);
    // Room for front and back copies. The memory starts uninitialised, which works because the
    // loop writes slot i and slot n + i for every i below n, covering all 2n.
    positions.resize_uninitialized(2 * n);
    normals.resize_uninitialized(2 * n);
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& uv = billboard.vertices[i];
        // Centres the quad on x and raises it from the bottom. With width 2, height 3 and bottom
        // -0.5, the vertex (1, 0) becomes (1, -0.5, 0) and (0, 1) becomes (-1, 2.5, 0).
        const Vector3f position((uv.x - 0.5f) * billboard.width, uv.y * billboard.height + billboard.bottom,
                                0.0f);
        positions[i] = position;
        // The back copy has the same position but needs its own vertex, because its normal points
        // the other way and one vertex can hold only one normal.
        positions[n + i] = position;
        normals[i] = Vector3f(0.0f, 0.0f, 1.0f);
        normals[n + i] = Vector3f(0.0f, 0.0f, -1.0f);
    }
    mesh.SetVertices(positions.data(), 2 * n);
    mesh.SetNormals(normals.data(), 2 * n);
    const size_t whole = triangles * 3;
    dynamic_array<UInt32> indices(kMemTempAlloc);
    // Front triangles take the first half of the array and back triangles the second. For 2
    // triangles, whole is 6 and the array holds 12.
    indices.resize_uninitialized(2 * whole);
    // Distance from a front vertex to its back twin: with 4 vertices, front index 1 has its twin
    // at 5.
    const UInt32 back = (UInt32)n;
    for (size_t t = 0; t < triangles; ++t)
    {
        const UInt32 a = billboard.indices[3 * t];
        const UInt32 b = billboard.indices[3 * t + 1];
        const UInt32 c = billboard.indices[3 * t + 2];
        indices[3 * t] = a;
        indices[3 * t + 1] = b;
        indices[3 * t + 2] = c;
        // First and last corner change places, which turns the winding round. With 4 vertices the
        // front triangle 0, 1, 2 gets the back triangle 6, 5, 4. Adding the offset without the
        // swap would leave the back triangle wound like the front one, against its normal.
        indices[whole + 3 * t] = c + back;
        indices[whole + 3 * t + 1] = b + back;
        indices[whole + 3 * t + 2] = a + back;
    }
    SetBillboardTriangles(mesh, indices.data(), (unsigned)indices.size());
}

void BillboardAsset_CUSTOM_MakePreviewMesh(BillboardAssetArgument self,
                                           ReadOnlyScriptingObjectOfType<Mesh> mesh)
{
    // Same shape as the render mesh call: resolve both arguments, then let the builder overwrite
    // the target mesh.
    BillboardAsset& asset = self.GetReference();
    Mesh& target = mesh.GetReference();
    MakeBillboardPreviewMesh(asset.GetBillboard(), target);
}

MonoObject* BillboardRenderer_Get_Custom_PropBillboard(BillboardRendererArgument self)
{
    return Scripting::ScriptingWrapperFor(static_cast<BillboardAsset*>(self->GetBillboard()));
}

void BillboardRenderer_Set_Custom_PropBillboard(BillboardRendererArgument self,
                                                ReadOnlyScriptingObjectOfType<BillboardAsset> asset)
{
    // Takes the instance ID from the wrapper without resolving the asset, and the renderer keeps a
    // reference by ID. This differs from the material setter, which compares pointers first and
    // skips an unchanged value.
    self->SetBillboard(PPtr<BillboardAsset>(asset.GetInstanceID()));
}

// Asset and renderer calls share one table. It has no closing null, because the registration loop
// below runs by count.
const char* const s_BillboardRendererBindings_IcallNames[] = {
    "OrvexEngine.BillboardAsset::get_width",
    "OrvexEngine.BillboardAsset::set_width",
    "OrvexEngine.BillboardAsset::get_height",
    "OrvexEngine.BillboardAsset::set_height",
    "OrvexEngine.BillboardAsset::get_bottom",
    "OrvexEngine.BillboardAsset::set_bottom",
    "OrvexEngine.BillboardAsset::get_imageCount",
    "OrvexEngine.BillboardAsset::get_vertexCount",
    "OrvexEngine.BillboardAsset::get_indexCount",
    "OrvexEngine.BillboardAsset::get_material",
    "OrvexEngine.BillboardAsset::set_material",
    "OrvexEngine.BillboardAsset::MakeRenderMesh",
    "OrvexEngine.BillboardAsset::MakeMaterialProperties",
    "OrvexEngine.BillboardAsset::MakePreviewMesh",
    "OrvexEngine.BillboardRenderer::get_billboard",
    "OrvexEngine.BillboardRenderer::set_billboard",
};

// Must follow the names row by row. Width, height and bottom have identical signatures, so nothing
// but the order keeps them apart.
const void* const s_BillboardRendererBindings_IcallFuncs[] = {
    (const void*)&BillboardAsset_Get_Custom_PropWidth,
    (const void*)&BillboardAsset_Set_Custom_PropWidth,
    (const void*)&BillboardAsset_Get_Custom_PropHeight,
    (const void*)&BillboardAsset_Set_Custom_PropHeight,
    (const void*)&BillboardAsset_Get_Custom_PropBottom,
    (const void*)&BillboardAsset_Set_Custom_PropBottom,
    (const void*)&BillboardAsset_Get_Custom_PropImageCount,
    (const void*)&BillboardAsset_Get_Custom_PropVertexCount,
    (const void*)&BillboardAsset_Get_Custom_PropIndexCount,
    (const void*)&BillboardAsset_Get_Custom_PropMaterial,
    (const void*)&BillboardAsset_Set_Custom_PropMaterial,
    (const void*)&BillboardAsset_CUSTOM_MakeRenderMesh,
    (const void*)&BillboardAsset_CUSTOM_MakeMaterialProperties,
    (const void*)&BillboardAsset_CUSTOM_MakePreviewMesh,
    (const void*)&BillboardRenderer_Get_Custom_PropBillboard,
    (const void*)&BillboardRenderer_Set_Custom_PropBillboard,
};

// Plain equality and not one more, because this name table is not null-terminated.
static_assert(sizeof(s_BillboardRendererBindings_IcallNames) /
                      sizeof(s_BillboardRendererBindings_IcallNames[0]) ==
                  sizeof(s_BillboardRendererBindings_IcallFuncs) /
                      sizeof(s_BillboardRendererBindings_IcallFuncs[0]),
              "every name has its function");
} // namespace

void ExportBillboardRendererBindings()
{
    const size_t count =
        sizeof(s_BillboardRendererBindings_IcallNames) / sizeof(s_BillboardRendererBindings_IcallNames[0]);
    // Registers each pair on its own instead of handing over whole tables. The count is taken from
    // the names, and the assertion above makes it valid for the functions too.
    for (size_t i = 0; i < count; ++i)
        RegisterInternalCall(s_BillboardRendererBindings_IcallNames[i],
                             s_BillboardRendererBindings_IcallFuncs[i]);
}
