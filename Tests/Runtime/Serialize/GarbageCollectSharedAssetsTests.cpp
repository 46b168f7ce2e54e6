/*
 * Builds small graphs of textures, materials and components, runs GarbageCollectSharedAssets on
 * them and checks which objects survive. The longest chain runs from a game object through its
 * Holder to a material and on to a texture, and the collection keeps the assets it reaches that
 * way. Survival is looked up by instance ID, since a reference to an unloaded object would dangle.
 * The number of unloaded assets is parsed from the console lines the fixture records.
 */
#include "Runtime/Serialize/GarbageCollectorThreadState.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <vector>

namespace
{
// A component holding one reference, visited by the remapping pass.
class Holder : public Orvex::Component
{
  public:
    enum
    {
        kClassID = 289
    };
    Holder(MemLabelId label, ObjectCreationMode mode)
        : Component(label, mode)
    {
    }
    static int GetClassIDStatic() { return kClassID; }
    int GetClassIDVirtualInternal() const override { return kClassID; }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode)
    {
        return ORVEX_NEW(Holder, label)(label, mode);
    }
    static void Register()
    {
        Object::RegisterClass(kClassID, 2, "Holder", (int)sizeof(Holder), &PRODUCE, false, false);
    }
    // This is how the collection learns of m_Held. Without the transfer the held asset would look
    // unreferenced and be unloaded while the component is still alive. The base call comes first
    // so that the component's own references are visited too.
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override
    {
        Component::VirtualRedirectTransfer(transfer);
        transfer.Transfer(m_Held, "m_Held");
    }
    PPtr<Object> m_Held;
};

class GarbageCollectTest : public RegisteredClassesTest
{
  protected:
    // Holder has to be registered like the engine's classes before ProduceNew can make one from
    // its class ID.
    void RecordExtraClasses() override
    {
        RegisterInitializeClassCallback(Holder::kClassID, Holder::Register, nullptr, nullptr, nullptr);
    }
    static Object& NewTexture() { return *ProduceNew(28); }
    // The texture is referenced through its instance ID, so a plain Object is enough and no cast
    // to Texture is needed.
    static Orvex::Material& NewMaterial(Object& texture)
    {
        Orvex::Material& material = *static_cast<Orvex::Material*>(ProduceNew(21));
        Glintwork::FastPropertyName name;
        name.Init("_MainTex");
        material.GetWritableSavedProperties().m_TexEnvs[name].m_Texture = PPtr<Texture>(texture.GetInstanceID());
        return material;
    }
    static bool Alive(int instanceID) { return Object::IDToPointer(instanceID) != nullptr; }
    // The count of the console's unloading line, -1 without one.
    static int Unloaded()
    {
        // The first matching line wins, so a test that collects twice must clear s_Console in
        // between. sscanf answers 2 only when both numbers were read; -1 therefore means no such
        // line, while 0 means a collection that unloaded nothing.
        for (const std::string& line : s_Console)
        {
            int count = -1, left = -1;
            if (std::sscanf(line.c_str(), "\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.",
                            &count, &left) == 2)
                return count;
        }
        return -1;
    }
};

