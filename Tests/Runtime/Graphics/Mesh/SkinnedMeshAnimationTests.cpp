// The animator path of the skinned renderer and the renderers' animation bindings, through a test
// animation module.

#include "Runtime/Animation/AnimatorSkinMatrices.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/IEnlighten.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Utilities/CRC32.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Shaders/ShaderTestDevice.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// One registration as it arrived. The provider pointer is borrowed from whoever registered it and
// is not freed here.
struct AnimTestBindingRow
{
    int classID;
    int customType;
    IAnimationBinding* provider;
};

// Maps each hash to its position in a fixed skeleton; keeps the registrations.
class AnimTestAnimation : public IAnimation
{
  public:
    // Stops at the first hash the skeleton does not hold and returns false, with the entries
    // before it already written to out, so out is of use only when the result is true. A count of
    // zero succeeds without touching out.
    bool PathHashesToIndices(Orvex::Component&, const uint32_t* hashes, size_t count, uint16_t* out) override
    {
        for (size_t i = 0; i < count; ++i)
        {
            auto found = skeleton.find(hashes[i]);
            if (found == skeleton.end())
                return false;
            out[i] = found->second;
        }
        return true;
    }
    void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* provider) override
    {
        // Rows are appended without a check for duplicates, so if a pair is registered twice, Find
        // returns the earlier provider.
        rows.push_back({classID, customType, provider});
    }
    // One fence serves whatever component asks. It is handed out by reference, so the module has
    // to outlive the users of the fence.
    JobFence& GetReadWriteGlobalSpaceSkeletonPoseFence(Orvex::Component*) override { return poseFence; }

    // Needs both numbers to match and returns null otherwise.
    IAnimationBinding* Find(int classID, int customType) const
    {
        for (const AnimTestBindingRow& row : rows)
            if (row.classID == classID && row.customType == customType)
                return row.provider;
        return nullptr;
    }

    // Path hash to skeleton index. A test fills it before the first skinning; while it is empty,
    // any request for at least one hash fails.
    std::map<uint32_t, uint16_t> skeleton;
    std::vector<AnimTestBindingRow> rows;
    JobFence poseFence;
};

// Stands in for global illumination: it keeps each emissive colour it is given, in order, so a
// test can check how often and with what value the renderer reported one.
class AnimTestEnlighten : public IEnlighten
{
  public:
    bool FastUpdateEmissive(Renderer*, const ColorRGBAf& colour) override
    {
        colours.push_back(colour);
        return true;
    }
    bool ScheduleMaterialUpdate(int) override { return false; }
    std::vector<ColorRGBAf> colours;
};

// Skeleton node k sits at (k, 0, 0); the bind poses bring the mesh there.
void AnimTestSkinMatrices(void* data)
{
    // Bone i gets a plain translation along x of ten times its skeleton index: index 1 gives x =
    // 10, index 2 gives x = 20. The distinct offsets show in the skinned vertices which skeleton
    // node each bone was mapped to.
    CalculateSkinMatricesTask* task = static_cast<CalculateSkinMatricesTask*>(data);
    for (int i = 0; i < task->boneCount; ++i)
        task->output[i].SetTranslate(Vector3f((float)task->skeletonIndices[i] * 10.0f, 0, 0));
    // The task may carry a reference to the shared mesh data, and the job gives it up here once
    // the matrices are written. Without this the data would keep a reference that nothing drops.
    if (task->sharedMeshData != nullptr)
        task->sharedMeshData->Release();
    // The job owns its task and frees it last, since the loop and the release above still read
    // from it.
    ORVEX_FREE(kMemTempJobAlloc, task);
}

// Hashes the characters without the terminating zero. Skeleton paths, bone names and blend shape
// names in these tests all go through it, so equal text gives equal keys.
UInt32 AnimTestCRC(const char* text)
{
    return CRCDone(CRCFeed(CRCBegin(), reinterpret_cast<const UInt8*>(text), strlen(text)));
}

