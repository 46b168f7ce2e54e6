// The sample game's level as the player reads it: "Sparks" loads with its settings, its modules and
// its renderer through the engine's own readers.
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"

#include <string>

namespace
{
// SetUp starts the file system, the async reader and the persistent manager in that order, and the
// remap comes last because it is set on that manager. TearDown lets the base fixture drop its
// objects while the manager and the file system are still up.
class ParticleSystemSampleTests : public ParticleSystemFixture
{
  protected:
    void SetUp() override
    {
        ParticleSystemFixture::SetUp();
        FileSystem::Start();
        InitializeAsyncReadManager();
        InitPathNamePersistentManager();
        // The remap ties the bare name "mainData" to the sample game's file, so the test can hand
        // the short name to the manager's path calls.
        GetPersistentManager().SetPathRemap("mainData", ORVEX_SAMPLE_GAME_PATH "/Contents/Data/mainData");
    }
    void TearDown() override
    {
        // The fixture unloads every object first; the manager that read them goes after.
        PersistentManager* manager = GetPersistentManagerPtr();
        ParticleSystemFixture::TearDown();
        // The pointer was taken before the base teardown and is put back here, so the cleanup
        // below works on the manager SetUp made, even if the base teardown changed the current
        // one.
        SetPersistentManager(manager);
        CleanupPersistentManager();
        FileSystem::Shutdown();
    }
};

TEST_F(ParticleSystemSampleTests, SparksLoadWithTheirSettingsAndRenderer)
{
    dynamic_array<SInt64> fileIDs(kMemTempAlloc);
    dynamic_array<int> classIDs(kMemTempAlloc);
    // The two arrays run in parallel: classIDs[i] is the class of the object fileIDs[i]. The class
    // can therefore be checked without reading the object.
    GetPersistentManager().GetAllFileIDsAndClassIDsFromPath("mainData", fileIDs, classIDs);
    ParticleSystem* sparks = nullptr;
    int systems = 0;
    // The loop does not stop at the first match, so that systems counts every particle system in
    // the file and a second one fails the check below.
    for (size_t i = 0; i < fileIDs.size(); ++i)
    {
        if (classIDs[i] != ParticleSystem::GetClassIDStatic())
            continue;
        ++systems;
        sparks = dynamic_cast<ParticleSystem*>(ReadObjectFromPersistentManager(
            GetPersistentManager().GetInstanceIDFromPathAndFileID("mainData", fileIDs[i])));
    }
    ASSERT_EQ(1, systems);
    ASSERT_NE(nullptr, sparks);
    EXPECT_EQ(std::string("Sparks"), sparks->GetName());
    const ParticleSystemReadOnlyState& settings = sparks->GetReadOnlyState();
    EXPECT_FALSE(settings.playOnAwake);
    EXPECT_FALSE(settings.looping);
    EXPECT_EQ(1.0f, settings.lengthInSec);
    EXPECT_EQ(7u, settings.randomSeed);
    EXPECT_EQ(5.0f, sparks->GetStartLifeTime());
    EXPECT_EQ(0.4f, sparks->GetStartSpeed());
    EXPECT_EQ(0.2f, sparks->GetStartSize());
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), sparks->GetInitialModule().GetColor().maxColor);
    EXPECT_EQ(0.0f, sparks->GetGravityModifier());
    EXPECT_EQ(100, sparks->GetMaxNumParticles());
    EXPECT_EQ(0.0f, sparks->GetEmissionRate());
    const ParticleSystemEmissionData& emission = sparks->GetEmissionModule().GetEmissionDataRef();
    // With burstCount 1 only entry 0 of the burst arrays is in use: ten particles at time 0. As
    // the rate is 0 and the system does not loop, that burst is all one run emits.
    EXPECT_EQ(1, emission.burstCount);
    EXPECT_EQ(0.0f, emission.burstTime[0]);
    EXPECT_EQ(10, emission.burstParticleCount[0]);
    EXPECT_FALSE(sparks->GetShapeModule().GetEnabled());
    EXPECT_TRUE(sparks->GetEmissionModule().GetEnabled());

    Transform& transform = TransformOf(*sparks);
    EXPECT_EQ(std::string("Stage"), transform.GetParent()->GetName());
    // This position is relative to "Stage", while the direction below uses the world rotation, so
    // turning the stage would change only the second.
    const Vector3f position = transform.GetLocalPosition();
    EXPECT_NEAR(1.0f, position.x, 1e-6f);
    EXPECT_NEAR(0.4f, position.y, 1e-6f);
    // Its z axis lies along world +x.
    EXPECT_NEAR(1.0f, Dot(RotateVectorByQuat(transform.GetRotation(), Vector3f(0, 0, 1)), Vector3f(1, 0, 0)),
                1e-5f);

    const ParticleSystemRenderer* renderer = sparks->GetRenderer();
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(kParticleRenderBillboard, renderer->GetRenderMode());
    EXPECT_EQ(1, renderer->GetMaterialCount());
    // The stage's other objects bring script components and built-in resources this test has no
    // host for; nothing is said of the sparks.
    for (const char* text : {"Sparks", "ID 198", "ID 199"})
        EXPECT_FALSE(LoggedErrorContaining(text)) << text;
}
} // namespace
