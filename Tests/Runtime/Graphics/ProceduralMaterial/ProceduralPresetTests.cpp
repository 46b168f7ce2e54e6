/*
 * Checks the preset text a material writes and reads, and the lookup of its generated textures by
 * name. The preset tests share one material whose five inputs cover different value types. Writing
 * is compared with the exact text; reading passes single input lines through SetPreset and looks
 * at the input's value afterwards, since a skipped line does not make the call fail.
 */
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"

#include "Tests/Runtime/Graphics/ProceduralMaterial/ProceduralTestFixture.h"

#include <gtest/gtest.h>

namespace
{
class ProceduralPresetTests : public ProceduralTestFixture
{
  protected:
    // "$outputsize" (8: 9, 9), "tint" (3), "count" (4: 2.9), "picture" (5), "scale" (1).
    ProceduralMaterial* NewPresetMaterial()
    {
        ProceduralMaterial* material = NewMaterial("Preset");
        struct Input
        {
            const char* name;
            int type;
            unsigned int uid;
            float values[4];
        };
        // The order of the rows is the order of the lines in the written preset. The 2.9 is there
        // to show what happens to a fraction in an integer input.
        const Input inputs[] = {{"$outputsize", 8, 1, {9, 9, 0, 0}},
                                {"tint", 3, 2, {1, 0.5f, 0.25f, 1}},
                                {"count", 4, 3, {2.9f, 0, 0, 0}},
                                {"picture", 5, 4, {0, 0, 0, 0}},
                                {"scale", 1, 5, {0.5f, 2, 0, 0}}};
        for (const Input& made : inputs)
        {
            SubstanceInput input;
            input.name = made.name;
            input.internalType = made.type;
            input.internalIdentifier = made.uid;
            for (int i = 0; i < 4; ++i)
                input.value.scalar[i] = made.values[i];
            material->GetSubstanceInputs().push_back(input);
        }
        return material;
    }
};

TEST_F(ProceduralPresetTests, APresetIsWrittenByteForByte)
{
    // The type decides how many values are written and in what form: type 8 gives two integers, 3
    // four floats, 1 two floats and 4 one integer, where 2.9 is cut to 2 and not rounded to 3.
    // Type 5 writes an empty value. Floats have six decimals.
    EXPECT_EQ("<sbspresets formatversion=\"1.0\" count=\"1\">\n"
              " <sbspreset pkgurl=\"\" description=\"\" label=\"\">\n"
              " <presetinput identifier=\"$outputsize\" uid=\"1\" type=\"8\" value=\"9,9\"/>\n"
              " <presetinput identifier=\"tint\" uid=\"2\" type=\"3\" value=\"1.000000,0.500000,0.250000,1.000000\"/>\n"
              " <presetinput identifier=\"count\" uid=\"3\" type=\"4\" value=\"2\"/>\n"
              " <presetinput identifier=\"picture\" uid=\"4\" type=\"5\" value=\"\"/>\n"
              " <presetinput identifier=\"scale\" uid=\"5\" type=\"1\" value=\"0.500000,2.000000\"/>\n"
              " </sbspreset>\n"
              "</sbspresets>\n",
              NewPresetMaterial()->GetPreset());
}

TEST_F(ProceduralPresetTests, OnlyWellFormedLinesOfKnownInputsApply)
{
    ProceduralMaterial* material = NewPresetMaterial();
    const std::string head = "<sbspresets formatversion=\"1.0\" count=\"1\">\n <sbspreset>\n";
    // A different format version rejects the whole text: the call returns false, and the
    // well-formed line for "scale" leaves it at 0.5.
    EXPECT_FALSE(material->SetPreset("<sbspresets formatversion=\"1.1\" count=\"1\">\n" +
                                     std::string(" <presetinput identifier=\"scale\" type=\"1\" value=\"9,9\"/>\n")));
    EXPECT_EQ(0.5f, material->GetSubstanceVector("scale").x);

    struct Case
    {
        const char* line;
        const char* input;
        Vector4f expected;
    };
    const Case cases[] = {
        // 4 values for a float4 apply; 3 do not.
        {" <presetinput identifier=\"tint\" uid=\"2\" type=\"3\" value=\"0.1,0.2,0.3,0.4\"/>", "tint",
         Vector4f(0.1f, 0.2f, 0.3f, 0.4f)},
        {" <presetinput identifier=\"tint\" uid=\"2\" type=\"3\" value=\"0.9,0.9,0.9\"/>", "tint",
         Vector4f(0.1f, 0.2f, 0.3f, 0.4f)},
        // A type that differs, a comma in the identifier, and the output size are skipped.
        {" <presetinput identifier=\"scale\" uid=\"5\" type=\"2\" value=\"3,3\"/>", "scale", Vector4f(0.5f, 2, 0, 0)},
        {" <presetinput identifier=\"sc,ale\" uid=\"5\" type=\"1\" value=\"3,3\"/>", "scale", Vector4f(0.5f, 2, 0, 0)},
        {" <presetinput identifier=\"$outputsize\" uid=\"1\" type=\"8\" value=\"3,3\"/>", "$outputsize",
         Vector4f(9, 9, 0, 0)},
        {" <presetinput identifier=\"scale\" uid=\"5\" type=\"1\" value=\"3,4\"/>", "scale", Vector4f(3, 4, 0, 0)},
    };
    // The rows run in order on the same material, so a row sees what earlier ones applied. The
    // three-value line for "tint" therefore expects 0.1 to 0.4 from the row before it, and the
    // valid "scale" line comes last so that the skipped ones still find 0.5 and 2.
    for (const Case& c : cases)
    {
        // True means that the preset as a whole was accepted, even when its one line is skipped.
        EXPECT_TRUE(material->SetPreset(head + c.line + "\n </sbspreset>\n</sbspresets>\n"));
        const Vector4f got = material->GetSubstanceVector(c.input);
        EXPECT_FLOAT_EQ(c.expected.x, got.x) << c.line;
        EXPECT_FLOAT_EQ(c.expected.y, got.y) << c.line;
        EXPECT_FLOAT_EQ(c.expected.z, got.z) << c.line;
        EXPECT_FLOAT_EQ(c.expected.w, got.w) << c.line;
    }
}

TEST_F(ProceduralPresetTests, GeneratedTexturesAreFoundByName)
{
    ProceduralMaterial* material = NewMaterial();
    ProceduralTexture* texture = NewTexture();
    texture->SetName("Bricks_Diffuse");
    material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
    EXPECT_EQ(texture, material->GetGeneratedTexture("Bricks_Diffuse"));
    // The whole name has to match; a leading part of it finds nothing.
    EXPECT_EQ(nullptr, material->GetGeneratedTexture("Bricks"));
}
} // namespace
