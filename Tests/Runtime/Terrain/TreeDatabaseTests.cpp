// The tree database: render records built from prefabs (kinds, warnings, sizes, material copies),
// and the instance operations with their validation and notifications.
#include "Runtime/Terrain/TreeDatabase.h"

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/BillboardRenderer.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Terrain/TerrainGLFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Filled by the log callback and the message handler below. Both are plain functions without
// captures and cannot reach a fixture member, so the lists live at file scope.
std::vector<std::string> s_TreeWarnings;
std::vector<int> s_TreeFlags;

// Stores the change flags that a terrain message carries. The int read here has to agree with the
// kMessageParameterInt given at registration in SetUp.
void RecordTerrainChange(void*, int, MessageData& data)
{
    s_TreeFlags.push_back(data.GetData<int>());
}

// Gives the tests shaders, prefab builders and two records of side effects, log messages and
// change notifications. A test clears those records just before the step it measures, because
// set-up steps such as SetTreePrototypes add entries of their own.
class TreeDatabaseTests : public TerrainGLTest
{
  protected:
    void SetUp() override
    {
        TerrainGLTest::SetUp();
        // The handler is tied to the Transform class, so a game object that has a Transform and is
        // sent kTerrainChanged reports here without needing a component made for the test.
        Orvex::GameObject::RegisterMessageHandler(Transform::GetClassIDStatic(), kTerrainChanged,
                                                  RecordTerrainChange, kMessageParameterInt);
        Orvex::GameObject::InitializeMessageHandlers();
        // The lists are statics and outlive a single test, so they start empty here.
        s_TreeFlags.clear();
        s_TreeWarnings.clear();
        s_Errors.clear();
        // Warnings and errors go to separate lists, since some tests count errors alone. Asserts
        // count as errors, and other log types are dropped.
        RegisterLogCallback(
            [](const std::string& message, const std::string&, int type)
            {
                if (type == kLogTypeWarning)
                    s_TreeWarnings.push_back(message);
                else if (type == kLogTypeError || type == kLogTypeAssert)
                    s_Errors.push_back(message);
            },
            false);
        // The name registered here is the one the Bark script below gives as its "BillboardShader"
        // dependency. That link is how imposter copies of Bark materials end up with this shader.
        m_Imposter = &Produce<Shader>();
        m_Imposter->SetScript("Shader \"Tree Imposter\" { SubShader { Pass { Color (1,1,1,1) } } }");
        m_Mapper->AddBuiltinShader("Tree Imposter", PPtr<Shader>(m_Imposter));
        m_Bark = &Produce<Shader>();
        m_Bark->SetScript(
            "Shader \"Bark\" { Properties { _Color (\"Main\", Color) = (1,1,1,1) _Cutoff (\"Cut\", "
            "Float) = 0.5 } SubShader { Pass { Color (1,1,1,1) } } Dependency \"BillboardShader\" = "
            "\"Tree Imposter\" }");
        // This shader has no properties and no dependency. It serves the cases where a kind is
        // accepted with a warning, where colour and cutoff fall back to defaults, and where the
        // imposter copy keeps the material's own shader.
        m_Plain = &Produce<Shader>();
        m_Plain->SetScript("Shader \"Plain\" { SubShader { Pass { Color (1,1,1,1) } } }");
    }

