// The procedural material and texture calls as scripts make them, and the rect transform
// utilities with null arguments.
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralTexture.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceArchive.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "artifacts/generated/common/modules/ProceduralMaterialBindings.h"
#include "artifacts/generated/common/modules/UIModuleBindings.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Before the runtime starts (once per process, whichever test starts it), as the player does.
const bool kProceduralBindingsInstalled = (InstallProceduralMaterialBindings(), InstallUIModuleBindings(), true);

// Each test builds native objects, hands their managed wrappers to a static method of the
// ProceduralSamples script class and compares the one string it returns. NewMaterial gives a fresh
// material whose inputs and texture are known, so each word of an expected string can be traced
// back to a field set there. Some results are also read on the native side.
class ProceduralBindingsTest : public ScriptComponentTest
{
  protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // The system is global to the process, so it is set up only when none is there yet; a test
        // that finds one keeps it.
        if (GetSubstanceSystemPtr() == nullptr)
            SubstanceArchive::PostInitializeClass();
    }
    static std::string Call(const char* method, std::vector<void*> arguments = {})
    {
        return CallStaticForString("ProceduralSamples", method, std::move(arguments));
    }
    static void* Wrap(Object* object) { return Scripting::ScriptingWrapperFor(object); }
    template <class T> static T& Make(int classID)
    {
        // The cast is unchecked, so T must be the class that classID names. Reset then gives the
        // new object its default values before the caller changes single fields.
        T& made = *static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kObjectCreationNormal));
        made.Reset();
        return made;
    }
    // "count" (integer), "tint" (float4, ranged, two component labels), "mode" (enumeration of three)
    // and one raw texture "Moss_Diffuse" 4 x 2.
    ProceduralMaterial& NewMaterial()
    {
        ProceduralMaterial& material = Make<ProceduralMaterial>(ProceduralMaterial::GetClassIDStatic());
        std::vector<SubstanceInput>& inputs = material.GetSubstanceInputs();
        // The order of the three entries is the order in which Describe lists them.
        inputs.resize(3);
        inputs[0].name = "count";
        inputs[0].internalType = kSubstanceInputInteger;
        inputs[0].internalIdentifier = 1;
        inputs[0].value.scalar[0] = 3;
        inputs[1].name = "tint";
        inputs[1].internalType = kSubstanceInputFloat4;
        // The type, not internalType, decides the kind a script sees: this input reads as Color4,
        // while "count" leaves its type alone and reads as Float though it is an integer inside.
        inputs[1].type = 6;
        inputs[1].flags |= kInputFlagClamp;
        inputs[1].minimum = 0;
        inputs[1].maximum = 1;
        inputs[1].componentLabels = {"R", "G"};
        inputs[2].name = "mode";
        inputs[2].internalType = kSubstanceInputInteger;
        inputs[2].type = 7;
        inputs[2].enumValues.resize(3);
        for (int i = 0; i < 3; ++i)
        {
            // The values 10, 11 and 12 differ from the positions 0, 1 and 2, so a value cannot
            // pass for an index.
            inputs[2].enumValues[i].value = 10 + i;
            inputs[2].enumValues[i].text = "option";
        }
        ProceduralTexture& texture = Make<ProceduralTexture>(ProceduralTexture::GetClassIDStatic());
        texture.SetName("Moss_Diffuse");
        texture.SetSubstanceFormat(kSubstanceOutputFormatRaw);
        texture.SetType(1);
        // The link runs both ways: the texture knows its owner, and the material lists the texture
        // as a reference and as a plain pointer.
        texture.SetOwner(&material);
        material.GetTextures().push_back(PPtr<ProceduralTexture>(&texture));
        material.GetTexturePointers().push_back(&texture);
        material.SetLoadingBehavior(kProceduralGenerate);
        return material;
    }
};

TEST_F(ProceduralBindingsTest, DescriptionsInputsAndSettings)
{
    ProceduralMaterial& material = NewMaterial();
    // After the input count, each entry is name:type:ranged:enum values:labels. So "tint" gives
    // True from its clamp flag, 0 options and 2 labels, and "mode" gives False, 3 and 0.
    EXPECT_EQ("3 count:Float:False:0:0 tint:Color4:True:0:2 mode:Enum:False:3:0", Call("Describe", {Wrap(&material)}));
    EXPECT_EQ("3 0.25 1 False 0.5 DoNothing False True Tiny True True", Call("Inputs", {Wrap(&material)}));
    EXPECT_EQ(kProceduralCacheMedium, material.GetWorkBudget());
}

TEST_F(ProceduralBindingsTest, TexturesPresetsAndDestroyedReceivers)
{
    ProceduralMaterial& material = NewMaterial();
    EXPECT_EQ("1 True True 1 Diffuse True", Call("Textures", {Wrap(&material)}));
    EXPECT_EQ("5", Call("Preset", {Wrap(&material)}));

    ProceduralTexture* texture = material.GetTexturePointers()[0];
    // Both wrappers are taken while the objects live, because Wrap needs a native object. They
    // outlast it, and calls through them must then raise.
    void* materialWrapper = Wrap(&material);
    void* textureWrapper = Wrap(texture);
    DestroyObjectHighLevel(texture, true);
    DestroyObjectHighLevel(&material, true);
    EXPECT_EQ("NullReferenceException NullReferenceException", Call("Destroyed", {materialWrapper, textureWrapper}));
}

TEST_F(ProceduralBindingsTest, RectTransformUtilityPassesNullsOn)
{
    EXPECT_EQ("True 10.4 0", Call("RectUtility"));
}
} // namespace
