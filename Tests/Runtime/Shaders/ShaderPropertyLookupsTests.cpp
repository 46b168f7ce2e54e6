/*
 * Checks where the shaderprops getters find a value and which location they report with it. Tests
 * fill a local sheet, the global sheet and the device's built-in slots, then ask through
 * Context(). A local value hides a global one of the same name, a built-in name reads a numbered
 * slot, and a name found nowhere yields a usable default marked missing instead of null. Textures
 * add two more conditions, the requested dimension and the default name an empty property carries.
 */
#include "Runtime/Shaders/ShaderPropertyLookups.h"

#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Tests/Runtime/Shaders/ShaderTestFixture.h"

using namespace Glintwork;

namespace
{
class ShaderLookupTest : public ShaderSystemTest
{
};
} // namespace

TEST_F(ShaderLookupTest, ValuesComeFromTheFirstPlaceThatHasThem)
{
    PropertySheet local;
    const FastPropertyName both = Name("_LkBoth"), globalOnly = Name("_LkGlobalOnly"),
                           nowhere = Name("_LkNowhere");
    local.SetFloat(both, 1.0f);
    Global().SetFloat(both, 2.0f);
    Global().SetFloat(globalOnly, 3.0f);
    // "_Time" resolves to this slot. Its four components differ, so the 5 expected for a float
    // request proves that the first one is read.
    GetBuiltinVector(69) = Vector4f(5, 6, 7, 8);

    struct Case
    {
        FastPropertyName name;
        float value;
        PropertyLocation location;
    };
    const Case cases[] = {
        {both, 1.0f, kLocalProperty},
        {globalOnly, 3.0f, kGlobalProperty},
        {Name("_Time"), 5.0f, kBuiltinProperty}, // the first component of the built-in vector
        {FastPropertyName(), 0.0f, kUndefinedProperty},
        {nowhere, 0.0f, kMissingProperty},
    };
    for (const Case& c : cases)
    {
        // Set afresh in each row, so a location left over from the row before cannot satisfy the
        // check.
        PropertyLocation location = (PropertyLocation)-1;
        EXPECT_EQ(c.value, *shaderprops::GetFloat(&local, Context(), c.name, location)) << c.name.GetName();
        EXPECT_EQ(c.location, location) << c.name.GetName();
    }
    // The device reads the same answers through its slots.
    PropertyLocation location;
    // The hook takes the bare name index where the getter takes a FastPropertyName.
    EXPECT_EQ(1.0f, *GetGfxDeviceServiceHooks().getFloat(&local, Context(), both.index, location));
    EXPECT_EQ(kLocalProperty, location);

    PropertyLocation vectorLocation, matrixLocation;
    EXPECT_EQ(Vector4f(5, 6, 7, 8),
              *shaderprops::GetVector(&local, Context(), Name("_Time"), vectorLocation));
    EXPECT_EQ(kBuiltinProperty, vectorLocation);
    // Compared by address: a missing matrix is the shared identity object itself, so callers must
    // not write through the result.
    EXPECT_EQ(&Matrix4x4f::identity, shaderprops::GetMatrix(&local, Context(), nowhere, matrixLocation));
    EXPECT_EQ(kMissingProperty, matrixLocation);
}

TEST_F(ShaderLookupTest, ATaggedNameIndexesTheRequestedKind)
{
    PropertySheet local;
    // "white" is built-in texture 0: asked for a vector it reads built-in vector 0.
    GetBuiltinVector(0) = Vector4f(9, 9, 9, 9);
    PropertyLocation location;
    EXPECT_EQ(Vector4f(9, 9, 9, 9), *shaderprops::GetVector(&local, Context(), Name("white"), location));
    EXPECT_EQ(kBuiltinProperty, location);
    // A number past the requested table answers the default.
    EXPECT_EQ(&Matrix4x4f::identity, shaderprops::GetMatrix(&local, Context(), Name("_Time"), location));
    EXPECT_EQ(kMissingProperty, location);
}

TEST_F(ShaderLookupTest, BuffersCountOnlyWhenNonZero)
{
    PropertySheet local;
    const FastPropertyName buffer = Name("_LkBuffer");
    // The local entry exists but holds the zero ID, so it counts as unset and the search goes on
    // to the global 12. Once it holds 3 it hides the global.
    local.SetComputeBuffer(buffer, ComputeBufferID());
    Global().SetComputeBuffer(buffer, ComputeBufferID(12));
    PropertyLocation location;
    EXPECT_EQ(ComputeBufferID(12), *shaderprops::GetComputeBuffer(&local, Context(), buffer, location));
    EXPECT_EQ(kGlobalProperty, location);
    local.SetComputeBuffer(buffer, ComputeBufferID(3));
    EXPECT_EQ(ComputeBufferID(3), *shaderprops::GetComputeBuffer(&local, Context(), buffer, location));
    EXPECT_EQ(kLocalProperty, location);
    // Even with no buffer anywhere the pointer can be read; it leads to a zero ID.
    EXPECT_EQ(ComputeBufferID(),
              *shaderprops::GetComputeBuffer(&local, Context(), Name("_LkNoBuffer"), location));
    EXPECT_EQ(kMissingProperty, location);
}

