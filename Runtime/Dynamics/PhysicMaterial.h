#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Vector3.h"

namespace physx
{
class PxMaterial;
}

// The surface of colliders: frictions, bounciness and how two touching surfaces combine them. Each
// material owns one kit material that shapes reference, so a change applies from the next step on.
// The physics manager's default material is also copied into the kit's first material, which
// shapes without a material of their own use. Class 134. Main thread only.
class PhysicMaterial : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject, 134)
    PhysicMaterial(MemLabelId label, ObjectCreationMode mode);
    ~PhysicMaterial() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the named object: "dynamicFriction", "staticFriction", "bounciness", "frictionCombine",
    // "bounceCombine" (the kit's order), "frictionDirection2", "dynamicFriction2", "staticFriction2".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void MainThreadCleanup() override;
    // Older data names the bounciness "bouncyness".
    static void InitializeClass();

    // The stored values, copied as one record.
    struct PhysicMaterialDesc
    {
        Vector3f frictionDirection2;
        int frictionCombine;
        int bounceCombine;
        float dynamicFriction;
        float staticFriction;
        float bounciness;
        float dynamicFriction2;
        float staticFriction2;
    };
    void DumpDesc(PhysicMaterialDesc& desc) const;
    void LoadDesc(const PhysicMaterialDesc& desc);

    // Setters correct out-of-range values with an error naming the material.
    float GetDynamicFriction() const { return m_DynamicFriction; }
    void SetDynamicFriction(float value);
    float GetStaticFriction() const { return m_StaticFriction; }
    void SetStaticFriction(float value);
    float GetBounciness() const { return m_Bounciness; }
    void SetBounciness(float value);
    float GetDynamicFriction2() const { return m_DynamicFriction2; }
    void SetDynamicFriction2(float value);
    float GetStaticFriction2() const { return m_StaticFriction2; }
    void SetStaticFriction2(float value);
    const Vector3f& GetFrictionDirection2() const { return m_FrictionDirection2; }
    void SetFrictionDirection2(const Vector3f& direction);
    // Scripting order: 0 average, 1 multiply, 2 minimum, 3 maximum; stored in the kit's order.
    int GetFrictionCombine() const;
    void SetFrictionCombine(int mode);
    int GetBounceCombine() const;
    void SetBounceCombine(int mode);

    // The owner's private copy of material (a new one unless material already is the owner's).
    static PhysicMaterial& GetInstantiatedMaterial(PhysicMaterial* material, Object& owner);
    void ReleasePxMaterial();
    // Writes the values into the kit's first material (or, without one, into its own).
    void CopyMaterialToDefault() const;
    bool IsDefaultMaterial() const;
    void ChangedMaterial();
    // Writes the values into material, or into its own when null.
    void InitPxMaterial(physx::PxMaterial* material);
    physx::PxMaterial* GetPxMaterial() const { return m_PxMaterial; }
    int GetOwner() const { return m_Owner; }

  private:
    // Refreshes the kit's first material when this is the scene's default.
    void DefaultRefresh();

    Vector3f m_FrictionDirection2;
    int m_FrictionCombine; // kit order
    int m_BounceCombine;   // kit order
    float m_DynamicFriction;
    float m_StaticFriction;
    float m_Bounciness;
    float m_DynamicFriction2;
    float m_StaticFriction2;
    physx::PxMaterial* m_PxMaterial; // owned; null before wake-up and after clean-up
    int m_Owner;                     // instance ID of the object this copy was made for; 0 if shared
};
