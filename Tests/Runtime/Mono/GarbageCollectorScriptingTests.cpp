/*
 * Builds small reference chains between managed objects and native assets, runs the shared asset
 * collection, and checks by instance ID which natives are still alive. The usual chain is a
 * managed field holding a material's wrapper and the material holding a texture, so survival of
 * the texture shows that the walk went through both steps. The flag given to
 * GarbageCollectSharedAssets decides whether managed roots are walked as well, and several tests
 * run with both values to tell the two walks apart. Liveness is asked by ID because the native
 * references dangle once an object is collected.
 */
#include "Runtime/Mono/GarbageCollectorScripting.h"

#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/GarbageCollectorThreadState.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

namespace
{
class GarbageCollectorScriptingTest : public ScriptComponentTest
{
  protected:
    void TearDown() override
    {
        // Static fields outlive a single test, so the holder is emptied before the base fixture
        // tears down.
        CallStatic("StaticHolder", "Release");
        ScriptComponentTest::TearDown();
    }
    static Object& NewTexture() { return *ProduceNew(28); }
    static Orvex::Material& NewMaterial(Object& texture)
    {
        Orvex::Material& material = *static_cast<Orvex::Material*>(ProduceNew(21));
        Glintwork::FastPropertyName name;
        name.Init("_MainTex");
        // The material stores the texture's instance ID, not a pointer, so the collector has to
        // follow that ID to reach the texture.
        material.GetWritableSavedProperties().m_TexEnvs[name].m_Texture = PPtr<Texture>(texture.GetInstanceID());
        return material;
    }
    static bool Alive(int instanceID) { return Object::IDToPointer(instanceID) != nullptr; }
    static MonoObject* Wrapper(Object& object) { return Scripting::ScriptingWrapperFor(&object); }
};

TEST_F(GarbageCollectorScriptingTest, StaticFieldsKeepObjectsOnlyWithManagedRoots)
{
    struct Case
    {
        const char* hold; // StaticHolder method
        bool managedRoots;
        bool kept;
    };
    // The same "Hold" is tried with both flags: the static field alone does not save the material,
    // and it does once managed roots are walked.
    const Case cases[] = {
        {"Hold", false, false},
        {"Hold", true, true},
        {"HoldInArray", true, true}, // through an array element
        {"HoldInGenericInstance", true, true},
    };
    for (const Case& c : cases)
    {
        Object& texture = NewTexture();
        Orvex::Material& material = NewMaterial(texture);
        const int ids[] = {texture.GetInstanceID(), material.GetInstanceID()};
        CallStatic("StaticHolder", c.hold, {Wrapper(material)});
        GarbageCollectSharedAssets(c.managedRoots);
        for (int id : ids)
            EXPECT_EQ(c.kept, Alive(id)) << c.hold << " " << c.managedRoots;
        // With the holder emptied, the same collection must remove both objects. That proves the
        // static field was what kept them, and leaves nothing over for the next case.
        CallStatic("StaticHolder", "Release");
        GarbageCollectSharedAssets(true);
        for (int id : ids)
            EXPECT_FALSE(Alive(id));
    }
}

TEST_F(GarbageCollectorScriptingTest, ScriptComponentsKeepWhatTheirFieldsReferenceUntilDestroyed)
{
    for (bool managedRoots : {false, true})
    {
        Object& texture = NewTexture();
        Orvex::Material& material = NewMaterial(texture);
        const int ids[] = {texture.GetInstanceID(), material.GetInstanceID()};
        VudiDoverezor& holder = AddScript(NewGameObject(), "FieldHolder");
        // For a field of reference type the runtime takes the object pointer itself, not the
        // address of a variable holding it.
        mono_field_set_value(holder.GetInstance(), mono_class_get_field_from_name(holder.GetClass(), "held"),
                             Wrapper(material));
        // Read while the component exists; the script asset has to survive the collection along
        // with the material and the texture.
        const int scriptID = holder.GetScriptPPtr().GetInstanceID();

        GarbageCollectSharedAssets(managedRoots);
        for (int id : ids)
            EXPECT_TRUE(Alive(id)) << managedRoots;
        EXPECT_TRUE(Alive(scriptID));

        // Destroying the component removes the last holder of the material, so both assets must
        // go, with or without managed roots.
        DestroyObjectHighLevel(&holder);
        GarbageCollectSharedAssets(managedRoots);
        for (int id : ids)
            EXPECT_FALSE(Alive(id)) << managedRoots;
    }
}

TEST_F(GarbageCollectorScriptingTest, PrivateReferencesAreSeenByTheManagedWalkOnly)
{
    for (bool managedRoots : {false, true})
    {
        Object& texture = NewTexture();
        const int textureID = texture.GetInstanceID();
        VudiDoverezor& holder = AddScript(NewGameObject(), "PrivateHolder");
        // The reference is stored by managed code of the script class, as the field is private.
        CallStatic("PrivateHolder", "Set", {holder.GetInstance(), Wrapper(texture)});
        GarbageCollectSharedAssets(managedRoots);
        // The expected result is the flag itself: the texture dies in the first pass (false) and
        // lives in the second (true).
        EXPECT_EQ(managedRoots, Alive(textureID));
        DestroyObjectHighLevel(&holder);
    }
}

TEST_F(GarbageCollectorScriptingTest, UnreferencedScriptObjectsWithoutGameObjectAreUnloaded)
{
    // Created directly instead of through AddScript, so no game object owns it and nothing else
    // refers to it.
    VudiDoverezor& free = *static_cast<VudiDoverezor*>(ProduceNew(VudiDoverezor::GetClassIDStatic()));
    free.SetScript(PPtr<MonoScript>(Script("FieldHolder")));
    MonoObject* instance = free.GetInstance();
    ASSERT_NE(nullptr, instance);
    const int id = free.GetInstanceID();
    VudiDoverezor& kept = *static_cast<VudiDoverezor*>(ProduceNew(VudiDoverezor::GetClassIDStatic()));
    kept.SetScript(PPtr<MonoScript>(Script("FieldHolder")));
    // The hide flags are the one difference from the first object, and they carry this one through
    // the same collection.
    kept.SetHideFlags(32);

    GarbageCollectSharedAssets(true);
    EXPECT_FALSE(Alive(id));
    // The managed instance can outlive its native object. Its cached pointer must then be null, or
    // script code would reach freed memory through it.
    EXPECT_EQ(nullptr, Scripting::GetCachedPtrFromScriptingWrapper(instance));
    EXPECT_TRUE(Alive(kept.GetInstanceID()));
}
} // namespace
