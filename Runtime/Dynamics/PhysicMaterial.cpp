/*
 * Holds a physics material's friction, bounciness and combine modes and mirrors them into a PhysX
 * material. Transfer fills the fields, then AwakeFromLoad creates the PxMaterial if there is none
 * and writes the values to it; later the setters push single values. Combine modes are stored in
 * the kit's order and swapped only in the scripting accessors. The setters end in DefaultRefresh,
 * because the manager's default material also has to reach the PxMaterial that the manager
 * supplies. GetInstantiatedMaterial gives an owner its own copy, built by the same reset, load and
 * awake sequence.
 */
#include "Runtime/Dynamics/PhysicMaterial.h"

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <string>
#include <type_traits>

using namespace physx;

namespace
{
const int kPhysicMaterialValueFlags = 2048;
const int kPhysicMaterialVectorFlags = 0x200000;

// Scripting order and the kit's order differ in 1 and 2 (multiply and minimum).
int SwapMultiplyAndMinimum(int mode)
{
    // The swap is its own inverse, so one function converts both ways: multiply is 1 for scripts
    // and 2 for the kit. A mode outside 0 to 3 becomes 0, which is average in both orders.
    if (mode < 0 || mode > 3)
        return 0;
    return mode == 1 ? 2 : mode == 2 ? 1 : mode;
}

float ClampedBounciness(float value)
{
    return std::min(std::max(value, 0.0f), 1.0f);
}

void WriteValues(PxMaterial& material, float dynamicFriction, float staticFriction, float bounciness,
                 int frictionCombine, int bounceCombine)
{
    material.setDynamicFriction(dynamicFriction);
    material.setStaticFriction(staticFriction);
    // The field may come from loaded data that never passed SetBounciness, so the range is
    // enforced again here.
    material.setRestitution(ClampedBounciness(bounciness));
    // The stored mode is already in the kit's order. Swapping twice leaves 0 to 3 as they are (1
    // to 2 to 1) and turns any other loaded value, such as 7, into 0, so the cast gets a valid
    // mode.
    material.setFrictionCombineMode((PxCombineMode::Enum)SwapMultiplyAndMinimum(SwapMultiplyAndMinimum(frictionCombine)));
    material.setRestitutionCombineMode((PxCombineMode::Enum)SwapMultiplyAndMinimum(SwapMultiplyAndMinimum(bounceCombine)));
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(PhysicMaterial, "PhysicMaterial", false)

PhysicMaterial::PhysicMaterial(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_FrictionDirection2(0, 0, 0)
    , m_FrictionCombine(0)
    , m_BounceCombine(0)
    , m_DynamicFriction(0.6f)
    , m_StaticFriction(0.6f)
    , m_Bounciness(0)
    , m_DynamicFriction2(0)
    , m_StaticFriction2(0)
    , m_PxMaterial(nullptr)
    , m_Owner(0)
{
}

// Does not release the PxMaterial; MainThreadCleanup must have done so before.
PhysicMaterial::~PhysicMaterial() {}

void PhysicMaterial::InitializeClass()
{
    // Lets data that spells the field "bouncyness" load into "bounciness", the name Transfer uses.
    RegisterAllowNameConversion("PhysicMaterial", "bouncyness", "bounciness");
}

template <class TransferFunction> void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the named object's part holds references.
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    // This order is the layout of the streamed binary data, so moving a field here breaks reading
    // what was already written.
    transfer.Transfer(m_DynamicFriction, "dynamicFriction", kPhysicMaterialValueFlags);
    transfer.Transfer(m_StaticFriction, "staticFriction", kPhysicMaterialValueFlags);
    transfer.Transfer(m_Bounciness, "bounciness", kPhysicMaterialValueFlags);
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
    transfer.Transfer(m_FrictionDirection2, "frictionDirection2", kPhysicMaterialVectorFlags);
    transfer.Transfer(m_DynamicFriction2, "dynamicFriction2");
    transfer.Transfer(m_StaticFriction2, "staticFriction2");
}

#define ORVEX_PHYSICMATERIAL_REDIRECT(TransferType)                                                          \
    void PhysicMaterial::VirtualRedirectTransfer(TransferType& transfer)                                     \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_PHYSICMATERIAL_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_PHYSICMATERIAL_REDIRECT(StreamedBinaryRead<false>)
ORVEX_PHYSICMATERIAL_REDIRECT(RemapPPtrTransfer)
ORVEX_PHYSICMATERIAL_REDIRECT(StreamedBinaryRead<true>)
ORVEX_PHYSICMATERIAL_REDIRECT(SafeBinaryRead)
ORVEX_PHYSICMATERIAL_REDIRECT(ProxyTransfer)
ORVEX_PHYSICMATERIAL_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_PHYSICMATERIAL_REDIRECT

void PhysicMaterial::Reset()
{
    // Changes only the fields; the PxMaterial keeps its values until AwakeFromLoad or
    // InitPxMaterial writes them.
    Super::Reset();
    m_DynamicFriction = 0.6f;
    m_StaticFriction = 0.6f;
    m_Bounciness = 0;
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
    m_DynamicFriction2 = 0;
    m_StaticFriction2 = 0;
    m_FrictionDirection2 = Vector3f(0, 0, 0);
}

void PhysicMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A repeated awake keeps the existing PxMaterial, so shapes that use it stay valid and just
    // see the new values.
    if (m_PxMaterial == nullptr)
    {
        PxPhysics* sdk = GetDynamicsSDK();
        // The kit takes static friction first and dynamic second, the reverse of WriteValues.
        // Without an SDK the result is null and takes the same error path as a failed creation.
        m_PxMaterial =
            sdk != nullptr ? sdk->createMaterial(m_StaticFriction, m_DynamicFriction, ClampedBounciness(m_Bounciness))
                           : nullptr;
        if (m_PxMaterial == nullptr)
        {
            DebugStringToFile("Could not create Material. Maybe you have too many materials in your scene. Only 65535 "
                              "are allowed.",
                              0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
            // Still worthwhile without an own PxMaterial: if this is the default material, its
            // values can reach the manager's one.
            DefaultRefresh();
            return;
        }
    }
    // createMaterial takes no combine modes, so a new material needs this write as well as a
    // reused one.
    InitPxMaterial(nullptr);
    DefaultRefresh();
}

void PhysicMaterial::MainThreadCleanup()
{
    ReleasePxMaterial();
    Super::MainThreadCleanup();
}

void PhysicMaterial::ReleasePxMaterial()
{
    // Gives up this object's reference to the kit's material. Clearing the pointer makes a second
    // call harmless and lets a later AwakeFromLoad create a new one.
    if (m_PxMaterial != nullptr)
        m_PxMaterial->release();
    m_PxMaterial = nullptr;
}

void PhysicMaterial::DumpDesc(PhysicMaterialDesc& desc) const
{
    desc.frictionDirection2 = m_FrictionDirection2;
    desc.frictionCombine = m_FrictionCombine;
    desc.bounceCombine = m_BounceCombine;
    desc.dynamicFriction = m_DynamicFriction;
    desc.staticFriction = m_StaticFriction;
    desc.bounciness = m_Bounciness;
    desc.dynamicFriction2 = m_DynamicFriction2;
    desc.staticFriction2 = m_StaticFriction2;
}

// Takes the values as DumpDesc gave them, combine modes in the kit's order, with no checks and no
// write to the PxMaterial; the caller has to follow with AwakeFromLoad or InitPxMaterial.
void PhysicMaterial::LoadDesc(const PhysicMaterialDesc& desc)
{
    m_FrictionDirection2 = desc.frictionDirection2;
    m_FrictionCombine = desc.frictionCombine;
    m_BounceCombine = desc.bounceCombine;
    m_DynamicFriction = desc.dynamicFriction;
    m_StaticFriction = desc.staticFriction;
    m_Bounciness = desc.bounciness;
    m_DynamicFriction2 = desc.dynamicFriction2;
    m_StaticFriction2 = desc.staticFriction2;
}

bool PhysicMaterial::IsDefaultMaterial() const
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->GetCachedDefaultMaterial() == this;
}

void PhysicMaterial::ChangedMaterial()
{
    DefaultRefresh();
}

void PhysicMaterial::DefaultRefresh()
{
    if (IsDefaultMaterial())
        CopyMaterialToDefault();
}

void PhysicMaterial::InitPxMaterial(PxMaterial* material)
{
    PxMaterial* target = material != nullptr ? material : m_PxMaterial;
    if (target != nullptr)
        WriteValues(*target, m_DynamicFriction, m_StaticFriction, m_Bounciness, m_FrictionCombine, m_BounceCombine);
}

// Writes to the manager's default PxMaterial, or to this object's own one when the manager has
// none yet.
void PhysicMaterial::CopyMaterialToDefault() const
{
    PxMaterial* target = PhysicsManager::GetDefaultPxMaterial();
    if (target == nullptr)
        target = m_PxMaterial;
    if (target != nullptr)
        WriteValues(*target, m_DynamicFriction, m_StaticFriction, m_Bounciness, m_FrictionCombine, m_BounceCombine);
}

namespace
{
// A negative friction becomes 0, with the error naming the material and the field.
float CorrectFriction(const PhysicMaterial& material, const char* field, float value)
{
    // NaN fails this comparison too and so becomes 0 like a negative value.
    if (value >= 0)
        return value;
    ErrorString(Format("Physics material %s cannot have %s = %f", material.GetName(), field, value));
    return 0;
}
} // namespace

void PhysicMaterial::SetDynamicFriction(float value)
{
    m_DynamicFriction = CorrectFriction(*this, "dynamicFriction", value);
    if (m_PxMaterial != nullptr)
        m_PxMaterial->setDynamicFriction(m_DynamicFriction);
    DefaultRefresh();
}

void PhysicMaterial::SetStaticFriction(float value)
{
    m_StaticFriction = CorrectFriction(*this, "staticFriction", value);
    if (m_PxMaterial != nullptr)
        m_PxMaterial->setStaticFriction(m_StaticFriction);
    DefaultRefresh();
}

void PhysicMaterial::SetBounciness(float value)
{
    if (value < 0 || value > 1)
    {
        ErrorString(Format("Physics material %s cannot have bounciness = %f", GetName(), value));
        value = ClampedBounciness(value);
    }
    m_Bounciness = value;
    if (m_PxMaterial != nullptr)
        m_PxMaterial->setRestitution(m_Bounciness);
    DefaultRefresh();
}

// Only the field changes: WriteValues does not take the second-direction values, so the PxMaterial
// is not touched by them.
void PhysicMaterial::SetDynamicFriction2(float value)
{
    m_DynamicFriction2 = CorrectFriction(*this, "dynamicFriction2", value);
    DefaultRefresh();
}

void PhysicMaterial::SetStaticFriction2(float value)
{
    m_StaticFriction2 = CorrectFriction(*this, "staticFriction2", value);
    DefaultRefresh();
}

void PhysicMaterial::SetFrictionDirection2(const Vector3f& direction)
{
    m_FrictionDirection2 = direction;
    DefaultRefresh();
}

int PhysicMaterial::GetFrictionCombine() const
{
    return SwapMultiplyAndMinimum(m_FrictionCombine);
}

// A script's 1 (multiply) is stored and sent as 2, and GetFrictionCombine turns it back into 1.
// The swap has already limited the mode, so the cast needs no further check.
void PhysicMaterial::SetFrictionCombine(int mode)
{
    m_FrictionCombine = SwapMultiplyAndMinimum(mode);
    if (m_PxMaterial != nullptr)
        m_PxMaterial->setFrictionCombineMode((PxCombineMode::Enum)m_FrictionCombine);
    DefaultRefresh();
}

int PhysicMaterial::GetBounceCombine() const
{
    return SwapMultiplyAndMinimum(m_BounceCombine);
}

void PhysicMaterial::SetBounceCombine(int mode)
{
    m_BounceCombine = SwapMultiplyAndMinimum(mode);
    if (m_PxMaterial != nullptr)
        m_PxMaterial->setRestitutionCombineMode((PxCombineMode::Enum)m_BounceCombine);
    DefaultRefresh();
}

PhysicMaterial& PhysicMaterial::GetInstantiatedMaterial(PhysicMaterial* material, Object& owner)
{
    // A copy made for this owner is returned as it is, so repeated calls do not pile up copies.
    // That works only if the caller keeps the returned material: passing the original again makes
    // another copy, as does passing one that belongs to a different owner.
    if (material != nullptr && material->m_Owner == owner.GetInstanceID())
        return *material;
    PhysicMaterial* copy = static_cast<PhysicMaterial*>(
        Object::AllocateAndAssignInstanceID(ORVEX_NEW(PhysicMaterial, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal)));
    // With no source material these defaults are what the copy keeps: both frictions 0.6 and
    // bounciness 0.
    copy->Reset();
    if (material != nullptr)
    {
        copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
        PhysicMaterialDesc desc;
        material->DumpDesc(desc);
        copy->LoadDesc(desc);
    }
    else
        copy->SetName("Default (Instance)");
    copy->m_Owner = owner.GetInstanceID();
    // Comes last because it creates the PxMaterial from the fields loaded above.
    copy->AwakeFromLoad(kAwakeFromLoadDefault);
    return *copy;
}
