/*
 * Drives PropertySheet and its TexEnv slots through their setters and reads the results back from
 * the sheet's maps. A texture slot keeps derived vectors (scale and offset, texel size, HDR decode
 * values) in the sheet's vector map, under the texture's name plus a suffix. Control also runs the
 * other way: a texture holds a list of the slots that use it, through which it pushes changes and
 * breaks links. Sheets are locals of their test, so values do not carry over. The last test stands
 * apart and decodes packed combiner words.
 */
#include "Runtime/Shaders/PropertySheet.h"

#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/TextureDecodeValues.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Shaders/ShaderTestFixture.h"

using namespace Glintwork;

namespace
{
// An empty subclass, so the tests run on the set-up of ShaderSystemTest but report under their own
// suite name.
class PropertySheetTest : public ShaderSystemTest
{
};
} // namespace

TEST_F(PropertySheetTest, ValuesInsertOnFirstSet)
{
    PropertySheet sheet;
    const FastPropertyName color = Name("_PsColor");
    // Writing one component of an absent vector creates the entry with the other components at
    // zero: index 2 set to 7 gives (0, 0, 7, 0).
    sheet.SetVectorIndexed(color, 2, 7.0f);
    EXPECT_EQ(Vector4f(0, 0, 7, 0), sheet.GetVectorMap().at(color));
    sheet.SetVector(color, Vector4f(1, 2, 3, 4));
    // On an existing entry the indexed write touches its own component alone: (1, 2, 3, 4) becomes
    // (9, 2, 3, 4).
    sheet.SetVectorIndexed(color, 0, 9.0f);
    EXPECT_EQ(Vector4f(9, 2, 3, 4), sheet.GetVectorMap().at(color));
    EXPECT_TRUE(sheet.HasProperty(color));
    sheet.SetColorTag(Name("_PsTagOnly"));
    EXPECT_TRUE(sheet.GetColorTag(Name("_PsTagOnly")));
    EXPECT_FALSE(sheet.HasProperty(Name("_PsTagOnly"))); // colour tags are no values
}

TEST_F(PropertySheetTest, NewTextureEntriesLinkDefaultCompanions)
{
    PropertySheet sheet;
    const FastPropertyName tex = Name("_PsTex");
    TextureProperty& property = sheet.GetOrCreateTextureProperty(tex);
    EXPECT_EQ(kTexDimAny, property.texEnv->GetDeclaredDimension());
    EXPECT_EQ(&sheet, property.texEnv->GetOwnerSheet());
    const PropertySheet::Vectors& vectors = sheet.GetVectorMap();
    // Addresses are compared, not values: the property points at the map's own entry, so a later
    // write to _PsTex_ST shows through the property as well.
    EXPECT_EQ(&vectors.at(Name("_PsTex_ST")), property.scaleOffsetValue);
    // The defaults are neutral: scale 1 and offset 0, and a texel size of ones although there is
    // no texture yet.
    EXPECT_EQ(Vector4f(1, 1, 0, 0), *property.scaleOffsetValue);
    EXPECT_EQ(Vector4f(1, 1, 1, 1), *property.texelSizeValue);
    EXPECT_EQ(GetTextureDecodeValues(kTexUsageNone, kTexColorSpaceLinear, 1.0f), *property.hdrValue);
    // Node-based maps: later inserts leave the companion pointers valid.
    for (int i = 0; i < 50; ++i)
        sheet.SetVector(Name(("_PsFiller" + std::to_string(i)).c_str()), Vector4f());
    EXPECT_EQ(&sheet.GetVectorMap().at(Name("_PsTex_ST")), property.scaleOffsetValue);

    // A companion the device knows is its built-in vector, not an entry of the sheet.
    TextureProperty& white = sheet.GetOrCreateTextureProperty(Name("white"));
    EXPECT_EQ(&GetBuiltinVector(Name("white_HDR").BuiltinIndex()), white.hdrValue);
    EXPECT_EQ(0u, sheet.GetVectorMap().count(Name("white_HDR")));
}