// Installs the recording animation and illumination modules, a job queue and a recording device
// around each test. The modules are members of the fixture, so the engine's pointers to them are
// cleared before the fixture is destroyed.
class SkinnedMeshAnimationTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        // Goes in before the classes are initialised, so that bindings registered during that step
        // land in m_Animation.rows. The tests look them up there without registering anything
        // themselves.
        SetIAnimation(&m_Animation);
        RegisteredClassesTest::SetUp();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        // After the class initialisation, which installs the realtime GI runtime as the engine's.
        SetIEnlighten(&m_Enlighten);
        CreateJobQueue();
        SetGfxDevice(ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)());
        // The skinning reaches the animator matrices through this global function pointer, so it
        // has to be set before a test runs an update pass with an animator.
        gCalculateAnimatorSkinMatricesFunc = AnimTestSkinMatrices;
    }
    void TearDown() override
    {
        // Closes the geometry job frame while the renderers and their vertex buffers still exist.
        GetGfxDevice().EndGeometryJobFrame();
        // The renderers are collected first and then unloaded, so the search is finished before
        // objects disappear. They go before the device, because they hold vertex buffers that came
        // from it.
        std::vector<Object*> alive;
        Object::FindObjectsOfType(SkinnedMeshRenderer::GetClassIDStatic(), &alive);
        for (Object* object : alive)
            UnloadObject(object);
        DestroyGfxDevice();
        DestroyJobQueue();
        gCalculateAnimatorSkinMatricesFunc = nullptr;
        RegisteredClassesTest::TearDown();
        // Cleared only after the base teardown, so the module is still there while the classes
        // shut down.
        SetIAnimation(nullptr);
        SetIEnlighten(nullptr);
    }

    // Two vertices at the origin, one per bone; bones named "a" and "b".
    Mesh& NewMesh()
    {
        // Builds one triangle in which vertex 0 follows bone 0 and vertices 1 and 2 follow bone 1,
        // each with full weight. With identity bind poses a bone's matrix acts directly on the
        // vertex: (0, 1, 0) under a shift of 20 along x becomes (20, 1, 0).
        Mesh* mesh = static_cast<Mesh*>(ProduceNew(Mesh::GetClassIDStatic()));
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
        mesh->SetVertices(positions, 3);
        const UInt16 indices[3] = {0, 1, 2};
        mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles);
        Matrix4x4f bindPoses[2];
        bindPoses[0].SetIdentity();
        bindPoses[1].SetIdentity();
        mesh->SetBindposes(bindPoses, 2);
        // Zeroed as a whole, so the influence slots that are not set below carry no weight.
        BoneInfluence weights[3] = {};
        for (int i = 0; i < 3; ++i)
        {
            weights[i].weight[0] = 1.0f;
            weights[i].boneIndex[0] = i == 0 ? 0 : 1;
        }
        mesh->SetBoneWeights(weights, 3);
        // The order matters: entry i is the name hash of bone i, so "a" names the bone of vertex 0
        // and "b" that of the other two.
        mesh->m_BoneNameHashes.push_back(AnimTestCRC("a"));
        mesh->m_BoneNameHashes.push_back(AnimTestCRC("b"));
        return *mesh;
    }

    AnimTestAnimation m_Animation;
    AnimTestEnlighten m_Enlighten;
};