    Orvex::Material& NewMaterial(Shader& shader)
    {
        Orvex::Material* material = Orvex::Material::CreateMaterial(shader, 0);
        return *material;
    }
    // A persistent prefab of one box mesh spanning min to max, with one material a slot, and an
    // LOD group of no levels when asked.
    Orvex::GameObject& MeshPrefab(const std::vector<Orvex::Material*>& materials,
                                  const Vector3f& min = Vector3f(-0.5f, 0, -0.5f),
                                  const Vector3f& max = Vector3f(0.5f, 1, 0.5f), bool withGroup = false)
    {
        Mesh& mesh = Produce<Mesh>();
        // The four corners form one slanted quad from the low front edge to the high back edge. It
        // touches all six faces of the box, so the geometry and the bounds set below agree.
        const Vector3f corners[4] = {min, Vector3f(max.x, min.y, min.z), Vector3f(min.x, max.y, max.z), max};
        mesh.SetVertices(corners, 4);
        const UInt32 indices[6] = {0, 1, 2, 2, 1, 3};
        mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
        mesh.AwakeFromLoad(kAwakeFromLoadDefault);
        // An AABB takes a centre and a half size. The default box, (-0.5, 0, -0.5) to (0.5, 1,
        // 0.5), gives centre (0, 0.5, 0) and extent (0.5, 0.5, 0.5).
        mesh.SetBounds(AABB((min + max) * 0.5f, (max - min) * 0.5f));
        Orvex::GameObject& go =
            withGroup
                ? CreateGameObject("Tree", "Transform", "MeshFilter", "MeshRenderer", "LODGroup", nullptr)
                : CreateGameObject("Tree", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        go.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(&mesh));
        MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
        // An empty list leaves the renderer without material slots, which is the "no material"
        // case. A null pointer in the list makes a slot that holds nothing, which is the "missing
        // material" case.
        renderer.SetMaterialCount((int)materials.size());
        for (size_t i = 0; i < materials.size(); ++i)
            renderer.SetMaterial(PPtr<Orvex::Material>(materials[i]), (int)i);
        // The tree database refuses a prefab that is not persistent as "not an asset". Tests that
        // want this refusal turn the flag off again.
        go.SetIsPersistent(true);
        return go;
    }
    // A persistent prefab whose LOD group lists, per level, renderers by kind: 'm' a mesh renderer
    // with a material, 'b' a billboard renderer, '0' an empty slot.
    Orvex::GameObject& LODPrefab(const std::vector<std::string>& levels)
    {
        // The root has no mesh of its own. What can be drawn is reached through the group's
        // renderer lists, and the parts are separate game objects that are not parented to the
        // root.
        Orvex::GameObject& root = CreateGameObject("Tree", "Transform", "LODGroup", nullptr);
        root.SetIsPersistent(true);
        // One string stands for one level, nearest first: {"mm", "m", "b"} gives two mesh
        // renderers, then one, then a billboard as the last level.
        LODGroup::LODArray lods(levels.size());
        for (size_t i = 0; i < levels.size(); ++i)
        {
            for (char kind : levels[i])
            {
                // Stays null for '0', so the slot is still added and the group then lists a
                // renderer that does not exist.
                PPtr<Renderer> entry;
                if (kind == 'm')
                {
                    Orvex::GameObject& part = MeshPrefab({&NewMaterial(*m_Bark)});
                    entry = PPtr<Renderer>(part.QueryComponent<Renderer>());
                }
                else if (kind == 'b')
                {
                    Orvex::GameObject& part =
                        CreateGameObject("Billboard", "Transform", "BillboardRenderer", nullptr);
                    entry = PPtr<Renderer>(part.QueryComponent<Renderer>());
                }
                lods[i].renderers.push_back(LODGroup::LODRenderer{entry});
            }
        }
        root.QueryComponent<LODGroup>()->SetLODArray(lods);
        return root;
    }
    // The bend factor of 0.5 is a marker: an accepted record carries it over, while a refused one
    // reads 0. A null prefab is allowed and yields a kind that is refused but keeps its index.
    static TreePrototype Kind(Orvex::GameObject* prefab)
    {
        TreePrototype prototype;
        prototype.prefab = PPtr<Orvex::GameObject>(prefab);
        prototype.bendFactor = 0.5f;
        return prototype;
    }
    // Positions are normalised to the terrain. The index is not checked here, so tests can build
    // trees with bad ones such as -1 or 7.
    static TreeInstance Tree(float x, float z, int index)
    {
        TreeInstance tree;
        tree.position = Vector3f(x, 0.5f, z);
        tree.index = index;
        return tree;
    }
    // Counts the messages that contain the text, not its occurrences, so a message with the text
    // twice adds one.
    static int Count(const std::vector<std::string>& messages, const std::string& text)
    {
        int count = 0;
        for (const std::string& message : messages)
            count += message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    // Data with a terrain user, so that its changes are heard.
    TerrainData& HeardData()
    {
        TerrainData& data = SampleData();
        NewTerrain(data, Vector3f(0, 0, 0));
        // Cleared after the terrain is made, so that a notification sent while it was being set up
        // is not taken for one caused by the test.
        s_TreeFlags.clear();
        return data;
    }

    Shader* m_Imposter = nullptr;
    Shader* m_Bark = nullptr;
    Shader* m_Plain = nullptr;
};

// Runs a table of prefabs through SetTreePrototypes. The prefab under test is always second,
// behind one that is refused, which shows that a refused kind does not shift the kinds after it.
TEST_F(TreeDatabaseTests, PrototypesSortIntoKindsAndARejectedOneKeepsItsPlace)
{
    // A LOD group without levels does not make a LOD tree: this prefab is still expected to be
    // legacy.
    Orvex::GameObject& legacyWithGroup =
        MeshPrefab({&NewMaterial(*m_Bark)}, Vector3f(-0.5f, 0, -0.5f), Vector3f(0.5f, 1, 0.5f), true);
    Orvex::GameObject& notAnAsset = MeshPrefab({&NewMaterial(*m_Bark)});
    notAnAsset.SetIsPersistent(false);
    Orvex::GameObject& first = MeshPrefab({&NewMaterial(*m_Bark)});
    first.SetIsPersistent(false);
    // The name differs from "Tree", so the refusal logged for this prefab in every round cannot
    // match the message a case expects.
    first.SetName("Seedling");
    Orvex::GameObject& empty = CreateGameObject("Tree", "Transform", nullptr);
    empty.SetIsPersistent(true);
    Orvex::GameObject& withMissingMaterial = MeshPrefab({&NewMaterial(*m_Bark), nullptr});

    struct Case
    {
        Orvex::GameObject* prefab; // the prototype's prefab
        int type;                  // the record's kind
        const char* message;       // the one warning or error logged, or null
    } cases[] = {
        {&MeshPrefab({&NewMaterial(*m_Bark)}), TreeDatabase::kLegacyTree, nullptr},
        {&legacyWithGroup, TreeDatabase::kLegacyTree, nullptr},
        {&LODPrefab({"mm", "m", "b"}), TreeDatabase::kLODTree, nullptr},
        {&LODPrefab({"m", "b", "m"}), TreeDatabase::kInvalidTree,
         "The tree Tree couldn't be instanced because billboard can only appear as the last LOD."},
        {&LODPrefab({"m0"}), TreeDatabase::kInvalidTree,
         "The tree Tree couldn't be instanced because one of its LODs contains renderer of type other than "
         "MeshRenderer and BillboardRenderer."},
        {&MeshPrefab({}), TreeDatabase::kInvalidTree,
         "The tree Tree couldn't be instanced because it has no material."},
        {&withMissingMaterial, TreeDatabase::kInvalidTree,
         "The tree Tree couldn't be instanced because one of the materials is missing."},
        {&empty, TreeDatabase::kInvalidTree,
         "The tree Tree couldn't be instanced because the prefab contains no valid mesh renderer."},
        {nullptr, TreeDatabase::kInvalidTree, "A tree couldn't be loaded because the prefab is missing."},
        {&notAnAsset, TreeDatabase::kInvalidTree,
         "Tree 'Tree' couldn't be selected because it is not an asset."},
        {&MeshPrefab({&NewMaterial(*m_Plain)}), TreeDatabase::kLegacyTree,
         "The tree Tree must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not "
         "work "
         "correctly."},
    };
    TerrainData& data = SampleData();
    TreeDatabase& trees = data.GetTreeDatabase();
    for (const Case& c : cases)
    {
        // Both lists are emptied for each case; otherwise the counts below would include messages
        // of earlier rounds.
        s_TreeWarnings.clear();
        s_Errors.clear();
        trees.SetTreePrototypes({Kind(&first), Kind(c.prefab)});
        // A case does not say whether its message is a warning or an error, so the two lists are
        // joined before counting.
        s_TreeWarnings.insert(s_TreeWarnings.end(), s_Errors.begin(), s_Errors.end());
        ASSERT_EQ(2u, trees.GetPrototypes().size());
        const TreeDatabase::Prototype& record = trees.GetPrototypes()[1];
        EXPECT_EQ(c.type, record.treeType) << (c.message ? c.message : "valid");
        // The first, never an asset, is refused at its own index each time.
        EXPECT_EQ(TreeDatabase::kInvalidTree, trees.GetPrototypes()[0].treeType);
        // One message comes from the refused first prefab. A case with its own message makes it
        // two, a silent one leaves it at one.
        EXPECT_EQ(c.message ? 2u : 1u, s_TreeWarnings.size());
        if (c.message != nullptr)
        {
            EXPECT_EQ(1, Count(s_TreeWarnings, c.message)) << c.message;
        }
        // A refused record keeps its defaults: no materials, bend factor 0 and width 1, although
        // the prototype asked for a bend of 0.5. The Plain case is the reminder that a message
        // alone does not mean refusal, as that kind is warned about and still legacy.
        if (c.type == TreeDatabase::kInvalidTree)
        {
            EXPECT_TRUE(record.materials.empty());
            EXPECT_EQ(0.0f, record.bendFactor);
            EXPECT_EQ(1.0f, record.treeWidth);
        }
        else
            EXPECT_EQ(0.5f, record.bendFactor);
    }
    // Instances of a rejected kind stay: their index is in range.
    trees.GetInstances() = {Tree(0.5f, 0.5f, 0), Tree(0.5f, 0.5f, 1)};
    trees.ValidateTrees();
    EXPECT_EQ(2u, trees.GetInstances().size());
}

// Checks what a record takes from its prefab: sizes from the mesh bounds for a legacy tree, and
// the last level's billboard for a LOD tree. It then compares how the two kinds build an instance
// matrix.
TEST_F(TreeDatabaseTests, SizesComeFromTheBoundsAndTheLODGroupKeepsItsBillboard)
{
    TerrainData& data = SampleData();
    TreeDatabase& trees = data.GetTreeDatabase();
    // Centre (0.5, 2, 0), extent (1, 2, 3).
    Orvex::GameObject& box =
        MeshPrefab({&NewMaterial(*m_Bark)}, Vector3f(-0.5f, 0, -3), Vector3f(1.5f, 4, 3));
    Orvex::GameObject& group = LODPrefab({"m", "b"});
    trees.SetTreePrototypes({Kind(&box), Kind(&group)});
    const TreeDatabase::Prototype& legacy = trees.GetPrototypes()[0];
    // The box stands on y = 0, so its top, centre 2 plus extent 2, and its full height are both 4.
    EXPECT_EQ(4.0f, legacy.treeHeight);
    EXPECT_EQ(4.0f, legacy.treeVisibleHeight);
    EXPECT_FLOAT_EQ(5.7f, legacy.treeWidth);
    // The ratio is width over height: 5.7 / 4 = 1.425.
    EXPECT_FLOAT_EQ(1.425f, legacy.treeAspectRatio);
    // Equal instance IDs mean the record refers to the prefab's own mesh and not to a copy, unlike
    // the materials.
    EXPECT_EQ(box.QueryComponent<MeshFilter>()->GetSharedMesh().GetInstanceID(), legacy.mesh.GetInstanceID());

    const TreeDatabase::Prototype& lod = trees.GetPrototypes()[1];
    // Stops the test here if the kind is wrong, since the billboard checks below make sense for a
    // LOD tree alone.
    ASSERT_EQ(TreeDatabase::kLODTree, lod.treeType);
    const LODGroup::LOD& last = group.QueryComponent<LODGroup>()->GetLOD(1);
    EXPECT_EQ(last.renderers[0].renderer.GetInstanceID(), lod.billboardRenderer.GetInstanceID());
    // The billboard's level is passed over: the mesh level stands for the tree.
    dynamic_array<std::pair<Mesh*, Matrix4x4f>> representation(kMemTempAlloc);
    lod.GetRepresentation(representation);
    ASSERT_EQ(1u, representation.size());
    EXPECT_NE(nullptr, representation[0].first);

    // LOD trees turn about y by their rotation; legacy trees never do.
    TreeInstance turned = Tree(0, 0, 0);
    // The rotation is in radians, so this is half a turn. With a width scale of 2 the first matrix
    // element becomes 2 × cos(pi) = -2, compared with a small tolerance because pi is rounded.
    turned.rotation = 3.14159265f;
    turned.widthScale = 2;
    Matrix4x4f matrix;
    lod.GetTreeInstanceMatrix(matrix, Vector3f(1, 2, 3), turned);
    EXPECT_NEAR(-2.0f, matrix.Get(0, 0), 1e-5f);
    // Row 2 of column 3 holds the z of the translation, here the 3 of the position passed in.
    EXPECT_EQ(3.0f, matrix.Get(2, 3));
    legacy.GetTreeInstanceMatrix(matrix, Vector3f(1, 2, 3), turned);
    // The width scale still applies to the legacy tree. With no turn the sign stays positive, so
    // the same instance gives 2 where the LOD tree gave -2.
    EXPECT_EQ(2.0f, matrix.Get(0, 0));
}

// Follows the material copies of a record through their life: made by SetTreePrototypes, replaced
// by RefreshPrototypes and destroyed by MainThreadCleanup. The prefab has two materials, one with
// the properties and the billboard dependency and one with neither.
TEST_F(TreeDatabaseTests, MaterialCopiesTakeTheBillboardShaderAndGoWithTheirRecords)
{
    TerrainData& data = SampleData();
    TreeDatabase& trees = data.GetTreeDatabase();
    Orvex::Material& bark = NewMaterial(*m_Bark);
    Glintwork::FastPropertyName color, cutoff;
    color.Init("_Color");
    cutoff.Init("_Cutoff");
    // Saved, as a loaded material holds them.
    bark.GetWritableSavedProperties().m_Colors[color];
    bark.GetWritableSavedProperties().m_Floats[cutoff];
    bark.SetColor(color, ColorRGBAf(0.25f, 0.5f, 1, 1));
    // Chosen so that the stored value is easy to tell from its default: 0.5 / 0.25 = 2, against 1
    // for a material without a cutoff.
    bark.SetFloat(cutoff, 0.25f);
    trees.SetTreePrototypes({Kind(&MeshPrefab({&bark, &NewMaterial(*m_Plain)}))});
    const TreeDatabase::Prototype& record = trees.GetPrototypes()[0];
    // An assertion, because the lines below index both entries.
    ASSERT_EQ(2u, record.materials.size());
    EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 1, 1), record.materialColors[0]);
    EXPECT_EQ(2.0f, record.halfOverCutoff[0]);
    // No _Color or _Cutoff: white and 1.
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), record.materialColors[1]);
    EXPECT_EQ(1.0f, record.halfOverCutoff[1]);
    // The ordinary copy keeps the shader of its source. The imposter copy switches to the
    // dependency where there is one, and otherwise keeps the source shader as well.
    EXPECT_EQ(m_Bark, record.materials[0]->GetShader());
    EXPECT_EQ(m_Imposter, record.imposterMaterials[0]->GetShader());
    EXPECT_EQ(m_Plain, record.imposterMaterials[1]->GetShader());
    std::vector<int> copies;
    for (Orvex::Material* copy :
         {record.materials[0], record.materials[1], record.imposterMaterials[0], record.imposterMaterials[1]})
    {
        EXPECT_NE(&bark, copy);
        EXPECT_EQ(61, copy->GetHideFlags());
        // Instance IDs are kept instead of pointers, because the refresh destroys these objects.
        // An ID can still be looked up afterwards and gives null once its object is gone, while a
        // stale pointer could not be examined.
        copies.push_back(copy->GetInstanceID());
    }
    // A refresh makes new copies and destroys the old; cleanup destroys the rest.
    trees.RefreshPrototypes();
    for (int id : copies)
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
    // Read before the cleanup, while the record and its material still exist.
    const int kept = trees.GetPrototypes()[0].materials[0]->GetInstanceID();
    trees.MainThreadCleanup();
    EXPECT_EQ(nullptr, Object::IDToPointer(kept));
}

