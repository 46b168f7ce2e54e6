/*
 * Checks the engine's registered classes against a hand-kept table of ID, name, base and the
 * abstract and sealed flags. Table rows and the live registry are turned into strings by the same
 * formatter, so one vector comparison shows missing, surplus and altered classes together. Further
 * tests follow base links, look a class up by name, and produce and destroy objects, with
 * expectations that agree with the table. Errors logged on the way are read from s_Errors, and the
 * last test registers everything a second time to count the complaints. The table and the two
 * totals, 174 and 173, have to change together.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The class table of the system, plus Object, which its direct subclasses register. NScreenBridge
// (280) comes from the platform library's module, which these tests leave out.
struct ClassRow
{
    // Key of the row. It has to be unique, since the registry holds one class per ID and the sort
    // looks at nothing else.
    int classID;
    // Compared as text with the registered name, so spelling and case both count.
    const char* name;
    int baseClassID; // -1: no base
    // Not implied by having subclasses: EditorExtension (18) is the base of GameObject and still
    // concrete. The abstract rows sampled further down must yield null from ProduceNew.
    bool isAbstract;
    // Rows marked sealed are leaves: none of them appears as another row's baseClassID.
    bool isSealed;
};
// Row order is free, because the comparison sorts a copy by ID. Each baseClassID names another row
// or is -1, so a chain can be followed by hand: RectTransform 224 -> 4 -> 2 -> 18 -> 0. A new
// class needs its row here and a higher total in two tests, the 174 that counts rows and the 173
// that counts repeated registrations.
const ClassRow kClassTable[] = {
    {0, "Object", -1, true, false},
    {1, "GameObject", 18, false, false},
    {2, "Component", 18, false, false},
    {3, "LevelGameManager", 9, true, false},
    {4, "Transform", 2, false, false},
    {224, "RectTransform", 4, false, true},
    {5, "TimeManager", 6, false, false},
    {6, "GlobalGameManager", 9, true, false},
    {8, "Behaviour", 2, true, false},
    {9, "GameManager", 0, true, false},
    {13, "InputManager", 6, false, false},
    {18, "EditorExtension", 0, false, false},
    {20, "Camera", 8, false, true},
    {21, "Material", 130, false, false},
    {43, "Mesh", 130, false, false},
    {23, "MeshRenderer", 25, false, true},
    {33, "MeshFilter", 2, false, false},
    {25, "Renderer", 2, true, false},
    {27, "Texture", 130, true, false},
    {28, "Texture2D", 27, false, false},
    {41, "OcclusionPortal", 2, false, false},
    {45, "Skybox", 8, false, false},
    {47, "QualitySettings", 6, false, false},
    {48, "Shader", 49, false, false},
    {49, "TextAsset", 130, false, false},
    {72, "ComputeShader", 130, false, false},
    {78, "TagManager", 6, false, false},
    {84, "RenderTexture", 27, false, false},
    {89, "Cubemap", 28, false, false},
    {92, "GUILayer", 8, false, false},
    {94, "ScriptMapper", 6, false, false},
    {96, "TrailRenderer", 25, false, false},
    {98, "DelayedCallManager", 6, false, false},
    {108, "Light", 8, false, true},
    {109, "CGProgram", 49, false, false},
    {200, "ShaderVariantCollection", 130, false, false},
    {197, "LightProbesLegacy", 130, false, false},
    {147, "ResourceManager", 6, false, false},
    {117, "Texture3D", 27, false, false},
    {119, "Projector", 8, false, false},
    {120, "LineRenderer", 25, false, false},
    {121, "Flare", 130, false, false},
    {122, "Halo", 8, false, false},
    {123, "LensFlare", 8, false, false},
    {124, "FlareLayer", 8, false, false},
    {125, "HaloLayer", 8, false, false},
    {127, "HaloManager", 3, false, false},
    {150, "PreloadData", 130, false, false},
    {157, "LightmapSettings", 3, false, false},
    {104, "RenderSettings", 3, false, false},
    {130, "NamedObject", 18, true, false},
    {131, "GUITexture", 133, false, false},
    {133, "GUIElement", 8, true, false},
    {137, "SkinnedMeshRenderer", 25, false, false},
    {141, "BuildSettings", 6, false, false},
    {142, "AssetBundle", 130, false, false},
    {290, "AssetBundleManifest", 130, false, false},
    {192, "OcclusionArea", 2, false, false},
    {30, "GraphicsSettings", 6, false, false},
    {129, "PlayerSettings", 6, false, false},
    {184, "SubstanceArchive", 130, false, false},
    {185, "ProceduralMaterial", 21, false, false},
    {186, "ProceduralTexture", 27, false, false},
    {205, "LODGroup", 2, false, false},
    {220, "LightProbeGroup", 8, false, false},
    {182, "WindZone", 8, false, false},
    {215, "ReflectionProbe", 8, false, true},
    {228, "SpeedTreeWindAsset", 130, false, false},
    {226, "BillboardAsset", 130, false, false},
    {227, "BillboardRenderer", 25, false, true},
    {115, "MonoScript", 49, false, false},
    {116, "MonoManager", 6, false, false},
    {114, "VudiDoverezor", 8, false, true},
    {148, "NetworkView", 8, false, false},
    {149, "NetworkManager", 6, false, false},
    {155, "MasterServerInterface", 6, false, false},
    {212, "SpriteRenderer", 25, false, true},
    {213, "Sprite", 130, false, false},
    {171, "SparseTexture", 27, false, false},
    {258, "LightProbes", 130, false, false},
    {222, "CanvasRenderer", 2, false, true},
    {225, "CanvasGroup", 8, false, true},
    {223, "Canvas", 8, false, true},
    {111, "Animation", 8, false, true},
    {74, "AnimationClip", 207, false, false},
    {93, "RuntimeAnimatorController", 130, true, false},
    {91, "AnimatorController", 93, false, false},
    {95, "Animator", 8, false, false},
    {90, "Avatar", 130, false, false},
    {207, "Motion", 130, true, false},
    {221, "AnimatorOverrideController", 93, false, false},
    {198, "ParticleSystem", 2, false, false},
    {199, "ParticleSystemRenderer", 25, false, false},
    {12, "ParticleAnimator", 2, false, false},
    {15, "EllipsoidParticleEmitter", 88, false, false},
    {26, "ParticleRenderer", 25, false, false},
    {76, "WorldParticleCollider", 2, false, false},
    {87, "MeshParticleEmitter", 88, false, false},
    {88, "ParticleEmitter", 2, true, false},
    {156, "TerrainData", 130, false, false},
    {218, "Terrain", 8, false, false},
    {193, "Tree", 2, false, true},
    {126, "NavMeshAreas", 6, false, false},
    {238, "NavMeshData", 130, false, false},
    {194, "NavMeshObsolete", 130, false, false},
    {195, "NavMeshAgent", 8, false, false},
    {196, "NavMeshSettings", 3, false, false},
    {191, "OffMeshLink", 8, false, false},
    {208, "NavMeshObstacle", 8, false, false},
    {154, "TerrainCollider", 56, false, false},
    {54, "Rigidbody", 2, false, true},
    {55, "PhysicsManager", 6, false, false},
    {56, "Collider", 2, true, false},
    {57, "Joint", 2, true, false},
    {59, "HingeJoint", 57, false, true},
    {64, "MeshCollider", 56, false, true},
    {65, "BoxCollider", 56, false, true},
    {75, "ConstantForce", 8, false, false},
    {134, "PhysicMaterial", 130, false, false},
    {135, "SphereCollider", 56, false, true},
    {136, "CapsuleCollider", 56, false, true},
    {138, "FixedJoint", 57, false, true},
    {143, "CharacterController", 56, false, true},
    {144, "CharacterJoint", 57, false, true},
    {145, "SpringJoint", 57, false, true},
    {146, "WheelCollider", 56, false, true},
    {153, "ConfigurableJoint", 57, false, true},
    {183, "Cloth", 8, false, true},
    {19, "Physics2DSettings", 6, false, false},
    {50, "Rigidbody2D", 2, false, true},
    {62, "PhysicsMaterial2D", 130, false, false},
    {53, "Collider2D", 8, true, false},
    {58, "CircleCollider2D", 53, false, true},
    {60, "PolygonCollider2D", 53, false, true},
    {61, "BoxCollider2D", 53, false, true},
    {68, "EdgeCollider2D", 53, false, true},
    {230, "Joint2D", 8, true, false},
    {229, "AnchoredJoint2D", 230, true, false},
    {231, "SpringJoint2D", 229, false, true},
    {232, "DistanceJoint2D", 229, false, true},
    {233, "HingeJoint2D", 229, false, true},
    {234, "SliderJoint2D", 229, false, true},
    {235, "WheelJoint2D", 229, false, true},
    {246, "PhysicsUpdateBehaviour2D", 8, true, false},
    {247, "ConstantForce2D", 246, false, true},
    {248, "Effector2D", 8, true, false},
    {249, "AreaEffector2D", 248, false, true},
    {250, "PointEffector2D", 248, false, true},
    {251, "PlatformEffector2D", 248, false, true},
    {252, "SurfaceEffector2D", 248, false, true},
    {11, "AudioManager", 6, false, false},
    {81, "AudioListener", 180, false, false},
    {82, "AudioSource", 180, false, false},
    {83, "AudioClip", 271, false, false},
    {180, "AudioBehaviour", 8, true, false},
    {271, "SampleClip", 130, false, false},
    {164, "AudioReverbFilter", 181, false, false},
    {165, "AudioHighPassFilter", 181, false, false},
    {166, "AudioChorusFilter", 181, false, false},
    {167, "AudioReverbZone", 8, false, false},
    {168, "AudioEchoFilter", 181, false, false},
    {169, "AudioLowPassFilter", 181, false, false},
    {170, "AudioDistortionFilter", 181, false, false},
    {181, "AudioFilter", 8, true, false},
    {240, "AudioMixer", 130, false, false},
    {273, "AudioMixerGroup", 130, false, false},
    {272, "AudioMixerSnapshot", 130, false, false},
    {237, "BaseVideoTexture", 27, true, false},
    {152, "MovieTexture", 237, false, false},
    {158, "WebCamTexture", 27, false, false},
    {128, "Font", 130, false, false},
    {132, "GUIText", 133, false, false},
    {102, "TextMesh", 2, false, false},
    {29, "SceneSettings", 3, false, false},
};

// Puts one class on one line, so that a failed vector comparison prints readable rows instead of
// raw structs. The row {224, "RectTransform", 4, false, true} becomes "224 RectTransform base 4
// sealed"; a flag that is false leaves no text.
std::string Describe(int classID, const std::string& name, int baseClassID, bool isAbstract, bool isSealed)
{
    return std::to_string(classID) + " " + name + " base " + std::to_string(baseClassID) +
           (isAbstract ? " abstract" : "") + (isSealed ? " sealed" : "");
}

// Reads the registry back by probing one ID after another instead of walking the class tree, so a
// class with a wrong base still shows up. The result is in ascending ID order, which the expected
// rows must match.
std::vector<std::string> DumpRegisteredClasses()
{
    std::vector<std::string> rows;
    // The highest ID in the table is 290, so the bound has to lie above that. A class registered
    // at or past the bound would not be seen here.
    for (int classID = 0; classID < kObjectClassIDCount; ++classID)
    {
        const Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
        // Gaps in the ID range are normal; an unregistered ID has no RTTI and adds no row.
        if (rtti == nullptr)
            continue;
        // A root class has no base to read an ID from, so it is written as -1, the value in
        // Object's row.
        rows.push_back(Describe(rtti->classID, rtti->className, rtti->base ? rtti->base->classID : -1,
                                rtti->isAbstract, rtti->isSealed));
    }
    return rows;
}

using ClassRegistrationTest = RegisteredClassesTest;

// The comparison works in both directions: a class missing from the registry and one registered
// without a row each make the vectors differ, as does a changed name, base or flag.
TEST_F(ClassRegistrationTest, RegisteredClassesAreExactlyTheClassTable)
{
    std::vector<ClassRow> expected(std::begin(kClassTable), std::end(kClassTable));
    // Catches what the comparison can't: a class dropped from the table and from the registration
    // alike would leave both sides equal. ASSERT ends the test here, before a long row diff hides
    // the wrong count.
    ASSERT_EQ(expected.size(), 174u);
    // The dump comes out by ascending ID while the table does not (224 stands between 4 and 5), so
    // the copy is sorted to line the two up.
    std::sort(expected.begin(), expected.end(),
              [](const ClassRow& a, const ClassRow& b) { return a.classID < b.classID; });
    std::vector<std::string> expectedRows;
    for (const ClassRow& row : expected)
        expectedRows.push_back(
            Describe(row.classID, row.name, row.baseClassID, row.isAbstract, row.isSealed));

    EXPECT_EQ(DumpRegisteredClasses(), expectedRows);
    // The streamed front() is evaluated only when the check fails, and then the list has an entry,
    // so it is not called on an empty list.
    EXPECT_TRUE(s_Errors.empty()) << s_Errors.front();
}

// Asks the derivation query itself instead of comparing rows, over one or several levels and with
// a negative case.
TEST_F(ClassRegistrationTest, ModuleClassesDeriveThroughTheCoreAndUnlistedIDsStayEmpty)
{
    // Canvas comes from the UI module.
    ASSERT_NE(Object::ClassIDToRTTI(223), nullptr);
    EXPECT_TRUE(Object::IsDerivedFromClassID(223, 8));
    EXPECT_TRUE(Object::IsDerivedFromClassID(247, 246)); // two module levels: ConstantForce2D
    EXPECT_TRUE(Object::IsDerivedFromClassID(89, 130));  // Cubemap -> Texture2D -> Texture -> NamedObject
    // The chain from Canvas is 223 -> 8 -> 2 -> 18 -> 0. It does not pass Renderer (25), although
    // both descend from Component (2).
    EXPECT_FALSE(Object::IsDerivedFromClassID(223, 25));
    // None of these IDs has a table row, and the lookup must answer null for them, not a
    // neighbouring class.
    for (int unlisted : {7, 10, 14, 100, 280, 289})
        EXPECT_EQ(Object::ClassIDToRTTI(unlisted), nullptr) << unlisted;
    // The reverse lookup, from name to ID, is tried on the table's last row.
    EXPECT_EQ(Object::StringToClassID("SceneSettings"), 29);
}

TEST_F(ClassRegistrationTest, ConcreteClassesProduceObjectsOfTheirOwnClass)
{
    struct Case
    {
        int classID;     // produced
        // May be several levels up: Cubemap reaches 130 through 28 and 27, while TimeManager has 6
        // as its direct base.
        int builtBaseID; // a class the object must derive from
    };
    const Case cases[] = {
        {5, 6},    // TimeManager: a global manager
        {104, 3},  // RenderSettings: a level manager
        {223, 2},  // Canvas: a component
        {89, 130}, // Cubemap: a named asset
    };
    for (const Case& c : cases)
    {
        // The test has to destroy what it produces, which it does at the end of each pass. The
        // null check stops the test first, because the lines after it dereference the object.
        Object* object = ProduceNew(c.classID);
        ASSERT_NE(object, nullptr) << c.classID;
        EXPECT_EQ(object->GetClassID(), c.classID);
        // Starts from the ID the object reports, not the one asked for, so the object's own view
        // of its class is what gets checked.
        EXPECT_TRUE(Object::IsDerivedFromClassID(object->GetClassID(), c.builtBaseID));
        DestroySingleObject(object);
    }
    // Abstract rows have no factory.
    for (int abstractID : {3, 6, 9, 8, 25, 56, 93, 181})
        EXPECT_EQ(ProduceNew(abstractID), nullptr) << abstractID;

    // No name is set on this object, so a new manager is expected to answer GetName with its class
    // name.
    Object* timeManager = ProduceNew(5);
    EXPECT_STREQ(timeManager->GetName(), "TimeManager");
    DestroySingleObject(timeManager);
}

TEST_F(ClassRegistrationTest, RecordingTwiceReportsEveryClassOnce)
{
    // The module manager is loaded by now; a second full recording hits every row again.
    RegisterAllClasses();
    // One less than the 174 rows: each repeated registration logs one error, and Object, which
    // comes in through its subclasses, adds none.
    EXPECT_EQ(s_Errors.size(), 173u);
    // Canvas comes from a module, so its message shows that repeats there are reported too, with
    // the ID in the text.
    EXPECT_TRUE(LoggedErrorContaining("ClassID: 223 is already registered. ClassID's have to be unique"));
}
} // namespace
