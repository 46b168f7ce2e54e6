// The mesh's calls (creation, channels, indices and sub-meshes, bounds, skinning data, blend shapes,
// combining), the mesh filter's and mesh renderer's mesh slots, the combine entry's mesh and the two
// native steps of static batching. A mesh whose data scripts may not read answers every data call
// with a logged error and an empty result, never an exception.
#include "artifacts/generated/common/runtime/GraphicsBindingTables.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBlendShape.h"
#include "Runtime/Graphics/Mesh/MeshCombiner.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// GetPtr may yield null, which the calls taking an optional mesh hand on. GetReference and the
// arrow are for receivers that must exist, where a missing one raises the null exception.
typedef ReadOnlyScriptingObjectOfType<Mesh> MeshArgument;

// The managed records, byte for byte.
struct ScriptingCombineInstance
{
    // An instance ID instead of a reference, so the record holds no managed pointer and can be
    // read as plain bytes. ResolveMesh turns it into a mesh.
    int meshInstanceID;
    int subMeshIndex;
    Matrix4x4f transform;
};
// 4 + 4 + 64 bytes without padding. Script arrays are walked with this stride, so another size
// would misread the records after the first; CheckMeshRecordLayouts compares the single offsets
// with the managed class.
static_assert(sizeof(ScriptingCombineInstance) == 72, "CombineInstance is 72 bytes");

struct ScriptingMeshInstance
{
    int meshInstanceID;
    // The vertex step does not read it, but it holds its place so that the fields after it sit at
    // the managed offsets.
    int rendererInstanceID;
    int additionalVertexStreamsMeshInstanceID;
    Matrix4x4f transform;
    Vector4f lightmapScaleOffset;
    Vector4f realtimeLightmapScaleOffset;
};
// 3 * 4 for the IDs, 64 for the matrix and 2 * 16 for the two vectors.
static_assert(sizeof(ScriptingMeshInstance) == 108, "the static batcher's mesh record is 108 bytes");

struct ScriptingSubMeshInstance
{
    int meshInstanceID;
    int vertexOffset;
    // Not copied by the index step; like the renderer's ID above, it is there for the layout.
    int gameObjectInstanceID;
    int subMeshIndex;
    Matrix4x4f transform;
};
// 4 * 4 for the integers and 64 for the matrix.
static_assert(sizeof(ScriptingSubMeshInstance) == 80, "the static batcher's sub-mesh record is 80 bytes");
// Bone weights are copied as one block between the skin and the managed array, which is sound only
// while both sides use the same 32 bytes per entry.
static_assert(sizeof(BoneInfluence) == 32, "BoneWeight is 32 bytes");

// Asked of the manager on each use rather than kept here, so no class pointer in this code can go
// stale.
const CommonScriptingClasses& Classes()
{
    return GetScriptingManager().GetCommonClasses();
}

// T sets the element size and elementClass the managed type, and nothing compares the two. They
// must describe the same record, or the block copies that follow would miss the array's real
// bounds.
template <class T> MonoArray* NewArray(MonoClass* elementClass, size_t count)
{
    return scripting_array_new(elementClass, sizeof(T), count);
}


// False, with the message logged against the mesh's name, when scripts may not read it; the
// receiver is tested again afterwards by the call's own use of it.
bool CanAccess(MeshArgument self, const char* format)
{
    // A missing receiver raises here, before the access test, so callers can use self freely once
    // this returns.
    Mesh& mesh = self.GetReference();
    if (mesh.CanAccessFromScript())
        return true;
    // A long mesh name is cut so that the message fits, with its terminator, in 512 bytes.
    char message[512];
    // The format must hold exactly one %s, for the name. The callers pass fixed messages of their
    // own, not text from a script.
    snprintf(message, sizeof(message), format, mesh.GetName());
    // The mesh's instance ID goes along with the message, tying the log entry to the object.
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, mesh.GetInstanceID());
    return false;
}

Mesh* ResolveMesh(int instanceID)
{
    // The dynamic cast gives null for an ID that belongs to no object or to one that is not a
    // mesh. Combine lists can therefore hold null meshes, and those entries are passed on, not
    // dropped.
    return instanceID != 0 ? dynamic_cast<Mesh*>((Object*)PPtr<Object>(instanceID)) : nullptr;
}

// A position-like channel copied as stored, one Element per vertex with the stream's stride.
template <class Element> MonoArray* CopyChannel(const Mesh& mesh, ShaderChannel channel, MonoClass* elementClass)
{
    // Fit only for channels stored as the plain floats of Element, because nothing is converted.
    // Uvs and colours go through the mesh's Extract functions instead.
    const VertexData& data = mesh.GetVertexData();
    const ChannelInfo& info = data.GetChannel(channel);
    // A dimension of 0 means the layout lacks the channel, and the script gets an empty array, not
    // null.
    if (info.dimension == 0)
        return NewArray<Element>(elementClass, 0);
    // The layout can describe a channel while there is no vertex memory to read. The count is then
    // 0, and the function returns before it forms an address.
    const size_t count = data.GetDataPtr() != nullptr ? data.GetVertexCount() : 0;
    MonoArray* array = NewArray<Element>(elementClass, count);
    if (count == 0)
        return array;
    const StreamInfo& stream = data.GetStream(info.stream);
    // Start of the stream plus the channel's place within a vertex. With stream offset 0, channel
    // offset 12 and stride 24, vertex 2 is read at 12 + 2 * 24 = 60.
    const UInt8* source = data.GetDataPtr() + stream.offset + info.offset;
    Element* target = ScriptingArrayElements<Element>(array);
    // A stride equal to the element size means that the channel has the stream to itself, so one
    // block copy does for the whole array.
    if (stream.stride == sizeof(Element))
    {
        memcpy(target, source, count * sizeof(Element));
        return array;
    }
    // In an interleaved stream the source moves by the stride and the target by one element.
    // Copying bytes also spares the source any alignment demand.
    for (size_t i = 0; i < count; ++i, source += stream.stride)
        memcpy(&target[i], source, sizeof(Element));
    return array;
}