TEST_F(PropertySheetTest, ScaleSnapsOnlyWhenBothAreNearOne)
{
    struct Case
    {
        float x, y;             // given
        float storedX, storedY; // kept by the slot
    };
    // Row one keeps x because y is far from 1, row two snaps since both are about 5e-7 off, and
    // row three keeps x because 1e-5 is already too far. The tolerance therefore lies between
    // those two distances.
    const Case cases[] = {
        {1.0000005f, 2.0f, 1.0000005f, 2.0f},
        {1.0000005f, 0.9999995f, 1.0f, 1.0f},
        {1.00001f, 1.0f, 1.00001f, 1.0f},
    };
    PropertySheet sheet;
    const FastPropertyName tex = Name("_PsScaled");
    for (const Case& c : cases)
    {
        // The rows share one slot, so a row also has to overwrite what the row before it stored.
        sheet.SetTextureScale(tex, c.x, c.y);
        const TexEnv& slot = *sheet.FindTexEnv(tex);
        // The comparison is exact on purpose; a near comparison could not tell a snapped 1 from
        // 1.0000005.
        EXPECT_EQ(c.storedX, slot.GetScaleX());
        EXPECT_EQ(c.storedY, slot.GetScaleY());
    }
    // Offsets snap towards 0 as scales do towards 1: both values are 5e-7 away from it, and x
    // reads back as exactly 0.
    sheet.SetTextureOffset(tex, 5e-7f, -5e-7f);
    EXPECT_EQ(0.0f, sheet.FindTexEnv(tex)->GetOffsetX());
    // The indexed setter never snaps.
    sheet.SetTextureScaleAndOffsetIndexed(tex, 0, 1.0000005f);
    // The raw value has to reach both places, the slot and its _ST vector.
    EXPECT_EQ(1.0000005f, sheet.FindTexEnv(tex)->GetScaleX());
    EXPECT_EQ(1.0000005f, sheet.GetVectorMap().at(Name("_PsScaled_ST")).x);
}

