// libFuzzer target over a Mesh read from outside data: the first byte picks the streamed reader
// (native or byte-swapped) or the type-tree reader over the mesh's own tree (native or swapped);
// the rest is the record. After the read the mesh's validated data is walked as the draw and
// skinning code would. With ORVEX_MESH_FUZZER_SEEDS set to a folder, the initialiser writes the
// seeds there through the engine's own writers and exits.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzObjectReading.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

void InstallMeshClass();

namespace
{
TypeTree* s_MeshTree = nullptr;

Mesh* NewMesh()
{
    return static_cast<Mesh*>(Object::Produce(43, 0, kMemBaseObject, kObjectCreationNormal));
}

// What the draw, bounds and skinning code read of a loaded mesh.
void WalkMesh(Mesh& mesh)
{
    mesh.AwakeFromLoadThreaded();
    std::vector<UInt32> triangles;
    mesh.GetTriangles(triangles);
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        mesh.UpdateSubMeshVertexRange((unsigned)s);
        mesh.GetSubMeshDrawBuffersRange(s, false);
    }
    mesh.GetTopologyMask();
    mesh.CalculateTriangleCount();
    mesh.RecalculateBounds();
    std::vector<Vector3f> positions(mesh.GetVertexCount());
    if (!positions.empty())
        mesh.ExtractVertexArray(positions.data());
    mesh.GetSkinInfluence(2);
    mesh.GetSkinInfluence(1);
    mesh.GetCachedBonesBounds();
}

void WriteSeed(const std::string& folder, const char* name, UInt8 mode, const dynamic_array<UInt8>& bytes)
{
    dynamic_array<UInt8> seed(kMemTempAlloc);
    seed.push_back(mode);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    FILE* file = fopen((folder + "/" + name).c_str(), "wb");
    if (file == nullptr || fwrite(seed.data(), 1, seed.size(), file) != seed.size())
        abort();
    fclose(file);
}

// A skinned mesh with colours, two submeshes and a blend shape, raw and compressed, in both byte
// orders and for both readers.
void WriteSeeds(const std::string& folder)
{
    Mesh* mesh = NewMesh();
    mesh->SetName("Seed");
    Vector3f positions[6];
    Vector3f normals[6];
    ColorRGBA32 colors[6];
    BoneInfluence weights[6];
    for (int i = 0; i < 6; ++i)
    {
        positions[i] = Vector3f((float)i, (float)(i % 2), -0.5f * i);
        normals[i] = Vector3f(0, 0, i % 2 ? 1.0f : -1.0f);
        colors[i] = ColorRGBA32((UInt8)(40 * i), 20, 30, 255);
        weights[i] = BoneInfluence{{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}};
    }
    mesh->SetVertices(positions, 6);
    mesh->SetNormals(normals, 6);
    mesh->SetColors(colors, 6);
    mesh->SetSubMeshCount(2);
    const UInt16 first[3] = {0, 1, 2};
    const UInt16 second[4] = {2, 3, 4, 5};
    mesh->SetIndices(first, 3, 0, kPrimitiveTriangles);
    mesh->SetIndices(second, 4, 1, kPrimitiveTriangleStrip);
    Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    mesh->SetBindposes(poses, 2);
    mesh->SetBoneWeights(weights, 6);
    BlendShapeData shapes;
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 1, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 4});
    BlendShape frame;
    frame.vertexCount = 1;
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(100.0f);
    BlendShapeChannel channel;
    InitializeChannel("Open", 0, 1, channel);
    shapes.channels.push_back(channel);
    mesh->SwapBlendShapeData(shapes);

    for (int compression = 0; compression <= 2; compression += 2)
    {
        mesh->m_MeshCompression = (UInt8)compression;
        const std::string form = compression ? "compressed" : "raw";
        dynamic_array<UInt8, 16> native(kMemTempAlloc);
        WriteObjectToVector(*mesh, &native);
        dynamic_array<UInt8> plain(kMemTempAlloc);
        plain.assign(native.begin(), native.end());
        WriteSeed(folder, (form + "-streamed").c_str(), kStreamedNative, plain);
        WriteSeed(folder, (form + "-tree").c_str(), kTreeNative, plain);

        // A big-endian writer's stream: vertex and index bytes swapped first, the fields by the
        // writer.
        Mesh* scratch = NewMesh();
        CopySerialized(*mesh, *scratch);
        scratch->m_MeshCompression = (UInt8)compression;
        if (compression == 0)
        {
            scratch->UnshareMeshData();
            scratch->ByteSwapIndices();
            scratch->GetVertexDataForEdit().SwapEndianess();
        }
        dynamic_array<UInt8> swapped(kMemTempAlloc);
        MemoryCacheWriter sink(swapped);
        StreamedBinaryWrite<true> writer;
        writer.Init(0, BuildTargetSelection::NoTarget()).InitWrite(sink);
        scratch->Transfer(writer);
        writer.GetCachedWriter().CompleteWriting();
        WriteSeed(folder, (form + "-streamed-swapped").c_str(), kStreamedSwapped, swapped);
        WriteSeed(folder, (form + "-tree-swapped").c_str(), kTreeSwapped, swapped);
        UnloadObject(scratch);
    }
    UnloadObject(mesh);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjectModel(InstallMeshClass);
    Mesh* mesh = NewMesh();
    s_MeshTree = new TypeTree();
    GenerateTypeTree(*mesh, *s_MeshTree);
    UnloadObject(mesh);
    WriteFuzzSeedsWhenAsked("ORVEX_MESH_FUZZER_SEEDS", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Mesh* mesh = NewMesh();
    FuzzReadObject(*mesh, *s_MeshTree, data, size);
    WalkMesh(*mesh);
    UnloadObject(mesh);
    return 0;
}
