// Canvas renderers and groups: what each setter marks dirty, the stencil copies of a mask's
// material, the inherited alpha of nested groups, synchronisation into the canvas's store, and a
// mask clipping its child on the device.
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Graphics/ModeTakingScreenManager.h"
#include "Tests/Runtime/UI/CanvasTestFixture.h"

#include <cmath>

namespace
{
// Lone renderers under no canvas let a test read dirty bits and stencil copies without a store
// update consuming them. The tests about attachment, synchronisation and drawing put their
// renderers below a canvas instead.
class CanvasRendererTest : public CanvasGLTest
{
  protected:
    // A renderer on a game object of its own, under no canvas.
    static UI::CanvasRenderer& NewLoneRenderer()
    {
        // Components sit in the order their class names are given, so index 0 is the rect
        // transform and index 1 the renderer. The null pointer ends the list of names, and the
        // cast is unchecked, so the list and the index must change together.
        Orvex::GameObject& go = CreateGameObject("Lone", "RectTransform", "CanvasRenderer", nullptr);
        return static_cast<UI::CanvasRenderer&>(go.GetComponentAtIndex(1));
    }
    // Looks the material up by instance ID, so a copy that has been destroyed gives -1 instead of
    // a stale read. None of the values expected here is -1, so a missing material fails the
    // comparison.
    static float Float(int materialID, const char* name)
    {
        Glintwork::FastPropertyName property;
        property.Init(name);
        Orvex::Material* material = static_cast<Orvex::Material*>(Object::IDToPointer(materialID));
        return material != nullptr ? material->GetFloat(property) : -1.0f;
    }
    static void SetFloat(Orvex::Material& material, const char* name, float value)
    {
        Glintwork::FastPropertyName property;
        property.Init(name);
        material.SetFloat(property, value);
    }
};

TEST_F(CanvasRendererTest, EachSetterMarksTheFieldsItChanges)
{
    Orvex::Material& material = NewUIMaterial();
    Texture2D& texture = NewTexture(2, 2, ColorRGBA32(255, 255, 255, 255));
    const std::vector<UI::UIVertex> quad = Quad(0, 0, 1, 1, ColorRGBA32(255, 255, 255, 255));
    // NaN is unequal even to itself, so a comparison of old and new colour sees a change whatever
    // the old colour was.
    const float nan = std::nanf("");
    struct Case
    {
        const char* what;
        // A plain function pointer: the lambdas capture nothing, so everything a case may use, the
        // NaN included, comes in as an argument.
        void (*apply)(UI::CanvasRenderer&, Orvex::Material&, Texture2D&, const UI::UIVertex*, float);
        int bits; // dirty bits after the call, on a renderer whose bits were 0
    };
    // The bits are compared exactly, so a setter that flags too much fails as surely as one that
    // flags too little. "Same colour" expects 0 because a new renderer is already opaque white.
    // "Clear" expects the bits of the three setters before it plus 0x200, which comes from Clear
    // itself: 0x025 | 0x040 | 0x008 | 0x200 = 0x26d.
    const Case cases[] = {
        {"vertices",
         [](UI::CanvasRenderer& r, Orvex::Material&, Texture2D&, const UI::UIVertex* v, float)
         { r.SetVertices(v, 4); },
         0x025},
        {"colour",
         [](UI::CanvasRenderer& r, Orvex::Material&, Texture2D&, const UI::UIVertex*, float)
         { r.SetColor(ColorRGBAf(1, 0, 0, 1)); },
         0x040},
        {"same colour",
         [](UI::CanvasRenderer& r, Orvex::Material&, Texture2D&, const UI::UIVertex*, float)
         { r.SetColor(ColorRGBAf(1, 1, 1, 1)); },
         0},
        {"NaN colour",
         [](UI::CanvasRenderer& r, Orvex::Material&, Texture2D&, const UI::UIVertex*, float n)
         { r.SetColor(ColorRGBAf(n, 1, 1, 1)); },
         0x040},
        {"material",
         [](UI::CanvasRenderer& r, Orvex::Material& m, Texture2D& t, const UI::UIVertex*, float)
         { r.SetMaterial(&m, &t); },
         0x008},
        {"mask",
         [](UI::CanvasRenderer& r, Orvex::Material&, Texture2D&, const UI::UIVertex*, float)
         { r.SetIsMask(true); },
         0x193},
        {"clear",
         [](UI::CanvasRenderer& r, Orvex::Material& m, Texture2D&, const UI::UIVertex* v, float)
         {
             r.SetVertices(v, 4);
             r.SetColor(ColorRGBAf(1, 0, 0, 1));
             r.SetMaterial(&m, nullptr);
             r.Clear();
         },
         0x025 | 0x040 | 0x008 | 0x200},
    };
    for (const Case& c : cases)
    {
        // Dirty bits accumulate, so each case takes a fresh renderer. Sharing one would carry the
        // bits of earlier cases into later ones.
        UI::CanvasRenderer& renderer = NewLoneRenderer();
        c.apply(renderer, material, texture, quad.data(), nan);
        EXPECT_EQ(c.bits, renderer.GetDirtyBits()) << c.what;
    }
    // Clearing leaves nothing behind.
    UI::CanvasRenderer& cleared = NewLoneRenderer();
    // Vertices, material and texture are set first so that the zeros checked below are the work of
    // Clear and not the starting values.
    cleared.SetVertices(quad.data(), 4);
    cleared.SetMaterial(&material, &texture);
    cleared.Clear();
    EXPECT_EQ(0, cleared.GetVertexCount());
    EXPECT_EQ(0, cleared.GetMaterialID());
    EXPECT_EQ(0, cleared.GetTextureID());
    // A depth of -1 means the renderer has no place in a canvas; 0 would be a real place, the
    // first one.
    EXPECT_EQ(-1, cleared.GetRelativeDepth());
    EXPECT_EQ(-1, cleared.GetAbsoluteDepth());
}

// bit = 1 << (s mod 32); the mask copy writes it over reference bit | s, the unmask copy clears it.
TEST_F(CanvasRendererTest, AMaterialGetsAStencilWritingAndAStencilClearingCopy)
{
    // A source stencil value and what the two copies must hold for it. The mask copy reads under
    // the source's own value, so it draws where the enclosing masks allow; the unmask copy also
    // reads the new bit, so it touches just the area this mask wrote.
    struct Case
    {
        float stencil;
        float maskRead, maskWrite, maskRef;
        float unmaskRead, unmaskWrite, unmaskRef;
    };
    // For 33 the bit is 1 << (33 mod 32) = 2. The mask copy reads under 33, writes 2 and refers to
    // 33 | 2 = 35; the unmask copy reads under 35, writes 2 and refers to 35. The value 33 shows
    // that the shift wraps while the reference keeps the whole source value.
    const Case cases[] = {{0, 0, 1, 1, 1, 1, 1}, {1, 1, 2, 3, 3, 2, 3}, {33, 33, 2, 35, 35, 2, 35}};
    for (const Case& c : cases)
    {
        Orvex::Material& material = NewUIMaterial();
        SetFloat(material, "_Stencil", c.stencil);
        UI::CanvasRenderer& renderer = NewLoneRenderer();
        renderer.SetMaterial(&material, nullptr);
        // The copies are kept as IDs, not pointers, because they are looked up again after they
        // have been destroyed.
        const int mask = renderer.GetMaskMaterialID(), unmask = renderer.GetUnmaskMaterialID();
        ASSERT_NE(0, mask);
        ASSERT_NE(0, unmask);
        EXPECT_EQ(2.0f, Float(mask, "_StencilOp")) << c.stencil;
        EXPECT_EQ(c.maskRead, Float(mask, "_StencilReadMask")) << c.stencil;
        EXPECT_EQ(c.maskWrite, Float(mask, "_StencilWriteMask")) << c.stencil;
        EXPECT_EQ(c.maskRef, Float(mask, "_Stencil")) << c.stencil;
        EXPECT_EQ(1.0f, Float(unmask, "_StencilOp")) << c.stencil;
        // A colour mask of 0 lets the unmask copy reset the stencil without painting over the
        // contents already drawn.
        EXPECT_EQ(0.0f, Float(unmask, "_ColorMask")) << c.stencil;
        EXPECT_EQ(c.unmaskRead, Float(unmask, "_StencilReadMask")) << c.stencil;
        EXPECT_EQ(c.unmaskWrite, Float(unmask, "_StencilWriteMask")) << c.stencil;
        EXPECT_EQ(c.unmaskRef, Float(unmask, "_Stencil")) << c.stencil;
        // The source keeps its own values; the same material keeps the pair, a new one replaces it.
        EXPECT_EQ(c.stencil, Float(material.GetInstanceID(), "_Stencil"));
        renderer.SetMaterial(&material, nullptr);
        EXPECT_EQ(mask, renderer.GetMaskMaterialID());
        // The renderer owns its two copies: dropping the material destroys them both, so their IDs
        // no longer resolve.
        renderer.SetMaterial(nullptr, nullptr);
        EXPECT_EQ(nullptr, Object::IDToPointer(mask));
        EXPECT_EQ(nullptr, Object::IDToPointer(unmask));
    }
}

TEST_F(CanvasRendererTest, NestedGroupsMultiplyUntilOneIgnoresItsParents)
{
    struct Case
    {
        float outer, inner;
        bool innerIgnoresParents, outerEnabled;
        float alpha;
    };
    // The first case gives 0.5 x 0.5 = 0.25, and in the second the product stops at the inner
    // group, leaving 0.5. The third uses unequal values so that the source of the result is plain:
    // 0.25 is the inner alpha alone, where counting the disabled outer group would give 0.125.
    const Case cases[] = {{0.5f, 0.5f, false, true, 0.25f},
                          {0.5f, 0.5f, true, true, 0.5f},
                          {0.5f, 0.25f, false, false, 0.25f}, // a disabled group contributes nothing
                          {2.0f, 1.0f, false, true, 2.0f}};   // unclamped until checked
    for (const Case& c : cases)
    {
        Orvex::GameObject& outer = CreateGameObject("Outer", "RectTransform", "CanvasGroup", nullptr);
        Orvex::GameObject& inner = CreateGameObject("Inner", "RectTransform", "CanvasGroup", nullptr);
        Transform& innerTransform = *inner.QueryComponentTransform();
        innerTransform.SetParent(outer.QueryComponentTransform());
        UI::CanvasGroup& outerGroup = *outer.QueryComponent<UI::CanvasGroup>();
        UI::CanvasGroup& innerGroup = *inner.QueryComponent<UI::CanvasGroup>();
        outerGroup.SetAlpha(c.outer);
        outerGroup.SetEnabled(c.outerEnabled);
        innerGroup.SetAlpha(c.inner);
        innerGroup.SetIgnoreParentGroups(c.innerIgnoresParents);
        UI::CanvasRenderer& renderer = NewElement("Element", innerTransform);
        // The element carries no group itself, so the factors come from its ancestors, applied to
        // the starting alpha of 1.
        EXPECT_FLOAT_EQ(c.alpha, UI::CalculateNestedAlpha(&TransformOf(renderer), nullptr, 1.0f)) << c.outer;
    }
    Orvex::GameObject& group = CreateGameObject("Group", "RectTransform", "CanvasGroup", nullptr);
    UI::CanvasGroup& checked = *group.QueryComponent<UI::CanvasGroup>();
    // The setter stores 2 as it is; the consistency check is what brings it down to 1.
    checked.SetAlpha(2.0f);
    checked.CheckConsistency();
    EXPECT_EQ(1.0f, checked.GetAlpha());
}

// A renderer under a canvas is attached by the store rebuild and synchronised before batching;
// its group's change reaches it as a dirty inherited alpha.
TEST_F(CanvasRendererTest, TheCanvasSynchronisesAttachedRenderersIntoItsInstructions)
{
    UI::Canvas& canvas = NewCanvas("Canvas");
    Orvex::GameObject& holder = CreateGameObject("Holder", "RectTransform", "CanvasGroup", nullptr);
    holder.QueryComponentTransform()->SetParent(&TransformOf(canvas));
    UI::CanvasRenderer& renderer = NewElement("Element", *holder.QueryComponentTransform());
    // The offset tells the two kinds of bounds apart. The local bounds stay in the renderer's own
    // space and end at (10, 20), while the canvas rect starts at (3, 4), with its height still 20.
    TransformOf(renderer).SetLocalPosition(Vector3f(3, 4, 0));
    Orvex::Material& material = NewUIMaterial();
    SetQuad(renderer, 0, 0, 10, 20, ColorRGBA32(255, 255, 255, 255));
    renderer.SetColor(ColorRGBAf(1, 0, 0, 1));
    renderer.SetMaterial(&material, nullptr);
    EXPECT_TRUE(canvas.UpdateBatch());
    ASSERT_EQ(1u, canvas.GetCanvasData().instructions.size());
    const UI::UIInstruction& in = canvas.GetCanvasData().instructions[0];
    EXPECT_EQ(material.GetInstanceID(), in.materialID);
    EXPECT_EQ(4, in.vertexCount);
    EXPECT_EQ(0, in.hierarchyIndex);
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), in.color);
    EXPECT_EQ(Vector3f(10, 20, 0), in.localBounds.m_Max);
    EXPECT_FLOAT_EQ(3.0f, in.canvasRect.x);
    EXPECT_FLOAT_EQ(4.0f, in.canvasRect.y);
    EXPECT_FLOAT_EQ(20.0f, in.canvasRect.height);
    EXPECT_EQ(0, renderer.GetRelativeDepth());
    EXPECT_EQ(0, renderer.GetAbsoluteDepth());

    holder.QueryComponent<UI::CanvasGroup>()->SetAlpha(0.5f);
    // Exact equality also shows that the update above cleared the bits left by the vertex, colour
    // and material setters.
    EXPECT_EQ(0x080, renderer.GetDirtyBits());
    canvas.UpdateBatch();
    // The store is indexed again after each update, since a reference into it would dangle if an
    // update reallocated the array.
    EXPECT_EQ(0.5f, canvas.GetCanvasData().instructions[0].inheritedAlpha);

    // An inactive renderer keeps its bits, unless clearing pushed them through.
    renderer.GetGameObject().SetSelfActive(false);
    // Green stays pending on the inactive renderer, so the store still shows the red of the first
    // update.
    renderer.SetColor(ColorRGBAf(0, 1, 0, 1));
    canvas.UpdateBatch();
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), canvas.GetCanvasData().instructions[0].color);
    renderer.Clear();
    canvas.UpdateBatch();
    // The instruction keeps its slot in the store and merely has no vertices left.
    EXPECT_EQ(0, canvas.GetCanvasData().instructions[0].vertexCount);
}