TEST_F(PropertySheetTest, AssigningATextureFillsCompanionsAndRegistersTheSlot)
{
    PropertySheet sheet;
    ShaderTestTexture* texture = NewTexture(kTexDim2D, 8, 4);
    texture->SetUVScale(0.5f, 0.25f);
    const FastPropertyName tex = Name("_PsAssigned");
    // The scale is set before there is a texture, so the assignment has to combine a stored scale
    // with the texture's UV scale.
    sheet.SetTextureScale(tex, 2.0f, 4.0f);
    TexEnv* slot = sheet.SetTexture(tex, texture);
    EXPECT_EQ(texture->GetUnscaledTextureID(), slot->GetRequestedTexture());
    EXPECT_EQ(texture, slot->GetTexture());
    // Assigning registers the slot with the texture. The UV scale push, the bias change and the
    // unlinking of a dead texture depend on this registration.
    EXPECT_EQ(1u, texture->GetTexEnvUserCount());
    const PropertySheet::Vectors& vectors = sheet.GetVectorMap();
    // Texel size is (1 / width, 1 / height, width, height): 1 / 8 = 0.125 and 1 / 4 = 0.25.
    EXPECT_EQ(Vector4f(0.125f, 0.25f, 8, 4), vectors.at(Name("_PsAssigned_TexelSize")));
    // The _ST scale is the slot's scale times the texture's UV scale: 2 * 0.5 = 1 and 4 * 0.25 =
    // 1.
    EXPECT_EQ(Vector4f(1, 1, 0, 0), vectors.at(Name("_PsAssigned_ST")));

    // The texture pushes UV scale changes to its slots.
    texture->SetUVScale(0.25f, 1.0f);
    texture->NotifyUVScaleChanged();
    // The slot still holds its own scale of (2, 4), so the new product is 2 * 0.25 = 0.5 and 4 * 1
    // = 4. Had the slot stored the earlier product, this would give other numbers.
    EXPECT_EQ(Vector4f(0.5f, 4, 0, 0), vectors.at(Name("_PsAssigned_ST")));

    // A copy registers with the same texture but has no link until a texture is assigned.
    {
        // The inner scope ends the copy's life before the last count: its slot makes two users,
        // and its destruction takes the count back to one.
        PropertySheet copy(sheet);
        TexEnv* copied = copy.FindTexEnv(tex);
        EXPECT_EQ(texture, copied->GetTexture());
        EXPECT_EQ(nullptr, copied->GetScaleOffsetLink());
        EXPECT_EQ(&copy, copied->GetOwnerSheet());
        // The vector's value is copied even though the copied slot is not linked to it.
        EXPECT_EQ(vectors.at(Name("_PsAssigned_ST")), copy.GetVectorMap().at(Name("_PsAssigned_ST")));
        EXPECT_EQ(2u, texture->GetTexEnvUserCount());
    }
    EXPECT_EQ(1u, texture->GetTexEnvUserCount());

    // Bias changes reach the slot through the texture's settings and flag the owning material.
    Orvex::Material* material =
        ORVEX_NEW(Orvex::Material, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    sheet.SetOwner(material);
    texture->SetMipMapBias(1.5f);
    EXPECT_TRUE(material->GetPropertiesDirty());
    EXPECT_EQ(1.5f, sheet.FindTexEnv(tex)->GetMipBias());
    // The sheet outlives the material, so the owner is cleared before the delete; otherwise the
    // later SetTexture would run on a sheet whose owner is gone.
    sheet.SetOwner(nullptr);
    ORVEX_DELETE(material, kMemBaseObject);

    // Clearing the assignment leaves the texture's users.
    sheet.SetTexture(tex, nullptr);
    EXPECT_EQ(0u, texture->GetTexEnvUserCount());
    // Without a texture the texel size returns to the ones of a new entry.
    EXPECT_EQ(Vector4f(1, 1, 1, 1), vectors.at(Name("_PsAssigned_TexelSize")));
}

TEST_F(PropertySheetTest, ADeadTextureUnlinksItsSlots)
{
    PropertySheet sheet;
    ShaderTestTexture* texture = NewTexture(kTexDim2D);
    TexEnv* a = sheet.SetTexture(Name("_PsUserA"), texture);
    TexEnv* b = sheet.SetTexture(Name("_PsUserB"), texture);
    TexEnv* c = sheet.SetTexture(Name("_PsUserC"), texture);
    // Users are numbered in the order they register: a is 0, b is 1 and c is 2.
    EXPECT_EQ(2u, c->GetUserIndex());
    texture->RemoveTexEnvUser(a, a->GetUserIndex()); // the last user moves into its place
    // A slot stores its own index, so the move from 2 to 0 must be written back to c; a stale
    // index would remove the wrong user later.
    EXPECT_EQ(0u, c->GetUserIndex());
    EXPECT_EQ(nullptr, a->GetTexture());
    // The cleanup is called directly to show that the texture breaks the links of its remaining
    // users, b and c, while their sheet is still alive.
    texture->MainThreadCleanup();
    EXPECT_EQ(nullptr, b->GetTexture());
    EXPECT_EQ(nullptr, c->GetTexture());
    EXPECT_EQ(0u, texture->GetTexEnvUserCount());
}

TEST_F(PropertySheetTest, DimensionMismatchLogsBothMessagesAndStillBinds)
{
    PropertySheet sheet;
    const FastPropertyName tex = Name("_PsDeclared2D");
    // The dimension has to be declared before the assignment, since a slot created by SetTexture
    // alone would accept any.
    sheet.GetOrCreateTextureProperty(tex).texEnv->SetDeclaredDimension(kTexDim2D);
    ShaderTestTexture* cube = NewTexture(kTexDimCUBE);
    TexEnv* slot = sheet.SetTexture(tex, cube);
    // An assertion, because the checks that follow index both messages.
    ASSERT_EQ(2u, Errors().size());
    EXPECT_EQ("Error assigning cubemap texture to 2D texture property: Dimensions must match", Errors()[0]);
    EXPECT_EQ("Error assigning cubemap texture to 2D texture property '_PsDeclared2D': Dimensions must match",
              Errors()[1]);
    EXPECT_EQ(cube->GetUnscaledTextureID(), slot->GetRequestedTexture());
    // The slot reports the dimension of the bound texture, not the declared one.
    EXPECT_EQ(kTexDimCUBE, slot->GetDimension());
}

TEST_F(PropertySheetTest, EmptySlotsPrepareTheDefaultTextureOfTheirDeclaredDimension)
{
    struct Case
    {
        TextureDimension declared;
        UInt32 dimension; // written
    };
    // kTexDimAny and kTexDimNone name no concrete dimension, and both come out as 2.
    const Case cases[] = {{kTexDimCUBE, 4}, {kTexDimAny, 2}, {kTexDimNone, 2}, {kTexDim3D, 3}};
    for (const Case& c : cases)
    {
        TexEnv slot(FastPropertyName(), c.declared);
        TexEnvData data;
        // The dimension goes into the low bits: for the cube row 0xF0 becomes 0xF4.
        data.dimension = 0xF0u; // the caller's upper bits stay
        EXPECT_EQ((TextureDimension)c.dimension, slot.PrepareData(&data));
        EXPECT_EQ(builtintex::GetDefaultTexture(c.declared), data.textureID);
        EXPECT_EQ(0xF0u | c.dimension, data.dimension);
    }
}

TEST_F(PropertySheetTest, LerpTakesMissingValuesAsZero)
{
    PropertySheet a, b, out;
    const FastPropertyName onlyA = Name("_PsOnlyA"), both = Name("_PsBoth"), vector = Name("_PsLerpVector");
    a.SetFloat(onlyA, 4.0f);
    a.SetFloat(both, 2.0f);
    b.SetFloat(both, 4.0f);
    a.SetVector(vector, Vector4f(2, 4, 6, 8));
    b.SetMatrix(Name("_PsIgnored"), Matrix4x4f::identity);
    // At 0.5 the value only a has runs from 4 to 0 and gives 2, and the shared one gives (2 + 4) /
    // 2 = 3. Matrices take no part, so the one in b does not reach out.
    out.LerpProperties(a, b, 0.5f);
    EXPECT_EQ(2.0f, out.GetFloatsMap().at(onlyA));
    EXPECT_EQ(3.0f, out.GetFloatsMap().at(both));
    EXPECT_EQ(Vector4f(1, 2, 3, 4), out.GetVectorMap().at(vector));
    EXPECT_TRUE(out.GetMatrixMap().empty());
}

TEST_F(PropertySheetTest, RectTexturesBindWithoutATextureObject)
{
    PropertySheet sheet;
    const FastPropertyName tex = Name("_PsRect");
    sheet.SetRectTextureID(tex, TextureID(77), 64, 32, 1.0f / 64, 1.0f / 32, 0.5f, 0.5f);
    const TexEnv& slot = *sheet.FindTexEnv(tex);
    EXPECT_EQ(TextureID(77), slot.GetResolvedTexture());
    EXPECT_EQ(kTexDim2D, slot.GetDimension());
    // The last two arguments become the scale, with offset 0.
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0, 0), sheet.GetVectorMap().at(Name("_PsRect_ST")));
    EXPECT_EQ(Vector4f(1.0f / 64, 1.0f / 32, 64, 32), sheet.GetVectorMap().at(Name("_PsRect_TexelSize")));
}