TEST_F(ShaderLookupTest, TexturesFallThroughDefaultNameGlobalAndDefaultSlot)
{
    PropertySheet local;
    const FastPropertyName tex = Name("_LkTex");
    // Declared 2D first, so that the cube assigned next does not fit the slot's declaration.
    local.GetOrCreateTextureProperty(tex).texEnv->SetDeclaredDimension(kTexDim2D);
    ShaderTestTexture* cube = NewTexture(kTexDimCUBE);
    local.SetTexture(tex, cube);
    Errors().clear();

    // A 2D request of a slot holding a cube ends at the default 2D slot.
    PropertyLocation location;
    EXPECT_EQ(&GetDefaultTexEnv(kTexDim2D),
              shaderprops::GetTexEnv(&local, Context(), tex, kTexDim2D, location));
    EXPECT_EQ(kMissingProperty, location);
    // Any dimension takes what the slot holds.
    EXPECT_EQ(local.FindTexEnv(tex), shaderprops::GetTexEnv(&local, Context(), tex, kTexDimAny, location));
    EXPECT_EQ(kLocalProperty, location);

    // A global texture of the same name serves a 2D request.
    ShaderTestTexture* flat = NewTexture(kTexDim2D);
    Global().SetTexture(tex, flat);
    // The local cube is still in place but has the wrong dimension, so a 2D request passes over it
    // and reaches the global texture.
    EXPECT_EQ(Global().FindTexEnv(tex), shaderprops::GetTexEnv(&local, Context(), tex, kTexDim2D, location));
    EXPECT_EQ(kGlobalProperty, location);
}

TEST_F(ShaderLookupTest, AnEmptyPropertyShowsItsDefaultBeforeTheGlobalOfItsName)
{
    const FastPropertyName tex = Name("_LkDeclared"), fallback = Name("_LkFallbackTex");
    TexEnv declared(fallback, kTexDim2D);
    PropertySheet local;
    TextureProperty& property = local.GetOrCreateTextureProperty(tex);
    // The property holds its TexEnv by raw pointer, so the one it was created with is deleted
    // before another takes its place.
    delete property.texEnv;
    property.texEnv = new TexEnv(declared);
    property.texEnv->SetOwnerSheet(&local);

    // Both names get a global texture, so the result shows which is asked first: the default name
    // _LkFallbackTex comes before the property's own name _LkDeclared.
    Global().SetTexture(fallback, NewTexture(kTexDim2D));
    Global().SetTexture(tex, NewTexture(kTexDim2D));
    PropertyLocation location;
    EXPECT_EQ(Global().FindTexEnv(fallback),
              shaderprops::GetTexEnv(&local, Context(), tex, kTexDim2D, location));
    EXPECT_EQ(kGlobalProperty, location);

    // A built-in default name points at the device's built-in slot.
    TexEnv& white = GetBuiltinTexEnv(0);
    white.SetTextureInfo(TextureID(40), kTexDim2D, nullptr, nullptr);
    PropertySheet bump;
    TextureProperty& bumpProperty = bump.GetOrCreateTextureProperty(Name("_LkBumpMap"));
    delete bumpProperty.texEnv;
    bumpProperty.texEnv = new TexEnv(Name("white"), kTexDim2D);
    EXPECT_EQ(&white, shaderprops::GetTexEnv(&bump, Context(), Name("_LkBumpMap"), kTexDim2D, location));
    EXPECT_EQ(kBuiltinProperty, location);
    // Empties the built-in slot again, because it belongs to the device and not to the sheets of
    // this test.
    white.SetTextureInfo(TextureID(), kTexDimNone, nullptr, nullptr);

    TextureDimension dimension;
    // The local sheet has no entry under this name; the dimension comes from the global 2D
    // texture.
    EXPECT_TRUE(shaderprops::GetTexEnvInfo(&local, Context(), fallback, dimension));
    EXPECT_EQ(kTexDim2D, dimension);
    EXPECT_FALSE(shaderprops::GetTexEnvInfo(&local, Context(), Name("_LkNoTexture"), dimension));
    // A failed query overwrites dimension with -1 and does not leave the 2D of the call before.
    EXPECT_EQ(-1, (int)dimension);
}