TEST_F(CanvasRendererTest, ReparentingUnderAnotherCanvasFlagsBothStoresForARebuild)
{
    UI::Canvas& first = NewCanvas("First");
    UI::Canvas& second = NewCanvas("Second");
    UI::CanvasRenderer& renderer = NewElement("Element", TransformOf(first));
    first.UpdateBatch();
    second.UpdateBatch();
    // The first update attached the renderer, so its handle points into the first canvas's store.
    // Without that, the move below would have no old store to flag.
    ASSERT_EQ(&first.GetCanvasData(), renderer.GetHandle().canvasData);
    TransformOf(renderer).SetParent(&TransformOf(second));
    // Both flags are up as soon as the parent changes, before either canvas updates: the old store
    // must drop the renderer and the new one must take it in.
    EXPECT_TRUE(first.GetCanvasData().rebuild);
    EXPECT_TRUE(second.GetCanvasData().rebuild);
    first.UpdateBatch();
    second.UpdateBatch();
    EXPECT_EQ(&second.GetCanvasData(), renderer.GetHandle().canvasData);
    EXPECT_TRUE(first.GetCanvasData().instructions.empty());
}

// A renderer remembers that its canvas was alive; destroying that canvas (or any other) ends what
// it remembers, so it neither hands out the canvas nor flags itself into it afterwards.
TEST_F(CanvasRendererTest, ARendererForgetsItsCanvasOnceTheCanvasIsDestroyed)
{
    UI::Canvas& other = NewCanvas("Other");
    UI::Canvas& canvas = NewCanvas("Canvas");
    UI::CanvasRenderer& renderer = NewElement("Element", TransformOf(canvas));
    canvas.UpdateBatch();
    ASSERT_EQ(&canvas, renderer.GetCanvas());
    // Destroying an unrelated canvas also ends what the renderer remembers, so the next call has
    // to find its canvas afresh, and it does.
    DestroyObjectHighLevel(&other, true);
    EXPECT_EQ(&canvas, renderer.GetCanvas());
    // The component alone is destroyed, not its game object. The renderer's transform hangs below
    // that object and the renderer is still used afterwards.
    DestroyObjectHighLevel(&canvas, true);
    EXPECT_EQ(nullptr, renderer.GetCanvas());
    renderer.SetColor(ColorRGBAf(0, 1, 0, 1));
    // Masked to the colour bit, because losing the canvas may leave other bits set as well.
    EXPECT_EQ(0x040, renderer.GetDirtyBits() & 0x040);
    EXPECT_EQ(nullptr, renderer.GetCanvas());
}

