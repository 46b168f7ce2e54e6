// The renderer-family calls: the occlusion boxes, the skinned mesh renderer, the lens flare, the
// renderer's materials, shadows, lightmaps, probes, sorting and static-batch state, the projector,
// the skybox component, the trail renderer and the line renderer. A wrapper ID is the instance ID
// a managed wrapper keeps (readable after its object is gone); an object ID is that of the live
// object it points at (0 once destroyed).
#include "artifacts/generated/common/runtime/GraphicsBindingTables.h"

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/GameObjectBounds.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <algorithm>
#include <cstddef>

namespace
{
// A managed argument arrives as a wrapper and is resolved to its native object when the call uses
// it: through the arrow, GetReference or GetPtr. Most calls here then do one thing on that object.
// What differs between them is how a reference to another object travels: as a pointer, as a
// wrapper ID or as an object ID. That choice decides what is stored when the object has been
// destroyed, so keep it when changing a setter.
typedef ReadOnlyScriptingObjectOfType<Renderer> RendererArgument;
typedef ReadOnlyScriptingObjectOfType<LineRenderer> LineArgument;
typedef ReadOnlyScriptingObjectOfType<LensFlare> LensFlareArgument;

// Shared by the two material array getters, so that both hand scripts an array with the same
// element class. The slots hold references, hence the pointer-sized element.
MonoArray* NewMaterialArray(size_t count)
{
    return scripting_array_new(Scripting::ClassIDToScriptingType(Orvex::Material::GetClassIDStatic()),
                               sizeof(MonoObject*), count);
}

typedef ReadOnlyScriptingObjectOfType<SkinnedMeshRenderer> SkinnedArgument;
typedef ReadOnlyScriptingObjectOfType<TrailRenderer> TrailArgument;

// A stored reference dereferenced (loaded when not in memory) and wrapped; null for 0.
MonoObject* WrapperOfReference(int instanceID)
{
    return instanceID != 0 ? Scripting::GetScriptingWrapperForInstanceID(instanceID) : nullptr;
}
// Reads the native pointer kept in the wrapper instead of the ID kept there. That pointer is null
// once the object is destroyed, so the result falls to 0 where GetInstanceIDFromScriptingWrapper
// would still give the old ID.
int ObjectIDOf(MonoObject* wrapper)
{
    Object* object = static_cast<Object*>(ScriptingWrapperCachedPtr(wrapper));
    return object != nullptr ? object->GetInstanceID() : 0;
}

void OcclusionArea_CUSTOM_INTERNAL_get_center(ReadOnlyScriptingObjectOfType<OcclusionArea> self,
                                              Vector3f* value)
{
    *value = self->GetCenter();
}
void OcclusionArea_CUSTOM_INTERNAL_set_center(ReadOnlyScriptingObjectOfType<OcclusionArea> self,
                                              const Vector3f& value)
{
    self->SetCenter(value);
}
void OcclusionArea_CUSTOM_INTERNAL_get_size(ReadOnlyScriptingObjectOfType<OcclusionArea> self,
                                            Vector3f* value)
{
    *value = self->GetSize();
}
void OcclusionArea_CUSTOM_INTERNAL_set_size(ReadOnlyScriptingObjectOfType<OcclusionArea> self,
                                            const Vector3f& value)
{
    self->SetSize(value);
}
bool OcclusionPortal_Get_Custom_PropOpen(ReadOnlyScriptingObjectOfType<OcclusionPortal> self)
{
    return self->GetIsOpen();
}
// Through the portal's setter, which updates its gate.
void OcclusionPortal_Set_Custom_PropOpen(ReadOnlyScriptingObjectOfType<OcclusionPortal> self, bool value)
{
    self->SetIsOpen(value);
}

// Builds a new array on each call, so a script that changes an element must assign the array back
// through the setter for the renderer to see it.
MonoArray* SkinnedMeshRenderer_Get_Custom_PropBones(SkinnedArgument self)
{
    const dynamic_array<PPtr<Transform>>& bones = self->GetBones();
    MonoArray* array = scripting_array_new(Scripting::ClassIDToScriptingType(Transform::GetClassIDStatic()),
                                           sizeof(MonoObject*), bones.size());
    // An unset bone is written as null and not skipped: slot i of the array stays bone i of the
    // renderer, which is what a script needs to match bones by index.
    for (size_t i = 0; i < bones.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i,
                                                      WrapperOfReference(bones[i].GetInstanceID()));
    return array;
}
// By wrapper ID; a null array gives no bones.
void SkinnedMeshRenderer_Set_Custom_PropBones(SkinnedArgument self, MonoArray* bones)
{
    SkinnedMeshRenderer& renderer = self.GetReference();
    // The count is taken before the elements are touched. With a count of 0 the loop never reads
    // through the element pointer, which is how a null array gets by without a test of its own.
    const size_t count = ScriptingArrayLength(bones);
    MonoObject** elements = ScriptingArrayElements<MonoObject*>(bones);
    dynamic_array<PPtr<Transform>> list(kMemTempAlloc);
    // The new slots hold no valid value until the loop has written them, so the loop must cover
    // the whole count and nothing may read the list before it ends.
    list.resize_uninitialized(count);
    // Reading the ID from the wrapper does not need the transform to be alive, so a destroyed bone
    // keeps its old ID here, while the root bone setter would store 0 for it.
    for (size_t i = 0; i < count; ++i)
        list[i] = PPtr<Transform>(Scripting::GetInstanceIDFromScriptingWrapper(elements[i]));
    // The list goes over in one call after it is complete, so the renderer is never given a
    // half-filled set of bones.
    renderer.SetBones(list);
}
MonoObject* SkinnedMeshRenderer_Get_Custom_PropRootBone(SkinnedArgument self)
{
    // Works from the stored ID, so a root bone that is not in memory can still be loaded. An ID of
    // 0 comes back as null.
    return WrapperOfReference(self->GetRootBone().GetInstanceID());
}
// By object ID: a destroyed transform stores 0.
void SkinnedMeshRenderer_Set_Custom_PropRootBone(SkinnedArgument self, MonoObject* root)
{
    self->SetRootBone(PPtr<Transform>(ObjectIDOf(root)));
}
int SkinnedMeshRenderer_Get_Custom_PropQuality(SkinnedArgument self)
{
    return self->GetQuality();
}
void SkinnedMeshRenderer_Set_Custom_PropQuality(SkinnedArgument self, int value)
{
    self->SetQuality(value);
}
MonoObject* SkinnedMeshRenderer_Get_Custom_PropSharedMesh(SkinnedArgument self)
{
    // The mesh getter returns an object, not a reference, so it is wrapped from its pointer. The
    // bones and the root bone go by ID through WrapperOfReference instead.
    return Scripting::ScriptingWrapperFor(self->GetMesh());
}
void SkinnedMeshRenderer_Set_Custom_PropSharedMesh(SkinnedArgument self,
                                                   ReadOnlyScriptingObjectOfType<Mesh> mesh)
{
    // Passes the resolved pointer, not the wrapper ID. Compare BakeMesh, which takes its mesh by
    // reference because it needs an actual mesh to write to.
    self->SetMesh(mesh.GetPtr());
}
bool SkinnedMeshRenderer_Get_Custom_PropUpdateWhenOffscreen(SkinnedArgument self)
{
    return self->GetUpdateWhenOffscreen();
}
void SkinnedMeshRenderer_Set_Custom_PropUpdateWhenOffscreen(SkinnedArgument self, bool value)
{
    self->SetUpdateWhenOffscreen(value);
}
void SkinnedMeshRenderer_CUSTOM_INTERNAL_get_localBounds(SkinnedArgument self, AABB* value)
{
    // The box is filled in place through the reference; nothing is returned. The getter and the
    // setter reach the renderer through two differently named methods, so a change to one does not
    // carry over to the other.
    self->GetSkinnedMeshLocalAABB(*value);
}
void SkinnedMeshRenderer_CUSTOM_INTERNAL_set_localBounds(SkinnedArgument self, const AABB& value)
{
    self->SetLocalAABB(value);
}
// The argument is the destination: the renderer writes the baked result into the mesh the script
// supplies, and no new mesh is created in this call.
void SkinnedMeshRenderer_CUSTOM_BakeMesh(SkinnedArgument self, ReadOnlyScriptingObjectOfType<Mesh> mesh)
{
    // The renderer is resolved before the mesh, so self is dealt with first when both arguments
    // are unusable.
    SkinnedMeshRenderer& renderer = self.GetReference();
    renderer.BakeMesh(mesh.GetReference());
}
// The index goes on as unsigned: the renderer tests its range.
float SkinnedMeshRenderer_CUSTOM_GetBlendShapeWeight(SkinnedArgument self, int index)
{
    // The cast turns a negative index into a very large one: -1 becomes 4294967295. A single upper
    // bound test in the renderer therefore turns away negative indexes too.
    return self->GetBlendShapeWeight((unsigned)index);
}
void SkinnedMeshRenderer_CUSTOM_SetBlendShapeWeight(SkinnedArgument self, int index, float weight)
{
    // The same cast as in the getter, so both calls agree on which indexes are in range.
    self->SetBlendShapeWeight((unsigned)index, weight);
}

// Each setter goes through the component's, which refreshes its flare slot.
MonoObject* LensFlare_Get_Custom_PropFlare(LensFlareArgument self)
{
    return Scripting::ScriptingWrapperFor(self->GetFlare());
}
void LensFlare_Set_Custom_PropFlare(LensFlareArgument self, ReadOnlyScriptingObjectOfType<Flare> flare)
{
    // The flare is passed as a pointer, so the component gets the object itself and not the ID
    // held by the wrapper.
    self->SetFlare(flare.GetPtr());
}
float LensFlare_Get_Custom_PropBrightness(LensFlareArgument self)
{
    return self->GetBrightness();
}
void LensFlare_Set_Custom_PropBrightness(LensFlareArgument self, float value)
{
    self->SetBrightness(value);
}
float LensFlare_Get_Custom_PropFadeSpeed(LensFlareArgument self)
{
    return self->GetFadeSpeed();
}
void LensFlare_Set_Custom_PropFadeSpeed(LensFlareArgument self, float value)
{
    self->SetFadeSpeed(value);
}
void LensFlare_CUSTOM_INTERNAL_get_color(LensFlareArgument self, ColorRGBAf* value)
{
    *value = self->GetColor();
}
void LensFlare_CUSTOM_INTERNAL_set_color(LensFlareArgument self, const ColorRGBAf& value)
{
    self->SetColor(value);
}

bool Renderer_Get_Custom_PropEnabled(RendererArgument self)
{
    return self->GetEnabled();
}
void Renderer_Set_Custom_PropEnabled(RendererArgument self, bool value)
{
    self->SetEnabled(value);
}
// Unlike the shared material getter, this is not a plain read: it asks the renderer for its own
// instance of the material in slot 0, and that call can assign the instance to the slot. Use the
// shared getter where the stored material must stay as it is.
MonoObject* Renderer_Get_Custom_PropMaterial(RendererArgument self)
{
    return Scripting::ScriptingWrapperFor(self->GetAndAssignInstantiatedMaterial(0, false));
}
// Both setters of the first material store the wrapper ID, so a destroyed material keeps its ID.
void Renderer_Set_Custom_PropMaterial(RendererArgument self, MonoObject* material)
{
    Renderer& renderer = self.GetReference();
    // Makes sure slot 0 exists before it is written, and never shrinks the list. A renderer with 0
    // materials goes to max(0, 1) = 1; one with 3 stays at 3, and slots 1 and 2 keep their
    // materials.
    renderer.SetMaterialCount(std::max(renderer.GetMaterialCount(), 1));
    // The ID comes from the wrapper without a look at the object. The array setter below goes by
    // object ID instead, so the two store different values for a destroyed material.
    renderer.SetMaterial(PPtr<Orvex::Material>(Scripting::GetInstanceIDFromScriptingWrapper(material)), 0);
}
// Same effect as the material setter. The difference between the two properties lies in their
// getters only.
void Renderer_Set_Custom_PropSharedMaterial(RendererArgument self, MonoObject* material)
{
    Renderer_Set_Custom_PropMaterial(self, material);
}
MonoObject* Renderer_Get_Custom_PropSharedMaterial(RendererArgument self)
{
    Renderer& renderer = self.GetReference();
    // With an empty list there is no slot 0 to read, so the count must be tested before
    // GetMaterial(0). The result is then null, the same as for a slot that holds 0.
    if (renderer.GetMaterialCount() == 0)
        return nullptr;
    // Reads the stored reference and wraps it, without asking for an instance, so a read through
    // this property leaves the material list unchanged.
    const int id = renderer.GetMaterial(0).GetInstanceID();
    return id != 0 ? Scripting::GetScriptingWrapperForInstanceID(id) : nullptr;
}
// The array form of the material getter: every slot goes through the instantiating call, so
// reading this property can change every material reference the renderer holds.
MonoArray* Renderer_Get_Custom_PropMaterials(RendererArgument self)
{
    Renderer& renderer = self.GetReference();
    // The count is read once and fixes both the array length and the loop, so the array has
    // exactly one element per slot.
    const int count = renderer.GetMaterialCount();
    MonoArray* array = NewMaterialArray((size_t)count);
    for (int i = 0; i < count; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(
            array, i, Scripting::ScriptingWrapperFor(renderer.GetAndAssignInstantiatedMaterial(i, false)));
    return array;
}
// Each element by object ID: null and destroyed materials store 0.
void Renderer_Set_Custom_PropMaterials(RendererArgument self, MonoArray* materials)
{
    Renderer& renderer = self.GetReference();
    // A null array is an error here, in contrast to the bones setter, where it means an empty
    // list. The lines below depend on the raise not returning. An array of length 0 is accepted
    // and empties the material list.
    if (materials == nullptr)
        Scripting::RaiseNullException("material array is null");
    const int count = (int)ScriptingArrayLength(materials);
    MonoObject** elements = ScriptingArrayElements<MonoObject*>(materials);
    // Sets the list to exactly the array's length, so it can shrink as well as grow: 2 elements
    // given to a renderer with 5 materials leave 2. It must come before the loop, which writes
    // slots 0 to count - 1.
    renderer.SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
    {
        // The same steps as ObjectIDOf: the cached pointer first, then the ID of the object behind
        // it, or 0 when there is none. A slot is written even for null, so no earlier material
        // stays behind in it.
        Object* material = static_cast<Object*>(ScriptingWrapperCachedPtr(elements[i]));
        renderer.SetMaterial(PPtr<Orvex::Material>(material != nullptr ? material->GetInstanceID() : 0), i);
    }
}
// Shares the whole behaviour of the materials setter, including the error on a null array.
void Renderer_Set_Custom_PropSharedMaterials(RendererArgument self, MonoArray* materials)
{
    Renderer_Set_Custom_PropMaterials(self, materials);
}
MonoArray* Renderer_Get_Custom_PropSharedMaterials(RendererArgument self)
{
    // Reads the renderer's own list by reference and does not go through the instantiating call,
    // so the material references stay as they are. The returned array is separate: changing its
    // elements does nothing until it is assigned back.
    const dynamic_array<PPtr<Orvex::Material>>& list = self->GetMaterialArray();
    MonoArray* array = NewMaterialArray(list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        const int id = list[i].GetInstanceID();
        // An empty slot is written as null and not dropped, so index i in the array is material
        // slot i.
        Scripting::SetScriptingArrayObjectElementImpl(
            array, (int)i, id != 0 ? Scripting::GetScriptingWrapperForInstanceID(id) : nullptr);
    }
    return array;
}

int Renderer_Get_Custom_PropSortingLayerID(RendererArgument self)
{
    return self->GetSortingLayerID();
}
void Renderer_Set_Custom_PropSortingLayerID(RendererArgument self, int value)
{
    self->SetSortingLayerID(value);
}
int Renderer_Get_Custom_PropSortingOrder(RendererArgument self)
{
    return self->GetSortingOrder();
}
// The order is stored in 16 bits.
void Renderer_Set_Custom_PropSortingOrder(RendererArgument self, int value)
{
    // A value outside -32768 to 32767 does not survive the cast: 40000 is stored as 40000 - 65536
    // = -25536, and the getter then returns that.
    self->SetSortingOrder((SInt16)value);
}

MonoObject* Renderer_Get_Custom_PropStaticBatchRootTransform(RendererArgument self)
{
    return WrapperOfReference(self->GetStaticBatchRoot().GetInstanceID());
}
void Renderer_Set_Custom_PropStaticBatchRootTransform(RendererArgument self, MonoObject* root)
{
    // Stored by wrapper ID, like the probe anchor, so a root that has been destroyed keeps its old
    // ID here and does not become 0.
    self->SetStaticBatchRoot(PPtr<Transform>(Scripting::GetInstanceIDFromScriptingWrapper(root)));
}
int Renderer_Get_Custom_PropStaticBatchIndex(RendererArgument self)
{
    return self->GetStaticBatchIndex();
}
// The material list grows to hold the slot first.
void Renderer_CUSTOM_SetSubsetIndex(RendererArgument self, int index, int subSetIndexForMaterial)
{
    Renderer& renderer = self.GetReference();
    // The slot at index needs index + 1 entries. With index 2 and 1 material the count becomes
    // max(3, 1) = 3; with index 0 and 4 materials it stays 4. It never shrinks, so the other slots
    // are kept.
    renderer.SetMaterialCount(std::max(index + 1, renderer.GetMaterialCount()));
    renderer.SetSubsetIndex(index, subSetIndexForMaterial);
}
bool Renderer_Get_Custom_PropIsPartOfStaticBatch(RendererArgument self)
{
    // Index 0 stands for no batch, so no separate flag is kept: the answer follows the stored
    // index directly.
    return self->GetStaticBatchIndex() != 0;
}
void Renderer_CUSTOM_INTERNAL_get_worldToLocalMatrix(RendererArgument self, Matrix4x4f* value)
{
    *value = self->GetWorldToLocalMatrix();
}
void Renderer_CUSTOM_INTERNAL_get_localToWorldMatrix(RendererArgument self, Matrix4x4f* value)
{
    *value = self->GetLocalToWorldMatrix();
}
int Renderer_Get_Custom_PropShadowCastingMode(RendererArgument self)
{
    // The mode, castShadows and their setters all work on this one field. This getter gives the
    // full value, while castShadows reduces it to zero or not zero.
    return self->m_CastShadows;
}
void Renderer_Set_Custom_PropShadowCastingMode(RendererArgument self, int value)
{
    // Only the low 8 bits are kept, and no range is tested: 257 would be stored as 1, and 256 as
    // 0, which castShadows reads as off.
    self->m_CastShadows = (UInt8)value;
}
bool Renderer_Get_Custom_PropCastShadows(RendererArgument self)
{
    // Any mode other than 0 counts as casting, so a renderer whose mode is 2 reads as true here.
    return self->m_CastShadows != 0;
}
void Renderer_Set_Custom_PropCastShadows(RendererArgument self, bool value)
{
    // Overwrites the whole mode, not just an on/off bit. A renderer with mode 2 that is set to
    // true ends with mode 1, so a script that reads castShadows and writes it back can lose the
    // mode.
    self->m_CastShadows = value ? 1 : 0;
}
bool Renderer_Get_Custom_PropReceiveShadows(RendererArgument self)
{
    return self->m_ReceiveShadows != 0;
}
void Renderer_Set_Custom_PropReceiveShadows(RendererArgument self, bool value)
{
    self->m_ReceiveShadows = value ? 1 : 0;
}
// The game object's world box; one without extent comes back as the zero box.
AABB RendererWorldBounds(Renderer& renderer)
{
    // Starts as the zero box, which is also the answer when the renderer has no game object and
    // the calculation is skipped.
    AABB bounds(Vector3f::zero, Vector3f::zero);
    // The inner reset is there because bounds was handed to the calculation to write: after a
    // failure it may no longer hold its starting value, so it is set again.
    if (Orvex::GameObject* go = renderer.GetGameObjectPtr())
        if (!CalculateWorldAABB(*go, &bounds))
            bounds = AABB(Vector3f::zero, Vector3f::zero);
    return bounds;
}
// The box is returned by value, whereas the INTERNAL_get_ calls write through a pointer. The
// managed declaration must use the same form as the native one, so the two styles cannot be
// swapped on one side only.
AABB Renderer_Get_Custom_PropBounds(RendererArgument self)
{
    return RendererWorldBounds(self.GetReference());
}
int Renderer_Get_Custom_PropLightmapIndex(RendererArgument self)
{
    // The baked and realtime lightmaps share the same accessors, told apart by the last argument.
    // The index is offered for the static kind only; the scale and offset are offered for both.
    return self->GetLightmapIndexInt(kStaticLightmap);
}
void Renderer_Set_Custom_PropLightmapIndex(RendererArgument self, int value)
{
    self->SetLightmapIndexInt(value, kStaticLightmap);
}
void Renderer_CUSTOM_INTERNAL_get_lightmapScaleOffset(RendererArgument self, Vector4f* value)
{
    *value = self->GetLightmapST(kStaticLightmap);
}
void Renderer_CUSTOM_INTERNAL_set_lightmapScaleOffset(RendererArgument self, const Vector4f& value)
{
    self->SetLightmapST(value, kStaticLightmap);
}
void Renderer_CUSTOM_INTERNAL_get_realtimeLightmapScaleOffset(RendererArgument self, Vector4f* value)
{
    *value = self->GetLightmapST(kDynamicLightmap);
}
void Renderer_CUSTOM_INTERNAL_set_realtimeLightmapScaleOffset(RendererArgument self, const Vector4f& value)
{
    // Uses the same setter as the baked version; the dynamic kind is what keeps this write apart
    // from the static lightmap's values.
    self->SetLightmapST(value, kDynamicLightmap);
}
bool Renderer_Get_Custom_PropIsVisible(RendererArgument self)
{
    return self->IsVisibleInScene();
}
bool Renderer_Get_Custom_PropUseLightProbes(RendererArgument self)
{
    // Tests for exactly 1, not for any nonzero value as castShadows does: a field holding 2 would
    // read as false here.
    return self->m_LightProbeUsage == 1;
}
void Renderer_Set_Custom_PropUseLightProbes(RendererArgument self, bool value)
{
    self->m_LightProbeUsage = value ? 1 : 0;
}
// Both anchor names address the one field; the setter stores the wrapper ID.
MonoObject* Renderer_Get_Custom_PropProbeAnchor(RendererArgument self)
{
    // The anchor is kept as a reference that may be unset. 0 gives null, and an anchor not in
    // memory is loaded for its wrapper.
    return WrapperOfReference(self->m_ProbeAnchor.GetInstanceID());
}
void Renderer_Set_Custom_PropProbeAnchor(RendererArgument self, MonoObject* anchor)
{
    // This is the same anchor that FillClosestProbes passes to the probe manager, so setting it
    // through either property name also affects the reflection probe search.
    self->m_ProbeAnchor = PPtr<Transform>(Scripting::GetInstanceIDFromScriptingWrapper(anchor));
}
// lightProbeAnchor is the older name of probeAnchor.
MonoObject* Renderer_Get_Custom_PropLightProbeAnchor(RendererArgument self)
{
    return Renderer_Get_Custom_PropProbeAnchor(self);
}
void Renderer_Set_Custom_PropLightProbeAnchor(RendererArgument self, MonoObject* anchor)
{
    Renderer_Set_Custom_PropProbeAnchor(self, anchor);
}
int Renderer_Get_Custom_PropReflectionProbeUsage(RendererArgument self)
{
    return self->m_ReflectionProbeUsage;
}
void Renderer_Set_Custom_PropReflectionProbeUsage(RendererArgument self, int value)
{
    // Stored just as given, with no range test. FillClosestProbes later hands the value to the
    // probe manager unchanged.
    self->m_ReflectionProbeUsage = value;
}
// A null block, or one already released, clears the renderer's.
void Renderer_CUSTOM_SetPropertyBlock(RendererArgument self,
                                      ScriptingObjectWithIntPtrField<MaterialPropertyBlock> properties)
{
    Renderer& renderer = self.GetReference();
    // Two separate cases: the script passed null, or it passed an object whose native block is
    // gone. The object must be tested first, since the pointer is read out of it.
    if (properties.GetScriptingObject() == nullptr || properties.GetPtr() == nullptr)
        renderer.ClearPropertyBlock();
    else
        renderer.SetPropertyBlock(*properties.GetPtr());
}
// The destination is tested before the renderer.
void Renderer_CUSTOM_GetPropertyBlock(RendererArgument self,
                                      ScriptingObjectWithIntPtrField<MaterialPropertyBlock> dest)
{
    // The same two cases as in SetPropertyBlock, but here they are an error: the renderer's block
    // has to be written somewhere. The dereference below depends on the raise not returning.
    if (dest.GetScriptingObject() == nullptr || dest.GetPtr() == nullptr)
        Scripting::RaiseNullException("dest property block is null");
    self->GetPropertyBlock(*dest.GetPtr());
}
MonoString* Renderer_Get_Custom_PropSortingLayerName(RendererArgument self)
{
    Renderer& renderer = self.GetReference();
    // Makes a new managed string from the zero-terminated text on each call, so the script's
    // string does not point into the renderer's memory.
    return scripting_string_new(renderer.GetSortingLayerName().c_str());
}
void Renderer_Set_Custom_PropSortingLayerName(RendererArgument self, ICallString name)
{
    Renderer& renderer = self.GetReference();
    // The name is converted from the managed string to UTF-8 first. The renderer resolves it to a
    // layer; the ID setter above skips the name and gives the layer directly.
    renderer.SetSortingLayerName(name.AsUTF8());
}

// The managed blend record: the probe's wrapper, then its weight.
struct ScriptingReflectionProbeBlendInfo
{
    // A managed reference, 8 bytes on a 64-bit target, which puts the weight at offset 8.
    MonoObject* probe;
    float weight;
};
// 8 bytes for the reference and 4 for the float make 12, and the reference's 8-byte alignment
// rounds that up to 16. Element i therefore starts at 16 * i. A target with 4-byte pointers would
// fail this check at compile time.
static_assert(sizeof(ScriptingReflectionProbeBlendInfo) == 16, "a reference and a float, padded to 8");
static_assert(offsetof(ScriptingReflectionProbeBlendInfo, weight) == 8,
              "the weight at 8, as the layout check holds");

// The list's array is reused when it holds the answer; else one of exactly the answer's length
// replaces it. The count becomes the answer's and the version rises by one.
void FillClosestProbes(Renderer& renderer, MonoObject* result)
{
    dynamic_array<ReflectionProbeBlendInfo> probes(kMemTempAlloc);
    // Turns the stored reference into an object pointer. Without an anchor the pointer is null and
    // is passed on as such.
    Transform* anchor = static_cast<Transform*>(renderer.m_ProbeAnchor);
    // Without the probe manager (a player without probes) the answer is empty.
    if (ReflectionProbes* manager = GetReflectionProbesPtr())
        manager->GetClosestProbes(RendererWorldBounds(renderer), anchor, renderer.m_ReflectionProbeUsage,
                                  probes);
    // The fields are looked up on the class of the list actually passed in, so their offsets fit
    // that class and no layout is fixed in this code.
    MonoClass* listClass = scripting_object_get_class(result);
    MonoClassField* itemsField = scripting_class_get_field_from_name(listClass, "_items");
    MonoClassField* sizeField = scripting_class_get_field_from_name(listClass, "_size");
    MonoClassField* versionField = scripting_class_get_field_from_name(listClass, "_version");
    // Without both fields the list cannot be filled, so it is left exactly as it was. The version
    // field is not needed for that and is tested separately at the end.
    if (itemsField == nullptr || sizeField == nullptr)
        return;
    char* list = reinterpret_cast<char*>(result);
    // A reference to the field inside the list object, not a copy of its value: the assignment
    // below therefore replaces the array in the list itself. The offset counts from the start of
    // the object, hence the byte pointer.
    MonoArray*& items = *reinterpret_cast<MonoArray**>(list + scripting_field_get_offset(itemsField));
    // Only too small an array is replaced. With room for 4 and 3 probes found, the array stays and
    // slot 3 keeps its old content, hidden by the count of 3. With 5 probes a new array of 5 is
    // made. Old elements are not carried over, because the answer replaces them all.
    if (ScriptingArrayLength(items) < probes.size())
        items = scripting_array_new(
            scripting_type_get_class_or_element_class(scripting_field_get_type(itemsField)),
            sizeof(ScriptingReflectionProbeBlendInfo), probes.size());
    // Must be taken after the array may have been replaced, or it would point into the old one.
    ScriptingReflectionProbeBlendInfo* out = ScriptingArrayElements<ScriptingReflectionProbeBlendInfo>(items);
    for (size_t i = 0; i < probes.size(); ++i)
    {
        // The native record holds an object pointer, while scripts need its wrapper, so the
        // records are converted one by one and not copied as a block.
        out[i].probe = Scripting::ScriptingWrapperFor(probes[i].probe);
        out[i].weight = probes[i].weight;
    }
    *reinterpret_cast<int*>(list + scripting_field_get_offset(sizeField)) = (int)probes.size();
    // List enumerators compare this number with the one they started from, so raising it makes a
    // loop already running over the list notice the change. It rises even when no probe was found.
    if (versionField != nullptr)
        ++*reinterpret_cast<int*>(list + scripting_field_get_offset(versionField));
}
void Renderer_CUSTOM_GetClosestReflectionProbesInternal(RendererArgument self, MonoObject* result)
{
    Renderer& renderer = self.GetReference();
    // The renderer is resolved before the list is tested, the reverse of GetPropertyBlock.
    // FillClosestProbes reads the list's class without a test, so this check has to stay ahead of
    // it.
    if (result == nullptr)
        Scripting::RaiseNullException("result");
    FillClosestProbes(renderer, result);
}

typedef ReadOnlyScriptingObjectOfType<Projector> ProjectorArgument;

// The projector's settings are plain fields; its material is stored by wrapper ID.
float Projector_Get_Custom_PropNearClipPlane(ProjectorArgument self)
{
    return self->GetNearClipPlane();
}
void Projector_Set_Custom_PropNearClipPlane(ProjectorArgument self, float value)
{
    self->SetNearClipPlane(value);
}
float Projector_Get_Custom_PropFarClipPlane(ProjectorArgument self)
{
    return self->GetFarClipPlane();
}
void Projector_Set_Custom_PropFarClipPlane(ProjectorArgument self, float value)
{
    self->SetFarClipPlane(value);
}
float Projector_Get_Custom_PropFieldOfView(ProjectorArgument self)
{
    return self->GetFieldOfView();
}
void Projector_Set_Custom_PropFieldOfView(ProjectorArgument self, float value)
{
    self->SetFieldOfView(value);
}
float Projector_Get_Custom_PropAspectRatio(ProjectorArgument self)
{
    return self->GetAspectRatio();
}
void Projector_Set_Custom_PropAspectRatio(ProjectorArgument self, float value)
{
    self->SetAspectRatio(value);
}
bool Projector_Get_Custom_PropOrthographic(ProjectorArgument self)
{
    return self->GetOrthographic();
}
void Projector_Set_Custom_PropOrthographic(ProjectorArgument self, bool value)
{
    self->SetOrthographic(value);
}
float Projector_Get_Custom_PropOrthographicSize(ProjectorArgument self)
{
    return self->GetOrthographicSize();
}
void Projector_Set_Custom_PropOrthographicSize(ProjectorArgument self, float value)
{
    self->SetOrthographicSize(value);
}
int Projector_Get_Custom_PropIgnoreLayers(ProjectorArgument self)
{
    // A layer mask with one bit per layer. Managed code sees it as signed, so a mask with all 32
    // bits set reads as -1.
    return (int)self->GetIgnoreLayers();
}
void Projector_Set_Custom_PropIgnoreLayers(ProjectorArgument self, int value)
{
    // The cast back keeps the bit pattern: -1 becomes 0xFFFFFFFF, so a value read by the getter
    // can be written back without loss.
    self->SetIgnoreLayers((UInt32)value);
}
MonoObject* Projector_Get_Custom_PropMaterial(ProjectorArgument self)
{
    // The projector gives out an ID and not an object, so the material goes through
    // WrapperOfReference: null for 0, loaded when not in memory.
    return WrapperOfReference(self->GetMaterialID());
}
void Projector_Set_Custom_PropMaterial(ProjectorArgument self, MonoObject* material)
{
    self->SetMaterialID(Scripting::GetInstanceIDFromScriptingWrapper(material));
}

MonoObject* Skybox_Get_Custom_PropMaterial(ReadOnlyScriptingObjectOfType<Skybox> self)
{
    // The skybox hands out an object, so it is wrapped from the pointer. The projector's getter
    // above starts from an ID.
    return Scripting::ScriptingWrapperFor(self->GetMaterial());
}
void Skybox_Set_Custom_PropMaterial(ReadOnlyScriptingObjectOfType<Skybox> self,
                                    ReadOnlyScriptingObjectOfType<Orvex::Material> material)
{
    // The material goes over as a pointer, so the wrapper's ID plays no part here, unlike in the
    // projector's setter.
    self->SetMaterial(material.GetPtr());
}

float TrailRenderer_Get_Custom_PropTime(TrailArgument self)
{
    return self->GetTime();
}
void TrailRenderer_Set_Custom_PropTime(TrailArgument self, float value)
{
    self->SetTime(value);
}
float TrailRenderer_Get_Custom_PropStartWidth(TrailArgument self)
{
    return self->GetStartWidth();
}
void TrailRenderer_Set_Custom_PropStartWidth(TrailArgument self, float value)
{
    self->SetStartWidth(value);
}
float TrailRenderer_Get_Custom_PropEndWidth(TrailArgument self)
{
    return self->GetEndWidth();
}
void TrailRenderer_Set_Custom_PropEndWidth(TrailArgument self, float value)
{
    self->SetEndWidth(value);
}
bool TrailRenderer_Get_Custom_PropAutodestruct(TrailArgument self)
{
    return self->GetAutodestruct();
}
void TrailRenderer_Set_Custom_PropAutodestruct(TrailArgument self, bool value)
{
    self->SetAutodestruct(value);
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetWidth(LineArgument self, float start, float end)
{
    // Start and end are set together in one call; the trail renderer above has a separate property
    // for each.
    self->SetWidth(start, end);
}
// Each component clamped to 0..1, times 255, plus 0.5, truncated.
void LineRenderer_CUSTOM_INTERNAL_CALL_SetColors(LineArgument self, const ColorRGBAf& start, const ColorRGBAf& end)
{
    // The conversion takes place inside the renderer. A component of 0.5 gives 127.5 + 0.5 = 128;
    // one of 2 is clamped to 1 and gives 255.5, cut to 255. Adding 0.5 before the cut rounds to
    // the nearest step.
    self->SetColors(start, end);
}
void LineRenderer_CUSTOM_INTERNAL_CALL_SetVertexCount(LineArgument self, int count)
{
    self->SetVertexCount(count);
}
void LineRenderer_CUSTOM_INTERNAL_CALL_SetPosition(LineArgument self, int index, const Vector3f& position)
{
    // Only one point is set per call, and the index refers to the points laid out by
    // SetVertexCount, so a script sets the count first and then the positions.
    self->SetPosition(index, position);
}
bool LineRenderer_Get_Custom_PropUseWorldSpace(LineArgument self)
{
    return self->GetUseWorldSpace();
}
void LineRenderer_Set_Custom_PropUseWorldSpace(LineArgument self, bool value)
{
    self->SetUseWorldSpace(value);
}

// Each name belongs to the function at the same position in s_Renderer_IcallFuncs, so the two
// tables must be edited together and in the same order. The text must match the managed class and
// method name exactly. The null at the end has no function beside it.
const char* const s_Renderer_IcallNames[] = {
    "OrvexEngine.OcclusionArea::INTERNAL_get_center",
    "OrvexEngine.OcclusionArea::INTERNAL_set_center",
    "OrvexEngine.OcclusionArea::INTERNAL_get_size",
    "OrvexEngine.OcclusionArea::INTERNAL_set_size",
    "OrvexEngine.OcclusionPortal::get_open",
    "OrvexEngine.OcclusionPortal::set_open",
    "OrvexEngine.SkinnedMeshRenderer::get_bones",
    "OrvexEngine.SkinnedMeshRenderer::set_bones",
    "OrvexEngine.SkinnedMeshRenderer::get_rootBone",
    "OrvexEngine.SkinnedMeshRenderer::set_rootBone",
    "OrvexEngine.SkinnedMeshRenderer::get_quality",
    "OrvexEngine.SkinnedMeshRenderer::set_quality",
    "OrvexEngine.SkinnedMeshRenderer::get_sharedMesh",
    "OrvexEngine.SkinnedMeshRenderer::set_sharedMesh",
    "OrvexEngine.SkinnedMeshRenderer::get_updateWhenOffscreen",
    "OrvexEngine.SkinnedMeshRenderer::set_updateWhenOffscreen",
    "OrvexEngine.SkinnedMeshRenderer::INTERNAL_get_localBounds",
    "OrvexEngine.SkinnedMeshRenderer::INTERNAL_set_localBounds",
    "OrvexEngine.SkinnedMeshRenderer::BakeMesh",
    "OrvexEngine.SkinnedMeshRenderer::GetBlendShapeWeight",
    "OrvexEngine.SkinnedMeshRenderer::SetBlendShapeWeight",
    "OrvexEngine.LensFlare::get_flare",
    "OrvexEngine.LensFlare::set_flare",
    "OrvexEngine.LensFlare::get_brightness",
    "OrvexEngine.LensFlare::set_brightness",
    "OrvexEngine.LensFlare::get_fadeSpeed",
    "OrvexEngine.LensFlare::set_fadeSpeed",
    "OrvexEngine.LensFlare::INTERNAL_get_color",
    "OrvexEngine.LensFlare::INTERNAL_set_color",
    "OrvexEngine.Renderer::get_staticBatchRootTransform",
    "OrvexEngine.Renderer::set_staticBatchRootTransform",
    "OrvexEngine.Renderer::get_staticBatchIndex",
    "OrvexEngine.Renderer::SetSubsetIndex",
    "OrvexEngine.Renderer::get_isPartOfStaticBatch",
    "OrvexEngine.Renderer::INTERNAL_get_worldToLocalMatrix",
    "OrvexEngine.Renderer::INTERNAL_get_localToWorldMatrix",
    "OrvexEngine.Renderer::get_enabled",
    "OrvexEngine.Renderer::set_enabled",
    "OrvexEngine.Renderer::get_shadowCastingMode",
    "OrvexEngine.Renderer::set_shadowCastingMode",
    "OrvexEngine.Renderer::get_castShadows",
    "OrvexEngine.Renderer::set_castShadows",
    "OrvexEngine.Renderer::get_receiveShadows",
    "OrvexEngine.Renderer::set_receiveShadows",
    "OrvexEngine.Renderer::get_material",
    "OrvexEngine.Renderer::set_material",
    "OrvexEngine.Renderer::get_sharedMaterial",
    "OrvexEngine.Renderer::set_sharedMaterial",
    "OrvexEngine.Renderer::get_materials",
    "OrvexEngine.Renderer::set_materials",
    "OrvexEngine.Renderer::get_sharedMaterials",
    "OrvexEngine.Renderer::set_sharedMaterials",
    "OrvexEngine.Renderer::get_bounds",
    "OrvexEngine.Renderer::get_lightmapIndex",
    "OrvexEngine.Renderer::set_lightmapIndex",
    "OrvexEngine.Renderer::INTERNAL_get_lightmapScaleOffset",
    "OrvexEngine.Renderer::INTERNAL_set_lightmapScaleOffset",
    "OrvexEngine.Renderer::INTERNAL_get_realtimeLightmapScaleOffset",
    "OrvexEngine.Renderer::INTERNAL_set_realtimeLightmapScaleOffset",
    "OrvexEngine.Renderer::get_isVisible",
    "OrvexEngine.Renderer::get_useLightProbes",
    "OrvexEngine.Renderer::set_useLightProbes",
    "OrvexEngine.Renderer::get_lightProbeAnchor",
    "OrvexEngine.Renderer::set_lightProbeAnchor",
    "OrvexEngine.Renderer::get_probeAnchor",
    "OrvexEngine.Renderer::set_probeAnchor",
    "OrvexEngine.Renderer::get_reflectionProbeUsage",
    "OrvexEngine.Renderer::set_reflectionProbeUsage",
    "OrvexEngine.Renderer::SetPropertyBlock",
    "OrvexEngine.Renderer::GetPropertyBlock",
    "OrvexEngine.Renderer::get_sortingLayerName",
    "OrvexEngine.Renderer::set_sortingLayerName",
    "OrvexEngine.Renderer::get_sortingLayerID",
    "OrvexEngine.Renderer::set_sortingLayerID",
    "OrvexEngine.Renderer::get_sortingOrder",
    "OrvexEngine.Renderer::set_sortingOrder",
    "OrvexEngine.Renderer::GetClosestReflectionProbesInternal",
    "OrvexEngine.Projector::get_nearClipPlane",
    "OrvexEngine.Projector::set_nearClipPlane",
    "OrvexEngine.Projector::get_farClipPlane",
    "OrvexEngine.Projector::set_farClipPlane",
    "OrvexEngine.Projector::get_fieldOfView",
    "OrvexEngine.Projector::set_fieldOfView",
    "OrvexEngine.Projector::get_aspectRatio",
    "OrvexEngine.Projector::set_aspectRatio",
    "OrvexEngine.Projector::get_orthographic",
    "OrvexEngine.Projector::set_orthographic",
    "OrvexEngine.Projector::get_orthographicSize",
    "OrvexEngine.Projector::set_orthographicSize",
    "OrvexEngine.Projector::get_ignoreLayers",
    "OrvexEngine.Projector::set_ignoreLayers",
    "OrvexEngine.Projector::get_material",
    "OrvexEngine.Projector::set_material",
    "OrvexEngine.Skybox::get_material",
    "OrvexEngine.Skybox::set_material",
    "OrvexEngine.TrailRenderer::get_time",
    "OrvexEngine.TrailRenderer::set_time",
    "OrvexEngine.TrailRenderer::get_startWidth",
    "OrvexEngine.TrailRenderer::set_startWidth",
    "OrvexEngine.TrailRenderer::get_endWidth",
    "OrvexEngine.TrailRenderer::set_endWidth",
    "OrvexEngine.TrailRenderer::get_autodestruct",
    "OrvexEngine.TrailRenderer::set_autodestruct",
    "OrvexEngine.LineRenderer::INTERNAL_CALL_SetWidth",
    "OrvexEngine.LineRenderer::INTERNAL_CALL_SetColors",
    "OrvexEngine.LineRenderer::INTERNAL_CALL_SetVertexCount",
    "OrvexEngine.LineRenderer::INTERNAL_CALL_SetPosition",
    "OrvexEngine.LineRenderer::get_useWorldSpace",
    "OrvexEngine.LineRenderer::set_useWorldSpace",
    nullptr,
};
// Casting to a plain pointer drops each function's signature, so the compiler cannot check it
// against the managed declaration. When a parameter or return type changes here, the managed side
// must change with it.
const void* const s_Renderer_IcallFuncs[] = {
    (const void*)&OcclusionArea_CUSTOM_INTERNAL_get_center,
    (const void*)&OcclusionArea_CUSTOM_INTERNAL_set_center,
    (const void*)&OcclusionArea_CUSTOM_INTERNAL_get_size,
    (const void*)&OcclusionArea_CUSTOM_INTERNAL_set_size,
    (const void*)&OcclusionPortal_Get_Custom_PropOpen,
    (const void*)&OcclusionPortal_Set_Custom_PropOpen,
    (const void*)&SkinnedMeshRenderer_Get_Custom_PropBones,
    (const void*)&SkinnedMeshRenderer_Set_Custom_PropBones,
    (const void*)&SkinnedMeshRenderer_Get_Custom_PropRootBone,
    (const void*)&SkinnedMeshRenderer_Set_Custom_PropRootBone,
    (const void*)&SkinnedMeshRenderer_Get_Custom_PropQuality,
    (const void*)&SkinnedMeshRenderer_Set_Custom_PropQuality,
    (const void*)&SkinnedMeshRenderer_Get_Custom_PropSharedMesh,
    (const void*)&SkinnedMeshRenderer_Set_Custom_PropSharedMesh,
    (const void*)&SkinnedMeshRenderer_Get_Custom_PropUpdateWhenOffscreen,
    (const void*)&SkinnedMeshRenderer_Set_Custom_PropUpdateWhenOffscreen,
    (const void*)&SkinnedMeshRenderer_CUSTOM_INTERNAL_get_localBounds,
    (const void*)&SkinnedMeshRenderer_CUSTOM_INTERNAL_set_localBounds,
    (const void*)&SkinnedMeshRenderer_CUSTOM_BakeMesh,
    (const void*)&SkinnedMeshRenderer_CUSTOM_GetBlendShapeWeight,
    (const void*)&SkinnedMeshRenderer_CUSTOM_SetBlendShapeWeight,
    (const void*)&LensFlare_Get_Custom_PropFlare,
    (const void*)&LensFlare_Set_Custom_PropFlare,
    (const void*)&LensFlare_Get_Custom_PropBrightness,
    (const void*)&LensFlare_Set_Custom_PropBrightness,
    (const void*)&LensFlare_Get_Custom_PropFadeSpeed,
    (const void*)&LensFlare_Set_Custom_PropFadeSpeed,
    (const void*)&LensFlare_CUSTOM_INTERNAL_get_color,
    (const void*)&LensFlare_CUSTOM_INTERNAL_set_color,
    (const void*)&Renderer_Get_Custom_PropStaticBatchRootTransform,
    (const void*)&Renderer_Set_Custom_PropStaticBatchRootTransform,
    (const void*)&Renderer_Get_Custom_PropStaticBatchIndex,
    (const void*)&Renderer_CUSTOM_SetSubsetIndex,
    (const void*)&Renderer_Get_Custom_PropIsPartOfStaticBatch,
    (const void*)&Renderer_CUSTOM_INTERNAL_get_worldToLocalMatrix,
    (const void*)&Renderer_CUSTOM_INTERNAL_get_localToWorldMatrix,
    (const void*)&Renderer_Get_Custom_PropEnabled,
    (const void*)&Renderer_Set_Custom_PropEnabled,
    (const void*)&Renderer_Get_Custom_PropShadowCastingMode,
    (const void*)&Renderer_Set_Custom_PropShadowCastingMode,
    (const void*)&Renderer_Get_Custom_PropCastShadows,
    (const void*)&Renderer_Set_Custom_PropCastShadows,
    (const void*)&Renderer_Get_Custom_PropReceiveShadows,
    (const void*)&Renderer_Set_Custom_PropReceiveShadows,
    (const void*)&Renderer_Get_Custom_PropMaterial,
    (const void*)&Renderer_Set_Custom_PropMaterial,
    (const void*)&Renderer_Get_Custom_PropSharedMaterial,
    (const void*)&Renderer_Set_Custom_PropSharedMaterial,
    (const void*)&Renderer_Get_Custom_PropMaterials,
    (const void*)&Renderer_Set_Custom_PropMaterials,
    (const void*)&Renderer_Get_Custom_PropSharedMaterials,
    (const void*)&Renderer_Set_Custom_PropSharedMaterials,
    (const void*)&Renderer_Get_Custom_PropBounds,
    (const void*)&Renderer_Get_Custom_PropLightmapIndex,
    (const void*)&Renderer_Set_Custom_PropLightmapIndex,
    (const void*)&Renderer_CUSTOM_INTERNAL_get_lightmapScaleOffset,
    (const void*)&Renderer_CUSTOM_INTERNAL_set_lightmapScaleOffset,
    (const void*)&Renderer_CUSTOM_INTERNAL_get_realtimeLightmapScaleOffset,
    (const void*)&Renderer_CUSTOM_INTERNAL_set_realtimeLightmapScaleOffset,
    (const void*)&Renderer_Get_Custom_PropIsVisible,
    (const void*)&Renderer_Get_Custom_PropUseLightProbes,
    (const void*)&Renderer_Set_Custom_PropUseLightProbes,
    (const void*)&Renderer_Get_Custom_PropLightProbeAnchor,
    (const void*)&Renderer_Set_Custom_PropLightProbeAnchor,
    (const void*)&Renderer_Get_Custom_PropProbeAnchor,
    (const void*)&Renderer_Set_Custom_PropProbeAnchor,
    (const void*)&Renderer_Get_Custom_PropReflectionProbeUsage,
    (const void*)&Renderer_Set_Custom_PropReflectionProbeUsage,
    (const void*)&Renderer_CUSTOM_SetPropertyBlock,
    (const void*)&Renderer_CUSTOM_GetPropertyBlock,
    (const void*)&Renderer_Get_Custom_PropSortingLayerName,
    (const void*)&Renderer_Set_Custom_PropSortingLayerName,
    (const void*)&Renderer_Get_Custom_PropSortingLayerID,
    (const void*)&Renderer_Set_Custom_PropSortingLayerID,
    (const void*)&Renderer_Get_Custom_PropSortingOrder,
    (const void*)&Renderer_Set_Custom_PropSortingOrder,
    (const void*)&Renderer_CUSTOM_GetClosestReflectionProbesInternal,
    (const void*)&Projector_Get_Custom_PropNearClipPlane,
    (const void*)&Projector_Set_Custom_PropNearClipPlane,
    (const void*)&Projector_Get_Custom_PropFarClipPlane,
    (const void*)&Projector_Set_Custom_PropFarClipPlane,
    (const void*)&Projector_Get_Custom_PropFieldOfView,
    (const void*)&Projector_Set_Custom_PropFieldOfView,
    (const void*)&Projector_Get_Custom_PropAspectRatio,
    (const void*)&Projector_Set_Custom_PropAspectRatio,
    (const void*)&Projector_Get_Custom_PropOrthographic,
    (const void*)&Projector_Set_Custom_PropOrthographic,
    (const void*)&Projector_Get_Custom_PropOrthographicSize,
    (const void*)&Projector_Set_Custom_PropOrthographicSize,
    (const void*)&Projector_Get_Custom_PropIgnoreLayers,
    (const void*)&Projector_Set_Custom_PropIgnoreLayers,
    (const void*)&Projector_Get_Custom_PropMaterial,
    (const void*)&Projector_Set_Custom_PropMaterial,
    (const void*)&Skybox_Get_Custom_PropMaterial,
    (const void*)&Skybox_Set_Custom_PropMaterial,
    (const void*)&TrailRenderer_Get_Custom_PropTime,
    (const void*)&TrailRenderer_Set_Custom_PropTime,
    (const void*)&TrailRenderer_Get_Custom_PropStartWidth,
    (const void*)&TrailRenderer_Set_Custom_PropStartWidth,
    (const void*)&TrailRenderer_Get_Custom_PropEndWidth,
    (const void*)&TrailRenderer_Set_Custom_PropEndWidth,
    (const void*)&TrailRenderer_Get_Custom_PropAutodestruct,
    (const void*)&TrailRenderer_Set_Custom_PropAutodestruct,
    (const void*)&LineRenderer_CUSTOM_INTERNAL_CALL_SetWidth,
    (const void*)&LineRenderer_CUSTOM_INTERNAL_CALL_SetColors,
    (const void*)&LineRenderer_CUSTOM_INTERNAL_CALL_SetVertexCount,
    (const void*)&LineRenderer_CUSTOM_INTERNAL_CALL_SetPosition,
    (const void*)&LineRenderer_Get_Custom_PropUseWorldSpace,
    (const void*)&LineRenderer_Set_Custom_PropUseWorldSpace,
};
// With 109 functions the name table must have 110 entries. This catches an entry added to or
// removed from one table only; two entries swapped within a table still pass, so the order has to
// be checked by eye.
static_assert(sizeof(s_Renderer_IcallNames) / sizeof(s_Renderer_IcallNames[0]) ==
                  sizeof(s_Renderer_IcallFuncs) / sizeof(s_Renderer_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
} // namespace

// The one function here visible outside the anonymous namespace. The bindings themselves are
// reached only through the pointers it registers, so a new binding has no effect until it is in
// both tables.
void RegisterRendererCalls()
{
    // The count comes from the function table, so it leaves out the null name: 109 pairs are
    // passed, not 110.
    RegisterInternalCalls(s_Renderer_IcallNames, s_Renderer_IcallFuncs,
                          sizeof(s_Renderer_IcallFuncs) / sizeof(s_Renderer_IcallFuncs[0]));
}
