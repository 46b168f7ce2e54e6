/*
 * Checks that the 2D physics settings clamp their values, pass them to the Box2D globals and keep
 * their stored format. Setters store and publish in one go, whereas loading takes three steps:
 * reading fills the fields, CheckConsistency clamps them, and AwakeFromLoad writes the globals.
 * SettingsBytes builds the expected stream by hand, so the format tests do not depend on the
 * writer they check. Further tests cover the layer matrix, an older key name and the waking of
 * bodies by gravity.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Physics2D/Physics2DFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <box2d/b2_common.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
class Physics2DSettingsTests : public Physics2DFixture
{
  protected:
    // The streamed bytes of a settings object with the defaults and flags given, and a matrix of
    // matrixCount words (word i is i when i is below 32, else all bits).
    static std::vector<UInt8> SettingsBytes(bool changeStopsCallbacks, int matrixCount, bool numberedMatrix)
    {
        // Offsets in the stream matter to the tests that patch it: gravity at 0, the material
        // reference at 8, the iteration counts at 20 and 24, eleven floats from 28, three flags
        // from 72, the matrix count at 76 and its words from 80. With 32 words the whole is 208
        // bytes.
        std::vector<UInt8> bytes;
        auto put = [&bytes](const void* value, size_t size)
        {
            const UInt8* p = static_cast<const UInt8*>(value);
            // The value's memory is appended as it lies, in the machine's own byte order and
            // without padding.
            bytes.insert(bytes.end(), p, p + size);
        };
        auto putFloat = [&put](float v) { put(&v, 4); };
        auto putInt = [&put](SInt32 v) { put(&v, 4); };
        putFloat(0.0f);
        putFloat(-9.81f);
        putInt(0); // m_FileID
        const SInt64 pathID = 0;
        // The eight bytes follow the file ID directly at offset 12, with no padding to a multiple
        // of eight.
        put(&pathID, 8);
        putInt(8);
        putInt(3);
        // The order is that of the keys from m_VelocityThreshold to m_AngularSleepTolerance;
        // swapping two values would still give a stream of the right length.
        for (float v : {1.0f, 0.2f, 8.0f, 100.0f, 360.0f, 0.01f, 0.2f, 0.75f, 0.5f, 0.01f, 2.0f})
            putFloat(v);
        bytes.push_back(1);
        bytes.push_back(1);
        bytes.push_back(changeStopsCallbacks ? 1 : 0);
        // The three flags end at offset 75, and this byte brings the matrix count to a multiple of
        // four.
        bytes.push_back(0); // alignment
        putInt(matrixCount);
        for (int i = 0; i < matrixCount; ++i)
            putInt(numberedMatrix && i < 32 ? i : -1);
        return bytes;
    }
};

TEST_F(Physics2DSettingsTests, SettersClampStoreAndWriteEveryGlobal)
{
    // Member function pointers let one loop drive all the setters, as they share a signature.
    typedef void (Physics2DSettings::*Setter)(float);
    typedef float (Physics2DSettings::*Getter)() const;
    struct Case
    {
        const char* name;
        Setter set;
        Getter get;
        float input;
        float stored;
        float* global;  // the Box2D global the setter writes
        float expected; // its value after the call
    };
    // Angles are stored in degrees and published in radians: 90 becomes 1.5707964, and its square
    // is 2.4674013. The rotation speed has two rows because one setter writes both globals. Inputs
    // out of range show the clamp, such as 5e6 to 1e6 and -1 to 1e-4.
    const Case cases[] = {
        {"rotation speed 90", &Physics2DSettings::SetMaxRotationSpeed,
         &Physics2DSettings::GetMaxRotationSpeed, 90.0f, 90.0f, &b2_maxRotation, 1.5707964f},
        {"rotation speed squared", &Physics2DSettings::SetMaxRotationSpeed,
         &Physics2DSettings::GetMaxRotationSpeed, 90.0f, 90.0f, &b2_maxRotationSquared, 2.4674013f},
        {"penalty above 1", &Physics2DSettings::SetMinPenetrationForPenalty,
         &Physics2DSettings::GetMinPenetrationForPenalty, 5.0f, 1.0f, &b2_polygonRadius, 1.0f},
        {"time to sleep 0", &Physics2DSettings::SetTimeToSleep, &Physics2DSettings::GetTimeToSleep, 0.0f,
         1e-4f, &b2_timeToSleep, 1e-4f},
        {"translation squared", &Physics2DSettings::SetMaxTranslationSpeed,
         &Physics2DSettings::GetMaxTranslationSpeed, 3.0f, 3.0f, &b2_maxTranslationSquared, 9.0f},
        {"threshold above 1e6", &Physics2DSettings::SetVelocityThreshold,
         &Physics2DSettings::GetVelocityThreshold, 5e6f, 1e6f, &b2_velocityThreshold, 1e6f},
        {"angular correction in radians", &Physics2DSettings::SetMaxAngularCorrection,
         &Physics2DSettings::GetMaxAngularCorrection, 90.0f, 90.0f, &b2_maxAngularCorrection, 1.5707964f},
        {"angular tolerance in radians", &Physics2DSettings::SetAngularSleepTolerance,
         &Physics2DSettings::GetAngularSleepTolerance, 90.0f, 90.0f, &b2_angularSleepTolerance, 1.5707964f},
        {"negative Baumgarte", &Physics2DSettings::SetBaumgarteScale, &Physics2DSettings::GetBaumgarteScale,
         -1.0f, 1e-4f, &b2_baumgarte, 1e-4f},
        {"time-of-impact Baumgarte", &Physics2DSettings::SetBaumgarteTOIScale,
         &Physics2DSettings::GetBaumgarteTOIScale, 0.5f, 0.5f, &b2_toiBaugarte, 0.5f},
        {"linear correction", &Physics2DSettings::SetMaxLinearCorrection,
         &Physics2DSettings::GetMaxLinearCorrection, 0.4f, 0.4f, &b2_maxLinearCorrection, 0.4f},
        {"linear tolerance", &Physics2DSettings::SetLinearSleepTolerance,
         &Physics2DSettings::GetLinearSleepTolerance, 0.02f, 0.02f, &b2_linearSleepTolerance, 0.02f},
    };
    for (const Case& c : cases)
    {
        // Starting from the defaults keeps one case's value from carrying over into the next.
        m_Settings->Reset();
        (m_Settings->*c.set)(c.input);
        EXPECT_EQ(c.stored, (m_Settings->*c.get)()) << c.name;
        EXPECT_EQ(c.expected, *c.global) << c.name;
    }

    // Any tuning setter writes the whole set: a global changed behind the settings' back returns.
    m_Settings->Reset();
    // The global is altered directly, then an unrelated setter is called; the default of 0.2 must
    // come back with it.
    b2_baumgarte = 0.9f;
    m_Settings->SetTimeToSleep(0.25f);
    EXPECT_EQ(0.2f, b2_baumgarte);

    // Iteration counts have a lower bound of 1, so both -3 and 0 end there.
    m_Settings->SetVelocityIterations(-3);
    m_Settings->SetPositionIterations(0);
    EXPECT_EQ(1, m_Settings->GetVelocityIterations());
    EXPECT_EQ(1, m_Settings->GetPositionIterations());
}

TEST_F(Physics2DSettingsTests, CheckConsistencyClampsButWritesNoGlobal)
{
    const std::vector<UInt8> good = SettingsBytes(false, 32, false);
    // The patches go into a copy of a well-formed stream: one value too large, one negative and
    // one zero count, at the offsets of their fields.
    std::vector<UInt8> bytes = good;
    const float huge = 1e9f, tiny = -5.0f;
    std::memcpy(&bytes[40], &huge, 4); // m_MaxTranslationSpeed
    std::memcpy(&bytes[48], &tiny, 4); // m_MinPenetrationForPenalty
    const SInt32 zero = 0;
    std::memcpy(&bytes[20], &zero, 4); // m_VelocityIterations
    ASSERT_FALSE(ReadStreamed<false>(*m_Settings, bytes.data(), bytes.size()).failed);
    m_Settings->CheckConsistency();
    EXPECT_EQ(1e6f, m_Settings->GetMaxTranslationSpeed());
    EXPECT_EQ(1e-4f, m_Settings->GetMinPenetrationForPenalty());
    EXPECT_EQ(1, m_Settings->GetVelocityIterations());
    // The global still holds the default of 100 written at set-up, although the field already
    // reads 1e6. It follows at AwakeFromLoad.
    EXPECT_EQ(100.0f, b2_maxTranslation);
    m_Settings->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(1e6f, b2_maxTranslation);
}

TEST_F(Physics2DSettingsTests, ADefaultObjectWritesTheGoldenBytes)
{
    const dynamic_array<UInt8> written = WriteStreamed<false>(*m_Settings);
    const std::vector<UInt8> golden = SettingsBytes(false, 32, false);
    // The sizes must agree first, since memcmp reads as many bytes as the golden stream has.
    ASSERT_EQ(golden.size(), written.size());
    EXPECT_EQ(0, std::memcmp(golden.data(), written.data(), golden.size()));

    // The keys in order, the gravity with meta bit 21, the matrix as a vector of unsigned ints.
    TypeTree tree;
    BuildTypeTree(*m_Settings, tree);
    std::string names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        // A space follows each name, the last one too, so the expected string also ends in a
        // space.
        names += child.Name();
        names += ' ';
        if (std::strcmp(child.Name(), "m_Gravity") == 0)
        {
            // 2097152 is 1 << 21; masking with it leaves the other meta flags out of the
            // comparison.
            EXPECT_EQ(2097152u, child->m_MetaFlag & 2097152u);
        }
        if (std::strcmp(child.Name(), "m_LayerCollisionMatrix") == 0)
        {
            EXPECT_STREQ("vector", child.Type());
            EXPECT_STREQ("Array", child.Children().Name());
        }
    }
    EXPECT_EQ(
        "m_Gravity m_DefaultMaterial m_VelocityIterations m_PositionIterations m_VelocityThreshold "
        "m_MaxLinearCorrection m_MaxAngularCorrection m_MaxTranslationSpeed m_MaxRotationSpeed "
        "m_MinPenetrationForPenalty m_BaumgarteScale m_BaumgarteTimeOfImpactScale m_TimeToSleep "
        "m_LinearSleepTolerance m_AngularSleepTolerance m_RaycastsHitTriggers m_RaycastsStartInColliders "
        "m_ChangeStopsCallbacks m_LayerCollisionMatrix ",
        names);
    EXPECT_STREQ("Physics2DSettings", tree.Root().Type());
}

TEST_F(Physics2DSettingsTests, AStoredMatrixOfAnyLengthLoadsAsThirtyTwoWords)
{
    struct Case
    {
        int stored;
        bool numbered;
    };
    // Forty words are cut to 32, three are filled up and none gives a full default matrix. The
    // same settings object takes all three loads, so a shorter matrix must not keep words from the
    // longer one before it.
    for (const Case& c : {Case{40, true}, Case{3, true}, Case{0, false}})
    {
        const std::vector<UInt8> bytes = SettingsBytes(false, c.stored, c.numbered);
        ASSERT_FALSE(ReadStreamed<false>(*m_Settings, bytes.data(), bytes.size()).failed) << c.stored;
        const std::vector<UInt32>& matrix = m_Settings->GetLayerCollisionMatrix();
        // This has to stop the test on failure, because index 31 is read below.
        ASSERT_EQ(32u, matrix.size()) << c.stored;
        // Stored words stay; missing ones collide with everything.
        EXPECT_EQ(c.stored > 2 ? 2u : 0xFFFFFFFFu, matrix[2]) << c.stored;
        EXPECT_EQ(c.stored > 31 ? 31u : 0xFFFFFFFFu, matrix[31]) << c.stored;
    }
}

TEST_F(Physics2DSettingsTests, TheOldCallbackKeyLoadsThroughTheTypeTree)
{
    TypeTree tree;
    BuildTypeTree(*m_Settings, tree);
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        // Renaming the node makes the tree describe data stored under the old key, while the bytes
        // keep their layout.
        if (std::strcmp(child.Name(), "m_ChangeStopsCallbacks") == 0)
            tree.AssignNameString(child, "m_DeleteStopsCallbacks");
    }
    const std::vector<UInt8> bytes = SettingsBytes(true, 32, false);
    // The flag must be off beforehand, or finding it on after the read would prove nothing.
    ASSERT_FALSE(m_Settings->GetChangeStopsCallbacks());
    ASSERT_TRUE(ReadSafe(*m_Settings, tree, bytes.data(), bytes.size()));
    EXPECT_TRUE(m_Settings->GetChangeStopsCallbacks());
}

TEST_F(Physics2DSettingsTests, LayerPairsAreSymmetricAndBadLayersAreRefused)
{
    m_Settings->IgnoreLayerCollision(3, 5, true);
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(3, 5));
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(5, 3));
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(3, 4));
    m_Settings->IgnoreLayerCollision(5, 3, false);
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(3, 5));

    // This is a copy, not a reference into the settings, so the later comparison can reveal a
    // change.
    const std::vector<UInt32> before = m_Settings->GetLayerCollisionMatrix();
    // 32 is the first layer past the end and -1 the first before the start; both calls must leave
    // the matrix as it was.
    m_Settings->IgnoreLayerCollision(3, 32, true);
    m_Settings->IgnoreLayerCollision(-1, 0, true);
    EXPECT_EQ(before, m_Settings->GetLayerCollisionMatrix());
    EXPECT_TRUE(
        LoggedErrorContaining("Failed IgnoreLayerCollision : layer numbers must be between 0 and 31"));
    // A query with a bad layer logs an error and answers false, as if the pair were not ignored.
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(40, 1));
    EXPECT_TRUE(
        LoggedErrorContaining("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"));
}

TEST_F(Physics2DSettingsTests, AnyNonZeroGravityWakesDynamicBodiesThatFeelGravity)
{
    b2World& world = *GetPhysicsWorld2D();
    struct Case
    {
        b2BodyType type;
        float gravityScale;
        bool wokenByNonZero;
    };
    const Case cases[] = {
        {b2_dynamicBody, 1.0f, true},
        {b2_dynamicBody, 0.0f, false},
        {b2_kinematicBody, 1.0f, false},
    };
    // Bodies are added in the order of the cases, so the same index finds a body and its
    // expectation.
    std::vector<b2Body*> bodies;
    for (const Case& c : cases)
    {
        b2BodyDef definition;
        definition.type = c.type;
        definition.gravityScale = c.gravityScale;
        bodies.push_back(world.CreateBody(&definition));
    }
    auto sleepAll = [&bodies]()
    {
        for (b2Body* body : bodies)
            body->SetAwake(false);
    };
    sleepAll();
    // Zero gravity is set while the bodies sleep and must wake none of them, not even the dynamic
    // one with scale 1.
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    for (b2Body* body : bodies)
        EXPECT_FALSE(body->IsAwake());
    // Twice the same gravity: it wakes both times.
    for (int round = 0; round < 2; ++round)
    {
        // The bodies are put back to sleep in both rounds; otherwise the second would find the
        // first body still awake and pass without the setter doing anything.
        sleepAll();
        m_Settings->SetGravity(Vector2f(0.0f, -1.0f));
        for (size_t i = 0; i < bodies.size(); ++i)
            EXPECT_EQ(cases[i].wokenByNonZero, bodies[i]->IsAwake()) << i;
    }
    EXPECT_EQ(-1.0f, world.GetGravity().y);
}
} // namespace