MonoArray* IntArray(const std::vector<UInt32>& values)
{
    MonoArray* array = NewArray<int>(Classes().int32, values.size());
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes. Otherwise the bits go over unchanged, int and UInt32 being equally wide.
    if (!values.empty())
        memcpy(ScriptingArrayElements<int>(array), values.data(), values.size() * sizeof(int));
    return array;
}

// Indices arrive as the script's ints; the mesh checks their range.
bool SetIndicesFromArray(Mesh& mesh, MonoArray* indices, unsigned subMesh, GfxPrimitiveType topology)
{
    const size_t count = ScriptingArrayLength(indices);
    // A negative script index turns into a huge unsigned one, -1 into 4294967295, so an upper
    // limit is enough to catch it. The returned flag is not used by the three calls that come
    // through here.
    return mesh.SetIndices(reinterpret_cast<const UInt32*>(ScriptingArrayElements<int>(indices)), (unsigned)count, subMesh,
                           topology);
}

MonoObject* MeshFilter_Get_Custom_PropMesh(ReadOnlyScriptingObjectOfType<MeshFilter> self)
{
    return Scripting::ScriptingWrapperFor(self->GetInstantiatedMesh());
}
void MeshFilter_Set_Custom_PropMesh(ReadOnlyScriptingObjectOfType<MeshFilter> self, MeshArgument mesh)
{
    // A null mesh is passed on as null, so a script can empty the slot without an exception.
    self->SetInstantiatedMesh(mesh.GetPtr());
}
MonoObject* MeshFilter_Get_Custom_PropSharedMesh(ReadOnlyScriptingObjectOfType<MeshFilter> self)
{
    return Scripting::ScriptingWrapperFor((Mesh*)self->GetSharedMesh());
}
void MeshFilter_Set_Custom_PropSharedMesh(ReadOnlyScriptingObjectOfType<MeshFilter> self, MeshArgument mesh)
{
    // The shared slot is given a PPtr built from the ID, so the mesh itself is not dereferenced
    // here.
    self->SetSharedMesh(PPtr<Mesh>(mesh.GetInstanceID()));
}

// 0 is a plain null without a look into the object map.
MonoObject* CombineInstance_CUSTOM_InternalGetMesh(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return Scripting::ScriptingWrapperFor((Object*)PPtr<Object>(instanceID));
}