// Covers both repairs made to a tree list: x and z are clamped to the terrain, and trees whose
// prototype index is out of range are dropped.
TEST_F(TreeDatabaseTests, ValidationClampsAndDropsEachBadIndexOnce)
{
    TerrainData& data = HeardData();
    TreeDatabase& trees = data.GetTreeDatabase();
    // Five kinds make 0 to 4 the valid range. Their prefabs are missing, which does not matter
    // here because the range depends on the number of kinds and not on their being usable.
    std::vector<TreePrototype> five(5, Kind(nullptr));
    trees.SetTreePrototypes(five);
    // Setting five missing prefabs logs errors and sends a notification, and neither belongs to
    // the validation measured below.
    s_Errors.clear();
    s_TreeFlags.clear();
    // Of these six trees, the second and the fifth have valid indices. The second also lies
    // outside at x 1.3, and is kept with x clamped to 1.
    trees.GetInstances() = {Tree(1.3f, -0.2f, 7), Tree(1.3f, 0.25f, 4), Tree(0, 0, 7),
                            Tree(0.5f, 2, -1),    Tree(0.75f, 0.5f, 0), Tree(0, 0, 7)};
    trees.UpdateTreeInstances();
    ASSERT_EQ(2u, trees.GetInstances().size());
    // The survivors keep their order: the tree of kind 4 comes first, then the one of kind 0.
    EXPECT_EQ(Vector3f(1, 0.5f, 0.25f), trees.GetInstances()[0].position);
    EXPECT_EQ(4, trees.GetInstances()[0].index);
    EXPECT_EQ(0, trees.GetInstances()[1].index);
    ASSERT_EQ(2u, s_Errors.size());
    // Four trees are dropped but two errors are logged, one for each distinct bad index. They come
    // in ascending order, -1 before 7, although a tree with 7 stands first in the list.
    EXPECT_EQ("Tree removed: invalid prototype -1", s_Errors[0]);
    EXPECT_EQ("Tree removed: invalid prototype 7", s_Errors[1]);
    // The whole update sends a single notification, however many trees it changed.
    EXPECT_EQ(std::vector<int>{TerrainData::kChangedTreeInstances}, s_TreeFlags);
    // Validation alone tells nobody.
    trees.ValidateTrees();
    EXPECT_EQ(1u, s_TreeFlags.size());
}