TEST_F(GarbageCollectTest, TextureOfAMaterialOfAComponentLivesAsLongAsTheComponent)
{
    Object& texture = NewTexture();
    Orvex::Material& material = NewMaterial(texture);
    // The IDs are taken now because both objects are destroyed by the second collection.
    const int textureID = texture.GetInstanceID();
    const int materialID = material.GetInstanceID();
    Orvex::GameObject& gameObject = CreateGameObject("go", "Transform", nullptr);
    Holder& holder = *static_cast<Holder*>(ProduceNew(Holder::kClassID));
    Orvex::GameObject::AddComponentInternal(gameObject, holder);
    holder.m_Held = PPtr<Object>(&material);

    GarbageCollectSharedAssets(false);
    EXPECT_TRUE(Alive(textureID));
    EXPECT_TRUE(Alive(materialID));
    EXPECT_EQ(0, Unloaded());
    ASSERT_EQ(2u, s_Console.size());
    EXPECT_EQ(0u, s_Console[1].find("Total: "));
    EXPECT_NE(std::string::npos, s_Console[1].find(" ms  DeleteObjects: "));

    // Destroying the holder cuts the only path to the material, and with it the one to the
    // texture, so the next collection unloads 2 assets.
    DestroyObjectHighLevel(&holder);
    s_Console.clear();
    GarbageCollectSharedAssets(false);
    EXPECT_FALSE(Alive(textureID));
    EXPECT_FALSE(Alive(materialID));
    EXPECT_EQ(2, Unloaded());
    EXPECT_TRUE(Alive(gameObject.GetInstanceID())); // scene objects are never unloaded
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(GarbageCollectTest, KeepLoadedObjectsAndWhatTheyReferenceSurvive)
{
    struct Case
    {
        int hideFlags; // of the material
        bool kept;     // material and texture
    };
    // The bit 32 alone decides: 33 still keeps the material, 1 does not. The texture never gets a
    // flag, so it survives only by being followed from the kept material.
    const Case cases[] = {{32, true}, {32 | 1, true}, {1, false}, {0, false}};
    for (const Case& c : cases)
    {
        Object& texture = NewTexture();
        Orvex::Material& material = NewMaterial(texture);
        material.SetHideFlags(c.hideFlags);
        const int ids[] = {texture.GetInstanceID(), material.GetInstanceID()};
        GarbageCollectSharedAssets(false);
        for (int id : ids)
            EXPECT_EQ(c.kept, Alive(id)) << c.hideFlags;
        // A kept material would outlive its row, so it is destroyed by hand; its texture is then
        // unreferenced and left to a later collection.
        if (c.kept)
            DestroyObjectHighLevel(&material);
    }
}

TEST_F(GarbageCollectTest, LeavesAreMarkedButNotFollowedAndBundlesStay)
{
    // A texture's references keep nothing; an asset bundle is never a candidate.
    Object& bundle = *ProduceNew(142);
    Object& keptTexture = NewTexture();
    keptTexture.SetHideFlags(32);
    const int plainID = NewTexture().GetInstanceID(); // the collection destroys it
    GarbageCollectSharedAssets(false);
    EXPECT_TRUE(Alive(bundle.GetInstanceID()));
    EXPECT_TRUE(Alive(keptTexture.GetInstanceID()));
    EXPECT_FALSE(Alive(plainID));
}
TEST_F(GarbageCollectTest, AmongManyCandidatesExactlyTheReferencedOnesStay)
{
    // Enough candidates that their look-up spans many words of bits, with scene references to
    // every third one: a reference answered "absent" by mistake would unload a used texture.
    const int kTextures = 3000;
    std::vector<int> ids;
    for (int i = 0; i < kTextures; ++i)
    {
        Object& texture = NewTexture();
        ids.push_back(texture.GetInstanceID());
        if (i % 3 != 0)
            continue;
        Orvex::GameObject& gameObject = CreateGameObject("go", "Transform", nullptr);
        Holder& holder = *static_cast<Holder*>(ProduceNew(Holder::kClassID));
        Orvex::GameObject::AddComponentInternal(gameObject, holder);
        holder.m_Held = PPtr<Object>(&texture);
    }
    GarbageCollectSharedAssets(false);
    int wrong = 0;
    // Counts mistakes in both directions, a used texture unloaded or an unused one kept, and
    // reports them as one number instead of up to 3000 failures.
    for (int i = 0; i < kTextures; ++i)
        wrong += Alive(ids[(size_t)i]) != (i % 3 == 0) ? 1 : 0;
    EXPECT_EQ(0, wrong);
    // Indices 0, 3, up to 2997 are referenced, which is 1000 textures, so 3000 - 1000 = 2000 are
    // unloaded. The game objects and holders add nothing to that count.
    EXPECT_EQ(kTextures - kTextures / 3, Unloaded());
}
} // namespace