TEST_F(SkinnedMeshAnimationTest, AnimatorSkeletonDrivesTheBonesUntilItReleasesItsData)
{
    // Without a stored root name the root is found by the hash of its path below the animator.
    m_Animation.skeleton = {{AnimTestCRC("Body"), 0}, {AnimTestCRC("a"), 1}, {AnimTestCRC("b"), 2}};
    Orvex::GameObject& parent = CreateGameObject("Rig", "Transform", "Animator", nullptr);
    Orvex::GameObject& child = CreateGameObject("Body", "Transform", "SkinnedMeshRenderer", nullptr);
    // The renderer is expected to find the animator on its parent, so the hierarchy is joined
    // before the mesh is set and the renderer becomes visible.
    child.QueryComponentTransform()->SetParent(parent.QueryComponentTransform());
    SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(
        child.QueryComponentImplementation(SkinnedMeshRenderer::GetClassIDStatic()));
    Mesh& mesh = NewMesh();
    renderer.SetMesh(&mesh);
    // The frame pass walks the visible renderers, so without this call it would have nothing to
    // skin.
    renderer.BecameVisible();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
    // The pass may leave the work to a geometry job; the skinning is brought to an end before its
    // output is read.
    renderer.EndCurrentSkinningInstance();
    ASSERT_NE(nullptr, renderer.GetVertexBuffer());
    const std::vector<UInt8>& bytes = static_cast<TestVertexBuffer*>(renderer.GetVertexBuffer())->data;
    // Three vertices of three floats make 36 bytes, so the buffer holds positions only and can be
    // copied into nine floats.
    ASSERT_EQ(36u, bytes.size());
    float skinned[9];
    memcpy(skinned, bytes.data(), sizeof skinned);
    // Vertex 0 follows "a", skeleton index 1, and moves from x = 0 to 10. Vertex 1 starts at float
    // 3 and follows "b", index 2, so its x is 20 while its y stays 1.
    EXPECT_FLOAT_EQ(10.0f, skinned[0]);
    EXPECT_FLOAT_EQ(20.0f, skinned[3]);
    EXPECT_FLOAT_EQ(1.0f, skinned[4]);
    ASSERT_FALSE(renderer.GetOptBonesWritable()->empty());

    Orvex::Component* animator = parent.QueryComponentImplementation(95);
    ASSERT_EQ(animator, renderer.GetAnimator());
    // Event 2 leaves the renderer's bone indices alone; event 3 empties them. The earlier check
    // that they are not empty gives the last one its meaning.
    animator->InvokeEvent(2);
    EXPECT_FALSE(renderer.GetOptBonesWritable()->empty());
    animator->InvokeEvent(3);
    EXPECT_TRUE(renderer.GetOptBonesWritable()->empty());
}

