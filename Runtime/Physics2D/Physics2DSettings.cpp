/*
 * Keeps the 2D physics settings and copies them into Box2D. Values reach the members as defaults,
 * through a load in Transfer, or through a setter, and UpdateBox2DProperties and
 * UpdateBox2DGravity then carry them on to Box2D's globals and to the world. The tuning and
 * iteration setters clamp before they store, while loaded values are clamped by CheckConsistency.
 * Angles stay in degrees in the members and turn into radians only in the copy. The iteration
 * counts, query flags and layer matrix have no Box2D global and are read through their getters.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DUnits.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <box2d/b2_body.h>
#include <box2d/b2_common.h>
#include <box2d/b2_world.h>

#include <algorithm>

// The default material's reference, written as "PPtr<PhysicsMaterial2D>" while the material class
// is a stand-in; goes when PhysicsMaterial2D is built.
template <> struct SerializeTraits<PPtr<PhysicsMaterial2D>>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr = true;
    static const char* GetTypeString()
    {
        // The string is built on the first call and the same pointer is returned from then on.
        static const char* const s_TypeString = MakePPtrTypeString("PhysicsMaterial2D");
        return s_TypeString;
    }
    template <class TransferFunction>
    static void Transfer(PPtr<PhysicsMaterial2D>& data, TransferFunction& transfer)
    {
        // Hands over the whole reference, so each kind of transfer decides for itself how to treat
        // it.
        transfer.TransferPPtr(data);
    }
};

namespace
{
// Counts both the matrix rows and the bits used in a row. It can't exceed 32 while a row is a
// UInt32, because 1u << layer would then shift past the width of the type.
const int kLayerCount = 32;
const float kMinimumTuningValue = 1e-4f;
const float kMaximumTuningValue = 1e6f;
// The gravity's type-tree node carries this meta bit.
const int kGravityMetaFlags = 1 << 21;

// With the default maximum, 0 and -5 become 0.0001, 2e6 and infinity become 1e6, and 0.2 passes
// unchanged. With a maximum of 1, 5 becomes 1.
float ClampTuning(float value, float maximum = kMaximumTuningValue)
{
    // NaN fails the first test and ends at the upper bound's side of std::min: bring it to the
    // lower bound instead.
    if (!(value >= kMinimumTuningValue))
        return kMinimumTuningValue;
    return std::min(value, maximum);
}

// Zero and negative counts become 1, so at least one solver pass is asked for; there is no upper
// limit.
int ClampIterations(int iterations)
{
    return iterations <= 0 ? 1 : iterations;
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(Physics2DSettings, "Physics2DSettings", false)
ORVEX_DEFINE_MANAGER_ACCESSORS(Physics2DSettings, kPhysics2DSettings)

void RegisterClass_Physics2DSettings()
{
    // InitializeClass and CleanupClass are handed over as a pair, so the 2D physics manager is set
    // up and torn down along with this class.
    RegisterInitializeClassCallback(Physics2DSettings::GetClassIDStatic(), Physics2DSettings::RegisterClass,
                                    Physics2DSettings::InitializeClass, nullptr,
                                    Physics2DSettings::CleanupClass);
}

Physics2DSettings::Physics2DSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    // Box2D's tuning values are global, so merely constructing a settings object overwrites them
    // with the defaults.
    InitializeDefaults();
}

Physics2DSettings::~Physics2DSettings() {}

void Physics2DSettings::InitializeClass()
{
    // Lets data stored under the name m_DeleteStopsCallbacks load into m_ChangeStopsCallbacks.
    // Renaming the member again means changing this entry too.
    RegisterAllowNameConversion("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    InitializePhysicsManager2D();
}

void Physics2DSettings::CleanupClass()
{
    CleanupPhysicsManager2D();
}

void Physics2DSettings::InitializeDefaults()
{
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_RaycastsHitTriggers = true;
    m_RaycastsStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    // Must come after the assignments above: it reads the members, which hold no defined values
    // before them in a new object.
    UpdateBox2DProperties();
    ResizeLayerCollisionMatrix();
}

void Physics2DSettings::Reset()
{
    Super::Reset();
    InitializeDefaults();
}

void Physics2DSettings::ResizeLayerCollisionMatrix()
{
    // resize fills only the rows it adds. A new object gets 32 rows with every bit set, 8 stored
    // rows are kept and gain 24 full ones, and of 40 stored rows the last 8 are dropped.
    m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
}

template <class TransferFunction> void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    // The global-game-manager part has no fields.
    transfer.Transfer(m_Gravity, "m_Gravity", kGravityMetaFlags);
    // The streamed binary transfers carry no field names, so the order and types of these calls
    // are the stored layout. Moving, adding or removing a line changes how existing data is read.
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Transfer(m_RaycastsStartInColliders, "m_RaycastsStartInColliders");
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    // The three bools before this take one byte each, so padding is needed to bring the matrix
    // back to an aligned offset. Reading and writing both pass here and stay in step.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    // Whatever length was stored, nothing reads the matrix at another.
    if (transfer.IsReading())
        ResizeLayerCollisionMatrix();
}

// Writes one override for each transfer type and so instantiates the Transfer template, whose body
// is visible only in this source file. A further transfer type needs a declaration in the class as
// well as a line in the list below.
#define ORVEX_PHYSICS2DSETTINGS_REDIRECT(TransferType)                                                       \
    void Physics2DSettings::VirtualRedirectTransfer(TransferType& transfer)                                  \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_PHYSICS2DSETTINGS_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_PHYSICS2DSETTINGS_REDIRECT(StreamedBinaryRead<false>)
ORVEX_PHYSICS2DSETTINGS_REDIRECT(StreamedBinaryRead<true>)
ORVEX_PHYSICS2DSETTINGS_REDIRECT(SafeBinaryRead)
ORVEX_PHYSICS2DSETTINGS_REDIRECT(ProxyTransfer)
ORVEX_PHYSICS2DSETTINGS_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_PHYSICS2DSETTINGS_REDIRECT

// Only the default material refers to another object.
void Physics2DSettings::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    // This overload bypasses Transfer, so a new PPtr member has to be listed in both places or its
    // reference won't be remapped.
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
}

void Physics2DSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A load fills only the members. Both copies are needed for the loaded values to take effect:
    // this one reaches the world, the next one the globals.
    UpdateBox2DGravity();
    UpdateBox2DProperties();
}

void Physics2DSettings::ClampValues()
{
    // Changes the members only; Box2D sees the clamped values at the next UpdateBox2DProperties.
    m_VelocityIterations = ClampIterations(m_VelocityIterations);
    m_PositionIterations = ClampIterations(m_PositionIterations);
    m_VelocityThreshold = ClampTuning(m_VelocityThreshold);
    m_MaxLinearCorrection = ClampTuning(m_MaxLinearCorrection);
    m_MaxAngularCorrection = ClampTuning(m_MaxAngularCorrection);
    m_MaxTranslationSpeed = ClampTuning(m_MaxTranslationSpeed);
    m_MaxRotationSpeed = ClampTuning(m_MaxRotationSpeed);
    // The one tuning value with a tighter upper limit, the same 1.0 that its setter uses: a loaded
    // 5 becomes 1.
    m_MinPenetrationForPenalty = ClampTuning(m_MinPenetrationForPenalty, 1.0f);
    m_BaumgarteScale = ClampTuning(m_BaumgarteScale);
    m_BaumgarteTimeOfImpactScale = ClampTuning(m_BaumgarteTimeOfImpactScale);
    m_TimeToSleep = ClampTuning(m_TimeToSleep);
    m_LinearSleepTolerance = ClampTuning(m_LinearSleepTolerance);
    m_AngularSleepTolerance = ClampTuning(m_AngularSleepTolerance);
}

void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    ClampValues();
}

void Physics2DSettings::UpdateBox2DGravity()
{
    b2World* world = GetPhysicsWorld2D();
    // Without a world the new gravity simply stays in m_Gravity.
    if (world == nullptr)
        return;
    world->SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
    // Zero gravity gives a resting body no reason to move, so sleeping bodies are left asleep. The
    // world has already taken the new value.
    if (m_Gravity.x == 0.0f && m_Gravity.y == 0.0f)
        return;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // Box2D doesn't apply gravity to sleeping bodies, so without this a body at rest would
        // ignore the change until something else woke it. Static and kinematic bodies, and those
        // with a gravity scale of 0, don't respond to gravity and are skipped.
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
            body->SetAwake(true);
    }
}

void Physics2DSettings::UpdateBox2DProperties()
{
    b2_polygonRadius = m_MinPenetrationForPenalty;
    b2_velocityThreshold = m_VelocityThreshold;
    b2_maxLinearCorrection = m_MaxLinearCorrection;
    // The default of 8 degrees becomes about 0.14 radians.
    b2_maxAngularCorrection = m_MaxAngularCorrection * kDegreesToRadians2D;
    b2_maxTranslation = m_MaxTranslationSpeed;
    // The limit and its square are separate globals and must change together. The default 100
    // gives 10000 here.
    b2_maxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    b2_maxRotation = m_MaxRotationSpeed * kDegreesToRadians2D;
    // Squares the global just written, so the line above has to run first and the result is in
    // radians: 360 degrees gives about 6.283, squared about 39.48.
    b2_maxRotationSquared = b2_maxRotation * b2_maxRotation;
    b2_baumgarte = m_BaumgarteScale;
    b2_toiBaugarte = m_BaumgarteTimeOfImpactScale;
    b2_timeToSleep = m_TimeToSleep;
    b2_linearSleepTolerance = m_LinearSleepTolerance;
    b2_angularSleepTolerance = m_AngularSleepTolerance * kDegreesToRadians2D;
}

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    // Stored as given, with no clamping, unlike the tuning values.
    m_Gravity = gravity;
    UpdateBox2DGravity();
}

void Physics2DSettings::SetVelocityIterations(int iterations)
{
    // Nothing is pushed to Box2D, as no global there holds the count.
    m_VelocityIterations = ClampIterations(iterations);
}

void Physics2DSettings::SetPositionIterations(int iterations)
{
    m_PositionIterations = ClampIterations(iterations);
}

// The clamp applies to the value in the member's own unit, before any conversion:
// SetMaxRotationSpeed(-5) stores 0.0001 degrees, and the global receives that in radians.
#define ORVEX_PHYSICS2D_TUNING_SETTER(Setter, field, maximum)                                                \
    void Physics2DSettings::Setter(float value)                                                              \
    {                                                                                                        \
        field = ClampTuning(value, maximum);                                                                 \
        UpdateBox2DProperties();                                                                             \
    }
ORVEX_PHYSICS2D_TUNING_SETTER(SetVelocityThreshold, m_VelocityThreshold, kMaximumTuningValue)
ORVEX_PHYSICS2D_TUNING_SETTER(SetMaxLinearCorrection, m_MaxLinearCorrection, kMaximumTuningValue)
ORVEX_PHYSICS2D_TUNING_SETTER(SetMaxAngularCorrection, m_MaxAngularCorrection, kMaximumTuningValue)
ORVEX_PHYSICS2D_TUNING_SETTER(SetMaxTranslationSpeed, m_MaxTranslationSpeed, kMaximumTuningValue)
ORVEX_PHYSICS2D_TUNING_SETTER(SetMaxRotationSpeed, m_MaxRotationSpeed, kMaximumTuningValue)
ORVEX_PHYSICS2D_TUNING_SETTER(SetMinPenetrationForPenalty, m_MinPenetrationForPenalty, 1.0f)
ORVEX_PHYSICS2D_TUNING_SETTER(SetBaumgarteScale, m_BaumgarteScale, kMaximumTuningValue)
ORVEX_PHYSICS2D_TUNING_SETTER(SetBaumgarteTOIScale, m_BaumgarteTimeOfImpactScale, kMaximumTuningValue)
ORVEX_PHYSICS2D_TUNING_SETTER(SetTimeToSleep, m_TimeToSleep, kMaximumTuningValue)
ORVEX_PHYSICS2D_TUNING_SETTER(SetLinearSleepTolerance, m_LinearSleepTolerance, kMaximumTuningValue)
ORVEX_PHYSICS2D_TUNING_SETTER(SetAngularSleepTolerance, m_AngularSleepTolerance, kMaximumTuningValue)
#undef ORVEX_PHYSICS2D_TUNING_SETTER

void Physics2DSettings::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    // Both layers are checked before either is used, since they serve as row index and as shift
    // count. A bad pair leaves both rows untouched.
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        ErrorString(
            Format("Failed IgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1));
        return;
    }
    if (ignore)
    {
        // Each pair is held twice, once in each layer's row, and both bits must change together.
        // Ignoring layers 3 and 5 in a full matrix clears bit 5 of row 3, giving 0xFFFFFFDF, and
        // bit 3 of row 5, giving 0xFFFFFFF7. With layer1 equal to layer2 both lines clear the same
        // bit.
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        ErrorString(Format("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d",
                           kLayerCount - 1));
        // The same answer as for a pair that does collide; only the logged error tells them apart.
        return false;
    }
    // A set bit means the pair collides, so the test is inverted. Reading one row is enough
    // because IgnoreLayerCollision writes both.
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}