// Construction, instance ID, then Reset. Waking is left to the callers because they use different
// modes: Internal_Create wakes the mesh as made by code, the static batcher with the default mode.
Mesh* NewMesh()
{
    Mesh* mesh = ORVEX_NEW(Mesh, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(mesh);
    mesh->Reset();
    return mesh;
}

void Mesh_CUSTOM_Internal_Create(ScriptingObjectOfType<Mesh> self)
{
    Mesh* mesh = NewMesh();
    // The managed object already exists and is still without a native one, hence the use of
    // GetScriptingObject. The two are joined before the mesh wakes, so that waking finds the pair
    // complete.
    Scripting::ConnectScriptingWrapperToObject(self.GetScriptingObject(), mesh);
    mesh->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}
void Mesh_CUSTOM_Clear(MeshArgument self, bool keepVertexLayout)
{
    self->Clear(keepVertexLayout);
}
bool Mesh_Get_Custom_PropIsReadable(MeshArgument self)
{
    return self->GetIsReadable();
}
bool Mesh_Get_Custom_PropCanAccess(MeshArgument self)
{
    // The same test as in the CanAccess helper without the log entry, so a script can ask first
    // and avoid the error.
    return self->CanAccessFromScript();
}

MonoArray* Mesh_Get_Custom_PropVertices(MeshArgument self)
{
    // The refusal returns an empty array, not null, so a script that loops over the result simply
    // runs zero times.
    if (!CanAccess(self, "Not allowed to access vertices on mesh '%s'"))
        return NewArray<Vector3f>(Classes().vector3, 0);
    return CopyChannel<Vector3f>(self.GetReference(), kShaderChannelVertex, Classes().vector3);
}
void Mesh_Set_Custom_PropVertices(MeshArgument self, MonoArray* values)
{
    // On refusal the mesh keeps its old vertices. The length counts elements, not bytes, here and
    // in the other channel setters.
    if (CanAccess(self, "Not allowed to access vertices on mesh '%s'"))
        self->SetVertices(ScriptingArrayElements<Vector3f>(values), ScriptingArrayLength(values));
}
MonoArray* Mesh_Get_Custom_PropNormals(MeshArgument self)
{
    if (!CanAccess(self, "Not allowed to access normals on mesh '%s'"))
        return NewArray<Vector3f>(Classes().vector3, 0);
    return CopyChannel<Vector3f>(self.GetReference(), kShaderChannelNormal, Classes().vector3);
}
void Mesh_Set_Custom_PropNormals(MeshArgument self, MonoArray* values)
{
    if (CanAccess(self, "Not allowed to access normals on mesh '%s'"))
        self->SetNormals(ScriptingArrayElements<Vector3f>(values), ScriptingArrayLength(values));
}
MonoArray* Mesh_Get_Custom_PropTangents(MeshArgument self)
{
    if (!CanAccess(self, "Not allowed to access tangents on mesh '%s'"))
        return NewArray<Vector4f>(Classes().vector4, 0);
    // Tangents have four components, so the C++ element and the managed class change together to
    // the four-float vector.
    return CopyChannel<Vector4f>(self.GetReference(), kShaderChannelTangent, Classes().vector4);
}
void Mesh_Set_Custom_PropTangents(MeshArgument self, MonoArray* values)
{
    if (CanAccess(self, "Not allowed to access tangents on mesh '%s'"))
        self->SetTangents(ScriptingArrayElements<Vector4f>(values), ScriptingArrayLength(values));
}

// Indexed by uv set, which counts from 0 while the script's names start at uv and uv2: set 1 is
// uv2, set 3 is uv4. GetUv and SetUv do not check the index, so callers must stay within 0 to 3.
const char* const kUvMessages[] = {
    "Not allowed to access uv on mesh '%s'", "Not allowed to access uv2 on mesh '%s'",
    "Not allowed to access uv3 on mesh '%s'", "Not allowed to access uv4 on mesh '%s'"};

MonoArray* GetUv(MeshArgument self, int index)
{
    if (!CanAccess(self, kUvMessages[index]))
        return NewArray<Vector2f>(Classes().vector2, 0);
    const Mesh& mesh = self.GetReference();
    // Relies on the texture coordinate channels being numbered one after another: index 2 asks for
    // the third one, the script's uv3.
    if (!mesh.IsAvailable((ShaderChannel)(kShaderChannelTexCoord0 + index)))
        return NewArray<Vector2f>(Classes().vector2, 0);
    // One entry per vertex. The length is fixed here, and the extraction below has to fill exactly
    // that many.
    MonoArray* array = NewArray<Vector2f>(Classes().vector2, mesh.GetVertexCount());
    if (mesh.GetVertexCount() != 0)
        mesh.ExtractUvArray(index, reinterpret_cast<float*>(ScriptingArrayElements<Vector2f>(array)), 2);
    return array;
}
void SetUv(MeshArgument self, int index, MonoArray* values)
{
    // The gate logs the message of the very set that was asked for, so the error names uv3 and not
    // just uv.
    if (CanAccess(self, kUvMessages[index]))
        self->SetUv(index, ScriptingArrayElements<Vector2f>(values), ScriptingArrayLength(values));
}
MonoArray* Mesh_Get_Custom_PropUv(MeshArgument self)
{
    return GetUv(self, 0);
}
void Mesh_Set_Custom_PropUv(MeshArgument self, MonoArray* values)
{
    SetUv(self, 0, values);
}
MonoArray* Mesh_Get_Custom_PropUv2(MeshArgument self)
{
    return GetUv(self, 1);
}
void Mesh_Set_Custom_PropUv2(MeshArgument self, MonoArray* values)
{
    SetUv(self, 1, values);
}
MonoArray* Mesh_Get_Custom_PropUv3(MeshArgument self)
{
    return GetUv(self, 2);
}
void Mesh_Set_Custom_PropUv3(MeshArgument self, MonoArray* values)
{
    SetUv(self, 2, values);
}
MonoArray* Mesh_Get_Custom_PropUv4(MeshArgument self)
{
    return GetUv(self, 3);
}
void Mesh_Set_Custom_PropUv4(MeshArgument self, MonoArray* values)
{
    SetUv(self, 3, values);
}

// Neither bounds call has an access test: the box can be read and replaced even on a mesh whose
// vertices are closed to scripts.
void Mesh_CUSTOM_INTERNAL_get_bounds(MeshArgument self, AABB* value)
{
    *value = self->GetBounds();
}
void Mesh_CUSTOM_INTERNAL_set_bounds(MeshArgument self, const AABB& value)
{
    self->SetBounds(value);
}

// Shared by the float and the byte form of the colours, so the log does not tell which of the two
// was called.
const char* const kColorsMessage = "Not allowed to access colors on mesh '%s'";
// Color selects the ExtractColorArray and SetColors overloads, and elementClass must be the
// managed twin of the same type. The order of tests is that of GetUv: access, then presence of the
// channel, then the vertex count.
template <class Color> MonoArray* GetColors(MeshArgument self, MonoClass* elementClass)
{
    if (!CanAccess(self, kColorsMessage))
        return NewArray<Color>(elementClass, 0);
    const Mesh& mesh = self.GetReference();
    if (!mesh.IsAvailable(kShaderChannelColor))
        return NewArray<Color>(elementClass, 0);
    MonoArray* array = NewArray<Color>(elementClass, mesh.GetVertexCount());
    if (mesh.GetVertexCount() != 0)
        mesh.ExtractColorArray(ScriptingArrayElements<Color>(array));
    return array;
}
MonoArray* Mesh_Get_Custom_PropColors(MeshArgument self)
{
    return GetColors<ColorRGBAf>(self, Classes().color);
}
void Mesh_Set_Custom_PropColors(MeshArgument self, MonoArray* values)
{
    if (CanAccess(self, kColorsMessage))
        self->SetColors(ScriptingArrayElements<ColorRGBAf>(values), ScriptingArrayLength(values));
}
MonoArray* Mesh_Get_Custom_PropColors32(MeshArgument self)
{
    return GetColors<ColorRGBA32>(self, Classes().color32);
}
void Mesh_Set_Custom_PropColors32(MeshArgument self, MonoArray* values)
{
    if (CanAccess(self, kColorsMessage))
        self->SetColors(ScriptingArrayElements<ColorRGBA32>(values), ScriptingArrayLength(values));
}

void Mesh_CUSTOM_RecalculateBounds(MeshArgument self)
{
    if (CanAccess(self, "Not allowed to call RecalculateBounds() on mesh '%s'"))
        self->RecalculateBounds();
}
void Mesh_CUSTOM_RecalculateNormals(MeshArgument self)
{
    if (CanAccess(self, "Not allowed to call RecalculateNormals() on mesh '%s'"))
        self->RecalculateNormals();
}
// Does nothing, and since the argument is not looked at, even a null receiver raises nothing. The
// function still has to exist, because the name table binds the managed method to it.
void Mesh_CUSTOM_Optimize(MeshArgument) {}

// The index lists are computed into a local, so the managed array is made after it is filled and
// nothing native is left to free if the array cannot be made.
MonoArray* Mesh_Get_Custom_PropTriangles(MeshArgument self)
{
    if (!CanAccess(self, "Not allowed to access triangles on mesh '%s'"))
        return NewArray<int>(Classes().int32, 0);
    std::vector<UInt32> triangles;
    // The overload without a sub-mesh index asks for the triangles of the mesh as a whole.
    self->GetTriangles(triangles);
    return IntArray(triangles);
}
void Mesh_Set_Custom_PropTriangles(MeshArgument self, MonoArray* indices)
{
    if (!CanAccess(self, "Not allowed to access triangles on mesh '%s'"))
        return;
    Mesh& mesh = self.GetReference();
    // Must come before the indices: it brings the mesh down, or up, to one sub-mesh, so that
    // sub-mesh 0 exists and no older list remains beside the new one.
    mesh.SetSubMeshCount(1, true);
    SetIndicesFromArray(mesh, indices, 0, kPrimitiveTriangles);
}
MonoArray* Mesh_CUSTOM_GetTriangles(MeshArgument self, int subMesh)
{
    if (!CanAccess(self, "Not allowed to call GetTriangles() on mesh '%s'"))
        return NewArray<int>(Classes().int32, 0);
    std::vector<UInt32> triangles;
    // A negative sub-mesh turns into a very large unsigned number, so the mesh sees an index past
    // the end and not one below 0.
    self->GetTriangles(triangles, (unsigned)subMesh);
    return IntArray(triangles);
}
void Mesh_CUSTOM_SetTriangles(MeshArgument self, MonoArray* indices, int subMesh)
{
    // Unlike the triangles property, this leaves the sub-mesh count alone and addresses just the
    // one given.
    if (CanAccess(self, "Not allowed to call SetTriangles() on mesh '%s'"))
        SetIndicesFromArray(self.GetReference(), indices, (unsigned)subMesh, kPrimitiveTriangles);
}
MonoArray* Mesh_CUSTOM_GetIndices(MeshArgument self, int subMesh)
{
    if (!CanAccess(self, "Not allowed to call GetIndices() on mesh '%s'"))
        return NewArray<int>(Classes().int32, 0);
    std::vector<UInt32> indices;
    // The list means little without its topology: six indices are two triangles or three separate
    // lines. GetTopology returns the matching half.
    self->GetIndices(indices, (unsigned)subMesh);
    return IntArray(indices);
}
void Mesh_CUSTOM_SetIndices(MeshArgument self, MonoArray* indices, int topology, int subMesh)
{
    // The topology is cast without a check, so the script's enum must number its values as
    // GfxPrimitiveType does. The helper takes sub-mesh before topology, the reverse of this call.
    if (CanAccess(self, "Not allowed to call SetIndices() on mesh '%s'"))
        SetIndicesFromArray(self.GetReference(), indices, (unsigned)subMesh, (GfxPrimitiveType)topology);
}
int Mesh_CUSTOM_GetTopology(MeshArgument self, int subMesh)
{
    Mesh& mesh = self.GetReference();
    // As unsigned, -1 becomes 4294967295 and fails like any index past the end, so one comparison
    // covers both sides. With two sub-meshes only 0 and 1 pass.
    if ((unsigned)subMesh >= (unsigned)mesh.GetSubMeshCount())
    {
        // An error in the log and a result of 0, not an exception, so the script runs on.
        ErrorString("Failed getting topology. Submesh index is out of bounds.");
        return 0;
    }
    return (int)mesh.GetSubMesh(subMesh).topology;
}
int Mesh_Get_Custom_PropVertexCount(MeshArgument self)
{
    return (int)self->GetVertexCount();
}
int Mesh_Get_Custom_PropSubMeshCount(MeshArgument self)
{
    return self->GetSubMeshCount();
}
void Mesh_Set_Custom_PropSubMeshCount(MeshArgument self, int count)
{
    // Has to be tested before the cast below, which would turn -1 into a request for 4294967295
    // sub-meshes.
    if (count < 0)
    {
        ErrorString("subMeshCount can't be set to negative value");
        return;
    }
    self->SetSubMeshCount((unsigned)count, true);
}

void Mesh_CUSTOM_CombineMeshes(MeshArgument self, MonoArray* combine, bool mergeSubMeshes, bool useMatrices)
{
    // Sized from the managed array, so entry i of the native list always stands for record i, and
    // an empty array gives an empty list.
    CombineInstances instances(ScriptingArrayLength(combine));
    const ScriptingCombineInstance* records = ScriptingArrayElements<ScriptingCombineInstance>(combine);
    for (size_t i = 0; i < instances.size(); ++i)
    {
        instances[i].subMeshIndex = records[i].subMeshIndex;
        instances[i].transform = records[i].transform;
        // An ID of 0 or of something other than a mesh leaves null here, and the entry keeps its
        // place in the list.
        instances[i].mesh = ResolveMesh(records[i].meshInstanceID);
    }
    // GetPtr rather than GetReference, which would raise while the list still owns memory.
    // InternalCombineIndices avoids the same problem by taking its target before it builds a list.
    Mesh* target = self.GetPtr();
    if (target == nullptr)
    {
        // The list is gone before the exception unwinds past this frame.
        CombineInstances().swap(instances);
        // Does not return, so the dereference below cannot meet a null target. The swap with an
        // empty temporary released the storage, which a mere clear could have kept.
        Scripting::RaiseNullExceptionObject(self.GetScriptingObject());
    }
    CombineMeshes(instances, *target, mergeSubMeshes, useMatrices);
}

MonoArray* Mesh_Get_Custom_PropBoneWeights(MeshArgument self)
{
    // The outer m_Skin is the skinning data and the inner one its list of influences. The
    // reference points into the mesh's own storage, so the contents are copied out at once.
    const dynamic_array<BoneInfluence>& weights = self->GetSharedMeshData().m_Skin.m_Skin;
    MonoArray* array = NewArray<BoneInfluence>(Classes().boneWeight, weights.size());
    // As in IntArray, an empty list skips the copy because its data pointer may be null. A mesh
    // without skinning data simply yields an empty array.
    if (!weights.empty())
        memcpy(ScriptingArrayElements<BoneInfluence>(array), weights.data(), weights.size() * sizeof(BoneInfluence));
    return array;
}
void Mesh_Set_Custom_PropBoneWeights(MeshArgument self, MonoArray* values)
{
    self->SetBoneWeights(ScriptingArrayElements<BoneInfluence>(values), ScriptingArrayLength(values));
}
MonoArray* Mesh_Get_Custom_PropBindposes(MeshArgument self)
{
    const dynamic_array<Matrix4x4f>& poses = self->GetSharedMeshData().m_Skin.m_BindPose;
    // The length follows the list of bind poses and has nothing to do with the vertex count.
    MonoArray* array = NewArray<Matrix4x4f>(Classes().matrix4x4, poses.size());
    if (!poses.empty())
        memcpy(ScriptingArrayElements<Matrix4x4f>(array), poses.data(), poses.size() * sizeof(Matrix4x4f));
    return array;
}
void Mesh_Set_Custom_PropBindposes(MeshArgument self, MonoArray* values)
{
    self->SetBindposes(ScriptingArrayElements<Matrix4x4f>(values), ScriptingArrayLength(values));
}
void Mesh_CUSTOM_MarkDynamic(MeshArgument self)
{
    // A mesh closed to scripts is skipped silently here and in UploadMeshData: both ask the mesh
    // directly and not through the CanAccess helper, so nothing is logged.
    if (self->CanAccessFromScript())
        self->MarkDynamic();
}
void Mesh_CUSTOM_UploadMeshData(MeshArgument self, bool markNoLongerReadable)
{
    if (self->CanAccessFromScript())
        self->UploadMeshData(markNoLongerReadable);
}
int Mesh_Get_Custom_PropBlendShapeCount(MeshArgument self)
{
    // Blend shapes are counted in channels; the index taken by GetBlendShapeName runs over the
    // same list.
    return (int)self->GetBlendShapeData().channels.size();
}
MonoString* Mesh_CUSTOM_GetBlendShapeName(MeshArgument self, int index)
{
    const BlendShapeData& shapes = self->GetBlendShapeData();
    // The sign is tested before the cast to size_t. With three channels 0 to 2 pass; anything else
    // raises, unlike GetTopology, which only logs, and the lookup below is not reached.
    if (index < 0 || (size_t)index >= shapes.channels.size())
        Scripting::RaiseArgumentException("Blend shape data index out of range.");
    return MonoStringNew(GetChannelName(shapes, index));
}
int Mesh_CUSTOM_GetBlendShapeIndex(MeshArgument self, ICallString name)
{
    // The receiver is used before the string is built, so a null exception cannot unwind past a
    // string that still owns memory.
    const BlendShapeData& shapes = self->GetBlendShapeData();
    // The local keeps the characters alive for as long as the lookup reads them through c_str.
    const std::string text = name;
    return GetChannelIndex(shapes, text.c_str());
}

MonoObject* MeshRenderer_Get_Custom_PropAdditionalVertexStreams(ReadOnlyScriptingObjectOfType<MeshRenderer> self)
{
    return Scripting::ScriptingWrapperFor(self->GetAdditionalVertexStreams());
}
void MeshRenderer_Set_Custom_PropAdditionalVertexStreams(ReadOnlyScriptingObjectOfType<MeshRenderer> self,
                                                         MeshArgument mesh)
{
    // A null mesh is handed on as null, which lets a script take the extra streams away again.
    self->SetAdditionalVertexStreams(mesh.GetPtr());
}

// A new mesh without a managed object, woken as loaded.
MonoObject* StaticBatchingUtility_CUSTOM_InternalCombineVertices(MonoArray* meshes, ICallString meshName)
{
    // Declared outside the block so that the list and the name are destroyed before the managed
    // wrapper is made. Only the mesh pointer is needed after that.
    Mesh* mesh = nullptr;
    {
        CombineInstances instances(ScriptingArrayLength(meshes));
        const ScriptingMeshInstance* records = ScriptingArrayElements<ScriptingMeshInstance>(meshes);
        for (size_t i = 0; i < instances.size(); ++i)
        {
            instances[i].mesh = ResolveMesh(records[i].meshInstanceID);
            // An ID of 0 means no extra streams and comes back as null without a lookup.
            instances[i].additionalVertexStreams = ResolveMesh(records[i].additionalVertexStreamsMeshInstanceID);
            instances[i].transform = records[i].transform;
            instances[i].lightmapScaleOffset = records[i].lightmapScaleOffset;
            instances[i].realtimeLightmapScaleOffset = records[i].realtimeLightmapScaleOffset;
        }
        mesh = NewMesh();
        // The mesh is woken while still empty; its vertices are merged in afterwards.
        mesh->AwakeFromLoad(kAwakeFromLoadDefault);
        const std::string name = meshName;
        CombineMeshVerticesForStaticBatching(instances, name.c_str(), *mesh, true);
    }
    // NewMesh gave the mesh no managed object, so this is the first point at which one is asked
    // for.
    return Scripting::ScriptingWrapperFor(mesh);
}
// Without a target there is nothing to combine into: the null exception, as for any receiver.
void StaticBatchingUtility_CUSTOM_InternalCombineIndices(MonoArray* subMeshes, MeshArgument combinedMesh)
{
    // Taken before the list exists, so a missing target raises with nothing native left to
    // release.
    Mesh& target = combinedMesh.GetReference();
    {
        CombineInstances instances(ScriptingArrayLength(subMeshes));
        const ScriptingSubMeshInstance* records = ScriptingArrayElements<ScriptingSubMeshInstance>(subMeshes);
        for (size_t i = 0; i < instances.size(); ++i)
        {
            instances[i].mesh = ResolveMesh(records[i].meshInstanceID);
            instances[i].vertexOffset = records[i].vertexOffset;
            instances[i].subMeshIndex = records[i].subMeshIndex;
            instances[i].transform = records[i].transform;
        }
        // The block ends right after this call, so the list is gone before the target is woken
        // again.
        CombineMeshIndicesForStaticBatching(instances, target, false, true);
    }
    // Closes the mesh only once the indices are in. This flag and m_KeepIndices are both set ahead
    // of AwakeFromLoad, so that waking works with their final values.
    target.SetIsReadable(false);
    target.m_KeepIndices = true;
    target.AwakeFromLoad(kAwakeFromLoadDefault);
}

// Matched by position with s_Mesh_IcallFuncs. The mesh renderer and static batching calls are
// absent because they are registered one at a time below.
const char* const s_Mesh_IcallNames[] = {
    "OrvexEngine.MeshFilter::get_mesh",
    "OrvexEngine.MeshFilter::set_mesh",
    "OrvexEngine.MeshFilter::get_sharedMesh",
    "OrvexEngine.MeshFilter::set_sharedMesh",
    "OrvexEngine.CombineInstance::InternalGetMesh",
    "OrvexEngine.Mesh::Internal_Create",
    "OrvexEngine.Mesh::Clear",
    "OrvexEngine.Mesh::get_isReadable",
    "OrvexEngine.Mesh::get_canAccess",
    "OrvexEngine.Mesh::get_vertices",
    "OrvexEngine.Mesh::set_vertices",
    "OrvexEngine.Mesh::get_normals",
    "OrvexEngine.Mesh::set_normals",
    "OrvexEngine.Mesh::get_tangents",
    "OrvexEngine.Mesh::set_tangents",
    "OrvexEngine.Mesh::get_uv",
    "OrvexEngine.Mesh::set_uv",
    "OrvexEngine.Mesh::get_uv2",
    "OrvexEngine.Mesh::set_uv2",
    "OrvexEngine.Mesh::get_uv3",
    "OrvexEngine.Mesh::set_uv3",
    "OrvexEngine.Mesh::get_uv4",
    "OrvexEngine.Mesh::set_uv4",
    "OrvexEngine.Mesh::INTERNAL_get_bounds",
    "OrvexEngine.Mesh::INTERNAL_set_bounds",
    "OrvexEngine.Mesh::get_colors",
    "OrvexEngine.Mesh::set_colors",
    "OrvexEngine.Mesh::get_colors32",
    "OrvexEngine.Mesh::set_colors32",
    "OrvexEngine.Mesh::RecalculateBounds",
    "OrvexEngine.Mesh::RecalculateNormals",
    "OrvexEngine.Mesh::Optimize",
    "OrvexEngine.Mesh::get_triangles",
    "OrvexEngine.Mesh::set_triangles",
    "OrvexEngine.Mesh::GetTriangles",
    "OrvexEngine.Mesh::SetTriangles",
    "OrvexEngine.Mesh::GetIndices",
    "OrvexEngine.Mesh::SetIndices",
    "OrvexEngine.Mesh::GetTopology",
    "OrvexEngine.Mesh::get_vertexCount",
    "OrvexEngine.Mesh::get_subMeshCount",
    "OrvexEngine.Mesh::set_subMeshCount",
    "OrvexEngine.Mesh::CombineMeshes",
    "OrvexEngine.Mesh::get_boneWeights",
    "OrvexEngine.Mesh::set_boneWeights",
    "OrvexEngine.Mesh::get_bindposes",
    "OrvexEngine.Mesh::set_bindposes",
    "OrvexEngine.Mesh::MarkDynamic",
    "OrvexEngine.Mesh::UploadMeshData",
    "OrvexEngine.Mesh::get_blendShapeCount",
    "OrvexEngine.Mesh::GetBlendShapeName",
    "OrvexEngine.Mesh::GetBlendShapeIndex",
    nullptr,
};
// The order repeats the name table line by line. A function in the wrong row would still compile,
// since the casts remove its type, and the script would then call it with the wrong arguments.
const void* const s_Mesh_IcallFuncs[] = {
    (const void*)&MeshFilter_Get_Custom_PropMesh,
    (const void*)&MeshFilter_Set_Custom_PropMesh,
    (const void*)&MeshFilter_Get_Custom_PropSharedMesh,
    (const void*)&MeshFilter_Set_Custom_PropSharedMesh,
    (const void*)&CombineInstance_CUSTOM_InternalGetMesh,
    (const void*)&Mesh_CUSTOM_Internal_Create,
    (const void*)&Mesh_CUSTOM_Clear,
    (const void*)&Mesh_Get_Custom_PropIsReadable,
    (const void*)&Mesh_Get_Custom_PropCanAccess,
    (const void*)&Mesh_Get_Custom_PropVertices,
    (const void*)&Mesh_Set_Custom_PropVertices,
    (const void*)&Mesh_Get_Custom_PropNormals,
    (const void*)&Mesh_Set_Custom_PropNormals,
    (const void*)&Mesh_Get_Custom_PropTangents,
    (const void*)&Mesh_Set_Custom_PropTangents,
    (const void*)&Mesh_Get_Custom_PropUv,
    (const void*)&Mesh_Set_Custom_PropUv,
    (const void*)&Mesh_Get_Custom_PropUv2,
    (const void*)&Mesh_Set_Custom_PropUv2,
    (const void*)&Mesh_Get_Custom_PropUv3,
    (const void*)&Mesh_Set_Custom_PropUv3,
    (const void*)&Mesh_Get_Custom_PropUv4,
    (const void*)&Mesh_Set_Custom_PropUv4,
    (const void*)&Mesh_CUSTOM_INTERNAL_get_bounds,
    (const void*)&Mesh_CUSTOM_INTERNAL_set_bounds,
    (const void*)&Mesh_Get_Custom_PropColors,
    (const void*)&Mesh_Set_Custom_PropColors,
    (const void*)&Mesh_Get_Custom_PropColors32,
    (const void*)&Mesh_Set_Custom_PropColors32,
    (const void*)&Mesh_CUSTOM_RecalculateBounds,
    (const void*)&Mesh_CUSTOM_RecalculateNormals,
    (const void*)&Mesh_CUSTOM_Optimize,
    (const void*)&Mesh_Get_Custom_PropTriangles,
    (const void*)&Mesh_Set_Custom_PropTriangles,
    (const void*)&Mesh_CUSTOM_GetTriangles,
    (const void*)&Mesh_CUSTOM_SetTriangles,
    (const void*)&Mesh_CUSTOM_GetIndices,
    (const void*)&Mesh_CUSTOM_SetIndices,
    (const void*)&Mesh_CUSTOM_GetTopology,
    (const void*)&Mesh_Get_Custom_PropVertexCount,
    (const void*)&Mesh_Get_Custom_PropSubMeshCount,
    (const void*)&Mesh_Set_Custom_PropSubMeshCount,
    (const void*)&Mesh_CUSTOM_CombineMeshes,
    (const void*)&Mesh_Get_Custom_PropBoneWeights,
    (const void*)&Mesh_Set_Custom_PropBoneWeights,
    (const void*)&Mesh_Get_Custom_PropBindposes,
    (const void*)&Mesh_Set_Custom_PropBindposes,
    (const void*)&Mesh_CUSTOM_MarkDynamic,
    (const void*)&Mesh_CUSTOM_UploadMeshData,
    (const void*)&Mesh_Get_Custom_PropBlendShapeCount,
    (const void*)&Mesh_CUSTOM_GetBlendShapeName,
    (const void*)&Mesh_CUSTOM_GetBlendShapeIndex,
};
// Compares lengths only: an entry added to one table alone stops the build, a swapped pair does
// not.
static_assert(sizeof(s_Mesh_IcallNames) / sizeof(s_Mesh_IcallNames[0]) ==
                  sizeof(s_Mesh_IcallFuncs) / sizeof(s_Mesh_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
} // namespace

// The sizeof asserts cannot see the managed classes, so the offsets are compared by field name at
// run time. False means that at least one record differs.
bool CheckMeshRecordLayouts()
{
    typedef ScriptingCombineInstance C;
    typedef ScriptingMeshInstance M;
    typedef ScriptingSubMeshInstance S;
    // The native offsets are 0, 4 and 8, which together with the asserted size fixes the whole
    // record.
    bool same = CheckManagedRecordLayout(kEngineNameSpace, "CombineInstance",
                                         {{"m_MeshInstanceID", (int)offsetof(C, meshInstanceID)},
                                          {"m_SubMeshIndex", (int)offsetof(C, subMeshIndex)},
                                          {"m_Transform", (int)offsetof(C, transform)}});
    // The &= still runs each later check after a mismatch, where && would stop at the first. The
    // slash in the name marks a nested class; the offsets here are 0, 4, 8, 12, 76 and 92.
    same &= CheckManagedRecordLayout(
        kEngineNameSpace, "StaticBatchingUtility/MeshInstance",
        {{"meshInstanceID", (int)offsetof(M, meshInstanceID)},
         {"rendererInstanceID", (int)offsetof(M, rendererInstanceID)},
         {"additionalVertexStreamsMeshInstanceID", (int)offsetof(M, additionalVertexStreamsMeshInstanceID)},
         {"transform", (int)offsetof(M, transform)},
         {"lightmapScaleOffset", (int)offsetof(M, lightmapScaleOffset)},
         {"realtimeLightmapScaleOffset", (int)offsetof(M, realtimeLightmapScaleOffset)}});
    // Four integers at 0, 4, 8 and 12, then the matrix at 16.
    same &= CheckManagedRecordLayout(kEngineNameSpace, "StaticBatchingUtility/SubMeshInstance",
                                     {{"meshInstanceID", (int)offsetof(S, meshInstanceID)},
                                      {"vertexOffset", (int)offsetof(S, vertexOffset)},
                                      {"gameObjectInstanceID", (int)offsetof(S, gameObjectInstanceID)},
                                      {"subMeshIndex", (int)offsetof(S, subMeshIndex)},
                                      {"transform", (int)offsetof(S, transform)}});
    // Only the first and last of each group of four are compared. They lie 3 * 4 = 12 bytes apart,
    // which leaves just enough room for the two between them.
    same &= CheckManagedRecordLayout(kEngineNameSpace, "BoneWeight",
                                     {{"m_Weight0", (int)offsetof(BoneInfluence, weight)},
                                      {"m_Weight3", (int)offsetof(BoneInfluence, weight) + 12},
                                      {"m_BoneIndex0", (int)offsetof(BoneInfluence, boneIndex)},
                                      {"m_BoneIndex3", (int)offsetof(BoneInfluence, boneIndex) + 12}});
    return same;
}

void RegisterMeshCalls()
{
    // Passes the number of functions, which is one less than the number of names because of the
    // closing null.
    RegisterInternalCalls(s_Mesh_IcallNames, s_Mesh_IcallFuncs, sizeof(s_Mesh_IcallFuncs) / sizeof(s_Mesh_IcallFuncs[0]));
}

void RegisterMeshRendererCalls()
{
    // Registered singly, name and function side by side, so there is no table order to keep in
    // step.
    RegisterInternalCall("OrvexEngine.MeshRenderer::get_additionalVertexStreams",
                         (const void*)&MeshRenderer_Get_Custom_PropAdditionalVertexStreams);
    RegisterInternalCall("OrvexEngine.MeshRenderer::set_additionalVertexStreams",
                         (const void*)&MeshRenderer_Set_Custom_PropAdditionalVertexStreams);
}

void RegisterStaticBatchingCalls()
{
    // This step returns a combined mesh and the next one takes such a mesh as its target, so a
    // script runs them in this order. The index step also closes the mesh to scripts, which makes
    // it the last one.
    RegisterInternalCall("OrvexEngine.StaticBatchingUtility::InternalCombineVertices",
                         (const void*)&StaticBatchingUtility_CUSTOM_InternalCombineVertices);
    RegisterInternalCall("OrvexEngine.StaticBatchingUtility::InternalCombineIndices",
                         (const void*)&StaticBatchingUtility_CUSTOM_InternalCombineIndices);
}