TEST_F(SkinnedMeshAnimationTest, MaterialAttributesBindByKindAndComponent)
{
    // The number pairs are the keys under which the bindings were registered; a changed key shows
    // up as null in the asserts below.
    IAnimationBinding* material = m_Animation.Find(25, 22);
    IAnimationBinding* slots = m_Animation.Find(25, 21);
    IAnimationBinding* shapes = m_Animation.Find(137, 20);
    ASSERT_NE(nullptr, material);
    ASSERT_NE(nullptr, slots);
    ASSERT_NE(nullptr, shapes);

    // The expected packing of an attribute: the name hash in the low 28 bits, the component in the
    // next two and the kind in the top two. For "material._Color.a", component 3 and kind 1 give
    // 0x70000000 above the hash. Colour letters give kind 1, vector letters kind 0, and a name
    // without a suffix kind 2. An unknown letter, two letters, a second dot or another prefix is
    // refused.
    const struct
    {
        const char* attribute;
        bool accepted;
        const char* name;
        UInt32 component, kind;
    } cases[] = {
        {"material._Color.a", true, "_Color", 3, 1},
        {"material._Offset.y", true, "_Offset", 1, 0},
        {"material._Glossiness", true, "_Glossiness", 0, 2},
        {"material..x", true, "", 0, 0},
        {"material._Color.q", false, "", 0, 0},
        {"material._Color.rg", false, "", 0, 0},
        {"material..x.y", false, "", 0, 0},
        {"materials._Color.r", false, "", 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        GenericBinding binding = {};
        ASSERT_EQ(c.accepted, material->GenerateBinding(c.attribute, false, binding));
        // The name, component and kind of a refused row are fillers, so they are not compared.
        if (!c.accepted)
            continue;
        EXPECT_EQ(Glintwork::GenerateFastPropertyName28BitHash(c.name), binding.attribute & 0x0FFFFFFF);
        EXPECT_EQ(c.component, (binding.attribute >> 28) & 3);
        EXPECT_EQ(c.kind, binding.attribute >> 30);
    }
    GenericBinding binding = {};
    // The second argument has to suit the binding: the material and blend shape bindings refuse
    // true, the slot binding refuses false.
    EXPECT_FALSE(material->GenerateBinding("material._Color.r", true, binding));
    EXPECT_TRUE(slots->GenerateBinding("m_Materials.Array.data[2]", true, binding));
    // For a slot the attribute is the plain index between the brackets, and a negative index is
    // refused.
    EXPECT_EQ(2u, binding.attribute);
    EXPECT_FALSE(slots->GenerateBinding("m_Materials.Array.data[2]", false, binding));
    EXPECT_FALSE(slots->GenerateBinding("m_Materials.Array.data[-1]", true, binding));
    EXPECT_TRUE(shapes->GenerateBinding("blendShape.Smile", false, binding));
    // Only the part after "blendShape." is hashed, which lets it be matched against a channel's
    // name.
    EXPECT_EQ(AnimTestCRC("Smile"), binding.attribute);
    EXPECT_FALSE(shapes->GenerateBinding("blendShape.Smile", true, binding));
}

// A property the property block lacks reads from the first material slot whose material has it;
// once a curve has written it, the block's value answers.
TEST_F(SkinnedMeshAnimationTest, MaterialCurvesReadTheMaterialsForWhatTheBlockLacks)
{
    // A device that runs the test shaders' programs.
    DestroyGfxDevice();
    SetGfxDevice(ORVEX_NEW(ShaderTestDevice, kMemGfxDevice)());
    Glintwork::InstallShaderDeviceHooks();
    // Set up before the shaders are parsed, and paired with the destroy call at the end of the
    // test.
    Glintwork::ShaderPassContextStaticInitialize();
    Orvex::GameObject& go = CreateGameObject("Tinted", "Transform", "MeshRenderer", nullptr);
    Renderer& renderer =
        *static_cast<Renderer*>(go.QueryComponentImplementation(Renderer::GetClassIDStatic()));
    Shader& plain = *static_cast<Shader*>(ProduceNew(Shader::GetClassIDStatic()));
    // Has _Gloss but no _Color, so a search for the colour has to go on past this material.
    plain.SetScript(
        "Shader \"Plain\" { Properties { _Gloss (\"Gloss\", Float) = 0.25 } SubShader { Pass { } } }");
    Shader& tinted = *static_cast<Shader*>(ProduceNew(Shader::GetClassIDStatic()));
    // Also declares _Gloss, with 0.5 in place of 0.25, so an answer from the wrong slot can be
    // told apart.
    tinted.SetScript("Shader \"Tinted\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) _Gloss "
                     "(\"Gloss\", Float) = 0.5 } SubShader { Pass { Program \"vp\" { SubProgram { \"ok\" } } "
                     "Program \"fp\" { SubProgram { \"ok\" } } } } }");
    Orvex::Material& first = *static_cast<Orvex::Material*>(ProduceNew(Orvex::Material::GetClassIDStatic()));
    first.SetShader(&plain);
    Orvex::Material& second = *static_cast<Orvex::Material*>(ProduceNew(Orvex::Material::GetClassIDStatic()));
    second.SetShader(&tinted);
    Glintwork::FastPropertyName color;
    color.Init("_Color");
    // Four different values, so that each component letter can be told from the others: g reads
    // 0.2 and w reads 0.4.
    second.SetColor(color, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    ASSERT_TRUE(second.HasProperty(color));
    ASSERT_FALSE(first.HasProperty(color));
    renderer.SetMaterialCount(3); // slot 0 stays empty
    renderer.SetMaterial(PPtr<Orvex::Material>(&first), 1);
    renderer.SetMaterial(PPtr<Orvex::Material>(&second), 2);

    IAnimationBinding* material = m_Animation.Find(25, 22);
    const struct
    {
        const char* attribute;
        float expected; // before any write
    } cases[] = {
        {"material._Color.g", 0.2f}, // only the second material has it
        {"material._Color.w", 0.4f},
        {"material._Gloss", 0.25f}, // the first material that has it answers
        {"material._Missing", 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        GenericBinding binding = {};
        ASSERT_TRUE(material->GenerateBinding(c.attribute, false, binding));
        BoundCurve curve = {&renderer, nullptr, 0, nullptr};
        // 100002 is the result for a curve that was bound. Even _Missing binds, though neither
        // material has it, and then reads as 0.
        ASSERT_EQ(100002, material->BindValue(renderer, binding, curve));
        EXPECT_FLOAT_EQ(c.expected, material->GetFloatValue(curve));
    }
    GenericBinding binding = {};
    ASSERT_TRUE(material->GenerateBinding("material._Gloss", false, binding));
    BoundCurve curve = {&renderer, nullptr, 0, nullptr};
    material->BindValue(renderer, binding, curve);
    // The write goes to the renderer's property block, which from then on hides the 0.25 of the
    // first material.
    material->SetFloatValue(curve, 0.75f);
    EXPECT_FLOAT_EQ(0.75f, material->GetFloatValue(curve));
    Glintwork::FastPropertyName gloss;
    gloss.Init("_Gloss");
    EXPECT_FLOAT_EQ(0.25f, first.GetFloat(gloss)); // the block's value, the material untouched
    Glintwork::ShaderPassContextStaticDestroy();
}

TEST_F(SkinnedMeshAnimationTest, CurvesWriteBlendShapeWeightsAndPropertyBlocks)
{
    Orvex::GameObject& go = CreateGameObject("Face", "Transform", "SkinnedMeshRenderer", nullptr);
    SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(
        go.QueryComponentImplementation(SkinnedMeshRenderer::GetClassIDStatic()));
    Mesh& mesh = NewMesh();
    // Frown becomes channel 0 and Smile channel 1, so a curve on Smile has to end up at weight
    // index 1. Both are in the mesh before the renderer receives it.
    for (const char* name : {"Frown", "Smile"})
    {
        BlendShapeChannel channel;
        InitializeChannel(name, 0, 0, channel);
        mesh.GetBlendShapeDataForEdit().channels.push_back(channel);
    }
    renderer.SetMesh(&mesh);

    IAnimationBinding* shapes = m_Animation.Find(137, 20);
    GenericBinding binding = {};
    ASSERT_TRUE(shapes->GenerateBinding("blendShape.Smile", false, binding));
    BoundCurve bound = {&renderer, nullptr, 0, nullptr};
    ASSERT_EQ(100002, shapes->BindValue(renderer, binding, bound));
    shapes->SetFloatValue(bound, 40.0f);
    EXPECT_EQ(40.0f, renderer.GetBlendShapeWeight(1));
    EXPECT_EQ(40.0f, shapes->GetFloatValue(bound));
    // The two path conversions run in opposite directions: a bound curve gives the path of its
    // array element, and the path of element 0 gives back the name of channel 0.
    EXPECT_EQ("m_BlendShapeWeights.Array.data[1]", shapes->CurveAttributeToSerializedPath(bound));
    EXPECT_EQ("blendShape.Frown",
              shapes->SerializedPropertyPathToCurveAttribute(renderer, "m_BlendShapeWeights.Array.data[0]"));
    // Generating a binding only hashes the name, so a shape the mesh lacks gets this far. The
    // lookup in the mesh happens when the value is bound, and gives -1.
    ASSERT_TRUE(shapes->GenerateBinding("blendShape.Wink", false, binding));
    EXPECT_EQ(-1, shapes->BindValue(renderer, binding, bound));

    // _EmissionColor: the colour reaches global illumination once its b component is written.
    Glintwork::FastPropertyName emission;
    emission.Init("_EmissionColor");
    IAnimationBinding* material = m_Animation.Find(25, 22);
    renderer.SetLightmapIndexInt(3, kDynamicLightmap);
    for (const char* attribute :
         {"material._EmissionColor.r", "material._EmissionColor.g", "material._EmissionColor.b"})
    {
        ASSERT_TRUE(material->GenerateBinding(attribute, false, binding));
        BoundCurve curve = {&renderer, nullptr, 0, nullptr};
        ASSERT_EQ(100002, material->BindValue(renderer, binding, curve));
        // Still 0 for g after r was written and for b after both, so writing one component does
        // not spill into the next.
        EXPECT_EQ(0.0f, material->GetFloatValue(curve));
        material->SetFloatValue(curve, 0.5f);
        EXPECT_EQ(0.5f, material->GetFloatValue(curve));
    }
    // Three component writes give a single report, made at b, when r and g are already in the
    // block.
    ASSERT_EQ(1u, m_Enlighten.colours.size());
    EXPECT_EQ(0.5f, m_Enlighten.colours[0].b);
    EXPECT_TRUE(renderer.HasPropertyBlock());
}
} // namespace
