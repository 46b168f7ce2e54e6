/*
 * Drives meshes and material property blocks from the managed MeshSamples methods and checks the
 * returned line together with the console. Refused calls often show up as a logged message and not
 * as an exception, so tests count exact messages as well. The console recording lives as long as a
 * test does, from the end of SetUp to the start of TearDown.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

class MeshBindingsTest : public ScriptingRuntimeTest
{
  protected:
    void SetUp() override
    {
        ScriptingRuntimeTest::SetUp();
        LoadedMonoManager();
        m_Console.reset(new ConsoleRecording);
    }
    void TearDown() override
    {
        // The recording ends before the runtime it was started under is torn down.
        m_Console.reset();
        ScriptingRuntimeTest::TearDown();
    }
    // Counts entries equal to the whole text, so a message with another mesh name or extra words
    // is not counted.
    int CountLogged(const std::string& text) const
    {
        const std::vector<std::string> texts = m_Console->Texts();
        return (int)std::count(texts.begin(), texts.end(), text);
    }
    std::unique_ptr<ConsoleRecording> m_Console;
    static std::string Sample(const char* method, std::vector<void*> arguments = {})
    {
        return CallStaticForString("MeshSamples", method, std::move(arguments));
    }
};

TEST_F(MeshBindingsTest, AMeshScriptsMayNotReadLogsAndAnswersEmptyButKeepsItsSkinningData)
{
    Mesh& mesh = *static_cast<Mesh*>(ProduceNew(Mesh::GetClassIDStatic()));
    mesh.SetName("M");
    std::vector<Vector3f> positions(24, Vector3f(1, 2, 3));
    mesh.SetVertices(positions.data(), positions.size());
    std::vector<BoneInfluence> weights(24);
    // Puts the full weight of each vertex on its first influence.
    for (BoneInfluence& weight : weights)
        weight.weight[0] = 1.0f;
    ASSERT_TRUE(mesh.SetBoneWeights(weights.data(), weights.size()));
    // Comes after the vertices and weights are set, so the mesh is filled while still readable.
    // The script then sees 0 vertices but 24 weights.
    mesh.SetIsReadable(false);
    EXPECT_EQ("vertices 0 none count 24/24 uv 0 triangles 0 weights 24 readable False",
              Sample("Unreadable", {Scripting::ScriptingWrapperFor(&mesh)}));
    // The vertices message twice (read and write); nothing for the silent calls.
    EXPECT_EQ(2, CountLogged("Not allowed to access vertices on mesh 'M'"));
    EXPECT_EQ(1, CountLogged("Not allowed to access uv on mesh 'M'"));
    EXPECT_EQ(1, CountLogged("Not allowed to access triangles on mesh 'M'"));
    DestroySingleObject(&mesh);
}

TEST_F(MeshBindingsTest, AScriptMeshReadsBackAndRefusesBadSubMeshesAndBlendShapes)
{
    EXPECT_EQ("quad 4 6 normals 0 uv 1 colors 4 centre 0.25,0.25\n"
              "Lines Triangles count 3 after 1\n"
              "System.ArgumentException \"Blend shape data index out of range.\"\n"
              "none True combined 8 1.25",
              Sample("Quad"));
    // Exactly one entry is wanted, so a bad index must be reported, and not twice.
    EXPECT_EQ(1, CountLogged("Failed getting topology. Submesh index is out of bounds."));
    EXPECT_EQ(1, CountLogged("subMeshCount can't be set to negative value"));
}

TEST_F(MeshBindingsTest, PropertyBlocksReplaceAppendClearAndAreReleasedOnce)
{
    EXPECT_EQ("set 2 added 3 missing 110 00 True cleared 0 texture none System.NullReferenceException \"GetRef\" "
              "destroyed System.NullReferenceException \"GetRef\"",
              Sample("Blocks"));
    EXPECT_EQ(1, CountLogged("Invalid argument for SetTexture()"));
}
} // namespace