TEST(TextureCombiner, DescriptorBitsDecode)
{
    struct Case
    {
        UInt32 word;
        int operation, scale;
        int sources[3], operands[3];
    };
    // In the first word bits 16-17 hold source 0 (2), bits 18 and up operand 0 (5), bits 0-1
    // source 1 (1), bits 2 and up operand 1 (3), and bits 24 and up the scale (2). In the other
    // two bit 15 selects the three-argument form, and bit 13 picks operation 8 when set and 5 when
    // clear; a 2 in bits 11-12 decodes to operand 5, a 0 to operand 1.
    const Case cases[] = {
        // two arguments: the operation in bits 8-15
        {(2u << 16) | (5u << 18) | 1u | (3u << 2) | (4u << 8) | (2u << 24), 4, 2, {2, 1, 0}, {5, 3, 0}},
        // three arguments: source 2 in bits 8-9, operand 2 from bits 11-12, operation 8 or 5
        {0x8000u | (3u << 8) | (2u << 11) | (1u << 13), 8, 0, {0, 0, 3}, {0, 0, 5}},
        {0x8000u | (1u << 8), 5, 0, {0, 0, 1}, {0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        combiner::Operation operation;
        // Left uninitialised although three entries are compared, so the decoder must also write
        // the third entry of a two-argument word, as 0.
        combiner::Source sources[3];
        combiner::Operand operands[3];
        // No row expects -1, so a scale the decoder failed to write would show.
        int scale = -1;
        EXPECT_EQ(c.operation, (int)combiner::DecodeTextureCombinerDescriptor(c.word, operation, sources,
                                                                              operands, scale));
        EXPECT_EQ(c.scale, scale);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(c.sources[i], (int)sources[i]) << std::hex << c.word << " source " << i;
            EXPECT_EQ(c.operands[i], (int)operands[i]) << std::hex << c.word << " operand " << i;
        }
    }
}