// A mask writes its bit where it draws; its child, drawn with the mask's material reference,
// shows only there. Two 32-pixel halves: the mask covers the left one.
TEST_F(CanvasRendererTest, AMaskClipsItsChildOnTheDevice)
{
    // The fixture of this file starts no screen manager, so this test brings its own up and
    // releases it at the end.
    InitModeTakingScreenManager();
    GetScreenManager().SetResolutionImmediate(64, 64, false, 0);
    MakeTarget(64, 64);
    GLuint stencil = 0;
    glGenRenderbuffersEXT(1, &stencil);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, stencil);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, 64, 64);
    // One packed buffer serves as both depth and stencil attachment. The calls act on the
    // framebuffer currently bound, so the target has to be made first, and the buffer has the same
    // 64 x 64 size as the target.
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, stencil);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, stencil);
    ASSERT_EQ((GLenum)GL_FRAMEBUFFER_COMPLETE_EXT, glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT));
    // The stencil must start at 0, or the child could pass its test where the mask never drew.
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    UI::Canvas& canvas = NewCanvas("Canvas");
    canvas.SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    Orvex::Material& maskMaterial = NewUIMaterial();
    // The child tests the mask's bit: equal to reference 1 under read mask 1.
    Orvex::Material& childMaterial = NewUIMaterial();
    // Reference 1 is the bit a mask of stencil value 0 writes: 1 << 0.
    SetFloat(childMaterial, "_Stencil", 1);
    SetFloat(childMaterial, "_StencilComp", 3);
    SetFloat(childMaterial, "_StencilReadMask", 1);
    UI::CanvasRenderer& mask = NewElement("Mask", TransformOf(canvas));
    // The canvas's centre is the screen's.
    SetQuad(mask, -32, -32, 0, 32, ColorRGBA32(0, 0, 255, 255));
    // The test scene has no built-in white texture for an unbound "_MainTex".
    Texture2D& white = NewTexture(2, 2, ColorRGBA32(255, 255, 255, 255));
    // The white texture leaves the vertex colours unchanged, so the mask draws pure blue and the
    // child pure red.
    mask.SetMaterial(&maskMaterial, &white);
    mask.SetIsMask(true);
    // Parenting the child to the mask's transform puts its instruction between the mask's and the
    // unmask's.
    UI::CanvasRenderer& child = NewElement("Child", TransformOf(mask));
    SetQuad(child, -32, -32, 32, 32, ColorRGBA32(255, 0, 0, 255));
    child.SetMaterial(&childMaterial, &white);
    UI::GetCanvasManager()->RenderOverlays();
    // Mask, child and unmask: two renderers give three instructions.
    ASSERT_EQ(3u, canvas.GetCanvasData().instructions.size());
    // Pixel (16, 32) is the canvas point (-16, 0), which both quads cover. Red there means that
    // the child passed the stencil test and drew over the blue mask.
    EXPECT_EQ(RGB(255, 0, 0), Pixel(16, 32));
    glDeleteRenderbuffersEXT(1, &stencil);
    ReleaseScreenManager();
}
} // namespace