TEST_F(TreeDatabaseTests, AddedTreesStandOnTheHeightmapAndRemovalTakesTheRadiusEdge)
{
    TerrainData& data = HeardData();
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.SetTreePrototypes({Kind(nullptr), Kind(nullptr), Kind(nullptr)});
    EXPECT_EQ(std::vector<int>{TerrainData::kChangedPrototypes}, s_TreeFlags);
    s_TreeFlags.clear();
    s_Errors.clear();
    // With three kinds the last valid index is 2, so 3 is the first one refused. A refusal returns
    // false, logs an error and notifies nobody.
    EXPECT_FALSE(trees.AddTree(Tree(0.5f, 0.5f, 3)));
    EXPECT_EQ(std::vector<std::string>{"Cannot add tree instance: invalid prototype index 3"}, s_Errors);
    EXPECT_TRUE(s_TreeFlags.empty());

    // The sample heightmap: 20 x z (raw units of 32766 over 3.2766), no bump at even samples.
    const Heightmap& heightmap = data.GetHeightmap();
    // The third point lies outside the terrain, and its x of 1.5 is stored as 1.
    for (const Vector2f& at : {Vector2f(0.5f, 0.5f), Vector2f(0.25f, 0.75f), Vector2f(1.5f, 0.5f)})
    {
        TreeInstance tree = Tree(at.x, at.y, 1);
        // A height that AddTree has to replace: the stored y comes from the heightmap and not from
        // the caller.
        tree.position.y = 0.9f;
        ASSERT_TRUE(trees.AddTree(tree));
        const TreeInstance& stored = trees.GetInstances().back();
        EXPECT_EQ(std::min(at.x, 1.0f), stored.position.x);
        // The interpolated height is divided by the terrain's height, because instance positions
        // are normalised on y as well.
        EXPECT_FLOAT_EQ(heightmap.GetInterpolatedHeight(std::min(at.x, 1.0f), at.y) / heightmap.GetSize().y,
                        stored.position.y);
    }
    EXPECT_EQ(std::vector<int>(3, TerrainData::kChangedTreeInstances), s_TreeFlags);

    // Measured from (0.5, 0.5), the trees lie at distances 0, 0.3, 0.25 and 0. The list replaces
    // the trees added above.
    trees.GetInstances() = {Tree(0.5f, 0.5f, 0), Tree(0.8f, 0.5f, 2), Tree(0.75f, 0.5f, 2),
                            Tree(0.5f, 0.5f, 1)};
    s_TreeFlags.clear();
    // The cases build on each other, since each works on the trees left by the one before: four
    // trees become 3, then 1, and the last two cases remove nothing. In the last case the survivor
    // is about 0.94 away, well within the radius of 2, so the prototype filter alone keeps it.
    struct Case
    {
        Vector2f point; // normalised (x, z)
        float radius;   // normalised
        int prototype;  // -1 for any
        int removed;    // how many go
        size_t left;    // how many stay
    } cases[] = {
        {Vector2f(0.5f, 0.5f), 0.25f, 2, 1, 3}, // at 0.25 exactly it goes; 0.3 away stays
        {Vector2f(0.5f, 0.5f), 0.0f, -1, 2, 1}, // radius 0: only the trees at the point
        {Vector2f(0.5f, 0.5f), 0.1f, -1, 0, 1}, // nothing near: nobody told
        {Vector2f(0.0f, 0.0f), 2.0f, 1, 0, 1},  // the survivor is of prototype 2
    };
    // Counts calls that removed something, not trees. The second case removes two trees and still
    // adds one notification.
    size_t told = 0;
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.removed, trees.RemoveTrees(c.point, c.radius, c.prototype));
        EXPECT_EQ(c.left, trees.GetInstances().size());
        told += c.removed > 0 ? 1 : 0;
        EXPECT_EQ(told, s_TreeFlags.size());
    }
    // The survivor is the tree that lay 0.3 away in the first case.
    EXPECT_EQ(0.8f, trees.GetInstances()[0].position.x);

    // Re-placing follows a changed heightmap.
    std::vector<float> flat(33 * 33, 0.5f);
    data.GetHeightmap().SetHeights(0, 0, 33, 33, flat.data(), false);
    // Cleared after the heights are set, so that the check below counts the notification of the
    // re-placing alone.
    s_TreeFlags.clear();
    trees.RecalculateTreePositions();
    // The tolerance leaves room for heights being kept in whole raw units: one step of 1/32766 is
    // about 0.00003.
    EXPECT_NEAR(0.5f, trees.GetInstances()[0].position.y, 1e-4f);
    EXPECT_EQ(std::vector<int>{TerrainData::kChangedTreeInstances}, s_TreeFlags);
}
} // namespace
