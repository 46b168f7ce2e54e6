/*
 * Connects the text rendering classes to the rest of the engine. RegisterModule_TextRendering puts
 * four callbacks into the module manager; its initialize callback creates the one ITextRendering
 * object and hooks the mesh cache and fonts into the player loop, load cleanup and graphics device
 * events. The GUI then reaches fonts and generators through that object, whose methods cast opaque
 * pointers and forward the call. Cleanup frees the object, clears the interface slot and empties
 * the cache.
 */
#include "Runtime/TextRendering/TextRenderingModule.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Interfaces/ITextRendering.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

#include <new>

void RegisterClass_Font();
void RegisterClass_GUIText();
void RegisterClass_TextMesh();

namespace
{
using TextRenderingPrivate::TextMeshGenerator;

// The GUI's opaque names stand for the module's own classes.
TextRenderingPrivate::Font* ToFont(TextRendering::Font* font)
{
    // The opaque type and the module's class are unrelated to the compiler, so only a
    // reinterpret_cast converts them. It is valid only for pointers that really point at the
    // module's class.
    return reinterpret_cast<TextRenderingPrivate::Font*>(font);
}
TextMeshGenerator* ToGenerator(TextRendering::TextMeshGenerator* generator)
{
    return reinterpret_cast<TextMeshGenerator*>(generator);
}

// Holds no data of its own: the state lives in the fonts and the static generator cache, which is
// why the methods can be const and still change the cache. None of them checks the generator or
// font for null before using it, apart from TMGenGet, where a null font selects the built-in one.
class TextRenderingModule : public TextRendering::ITextRendering
{
  public:
    TextRendering::TextMeshGenerator* TMGenGet(const UTF16String& text, TextRendering::Font* font,
                                               TextAnchor anchor, TextAlignment alignment, float wordWrapWidth,
                                               float tabSize, float lineSpacing, bool richText, bool pixelCorrect,
                                               ColorRGBA32 colour, int fontSize, int fontStyle) const override
    {
        // Null when no font is found, so the result has to be tested before it goes into the other
        // TMGen calls. The enum values pass through as plain ints and must keep the numbering
        // TextMeshGenerator::Get expects, such as 9 for any anchor.
        return reinterpret_cast<TextRendering::TextMeshGenerator*>(
            TextMeshGenerator::Get(text, ToFont(font), (int)anchor, (int)alignment, wordWrapWidth, tabSize,
                                   lineSpacing, richText, pixelCorrect, colour, fontSize, fontStyle));
    }
    Vector2f TMGenGetCursorPosition(TextRendering::TextMeshGenerator* generator, RectT<float> rect,
                                    int characterIndex) const override
    {
        return ToGenerator(generator)->GetCursorPosition(rect, characterIndex);
    }
    int TMGenGetCursorIndexAtPosition(TextRendering::TextMeshGenerator* generator, RectT<float> rect,
                                      Vector2f position) const override
    {
        return ToGenerator(generator)->GetCursorIndexAtPosition(rect, position);
    }
    RectT<float> TMGenGetRect(TextRendering::TextMeshGenerator* generator) const override
    {
        // Returned by value, so the caller's copy outlives the generator, unlike the mesh from
        // TMGenGetMesh, which the generator destroys with itself.
        return ToGenerator(generator)->GetRect();
    }
    Vector2f TMGenGetTextOffset(TextRendering::TextMeshGenerator* generator, RectT<float> rect) const override
    {
        return ToGenerator(generator)->GetTextOffset(rect);
    }
    Mesh* TMGenGetMesh(TextRendering::TextMeshGenerator* generator) const override
    {
        return ToGenerator(generator)->GetMesh();
    }
    Texture* FontGetTexture(TextRendering::Font* font) const override
    {
        // Resolves the texture through its instance ID as a plain Object and checks the class
        // before the cast, so a missing texture or an object of another class gives null.
        Object* texture = PPtr<Object>(ToFont(font)->GetTexture().GetInstanceID());
        return texture != nullptr && Object::IsDerivedFromClassID(texture->GetClassID(), Texture::GetClassIDStatic())
                   ? static_cast<Texture*>(texture)
                   : nullptr;
    }
    float FontGetLineSpacing(TextRendering::Font* font) const override { return ToFont(font)->GetLineSpacing(); }
    int FontGetFontSize(TextRendering::Font* font) const override { return ToFont(font)->GetFontSize(); }
    // Ends the life of every generator, including those the caller still holds from TMGenGet.
    void TMGenFlush() const override { TextMeshGenerator::Flush(); }
    int FontGetNumCharactersThatFitWithinWidth(TextRendering::Font* font, const UTF16String& text, float width,
                                               int fontSize, unsigned fontStyle) const override
    {
        return ToFont(font)->GetNumCharactersThatFitWithinWidth(text, width, fontSize, fontStyle);
    }
};

void GarbageCollectTextMeshes()
{
    TextMeshGenerator::GarbageCollect();
}

void FlushTextMeshes()
{
    TextMeshGenerator::Flush();
}

// A hook goes into the first free slot once, however often the module starts.
void RegisterOnce(CallbackArray& array, void (*callback)())
{
    // Removing before adding keeps a single entry, so a repeated start does not make the callback
    // run twice per event.
    array.Unregister(callback);
    array.Register(callback);
}
} // namespace

void RegisterModuleClasses_TextRendering(ClassRegistrationContext&)
{
    RegisterClass_Font();
    RegisterClass_GUIText();
    RegisterClass_TextMesh();
}

namespace
{
// Null until someone installs a registrar; registering the internal calls then does nothing.
void (*s_BindingsRegistrar)() = nullptr;
}

// Has to be called before the module manager runs the internal call registration to have an effect
// there. A later call replaces the earlier registrar.
void SetTextRenderingBindingsRegistrar(void (*registrar)())
{
    s_BindingsRegistrar = registrar;
}

void RegisterModuleICalls_TextRendering()
{
    if (s_BindingsRegistrar != nullptr)
        s_BindingsRegistrar();
}

void InitializeModule_TextRendering()
{
    InitializeTextRenderingModule();
}

void CleanupModule_TextRendering()
{
    CleanupTextRenderingModule();
}

// Only fills the manager's callback lists; no class is registered and no object created until the
// manager runs them.
void RegisterModule_TextRendering()
{
    // Once, however often asked (the module manager may have loaded before the library installed
    // its slot).
    ModuleManager& manager = ModuleManager::Get();
    // Done by hand because RegisterOnce takes callbacks without parameters, while this one
    // receives a ClassRegistrationContext.
    manager.m_ModuleRegisterClasses.Unregister(RegisterModuleClasses_TextRendering);
    manager.m_ModuleRegisterICalls.Unregister(RegisterModuleICalls_TextRendering);
    RegisterOnce(manager.m_ModuleInitialize, InitializeModule_TextRendering);
    RegisterOnce(manager.m_ModuleCleanup, CleanupModule_TextRendering);
    manager.m_ModuleRegisterClasses.Register(RegisterModuleClasses_TextRendering);
    manager.m_ModuleRegisterICalls.Register(RegisterModuleICalls_TextRendering);
}

// Can run repeatedly: an existing interface object is kept, the player loop slot is overwritten
// with the same function, and RegisterOnce prevents double entries.
void InitializeTextRenderingModule()
{
    if (TextRendering::GetITextRendering() == nullptr)
    {
        // Raw memory plus placement new, to be matched by ORVEX_FREE with the same label in
        // CleanupTextRenderingModule; a plain delete would not fit this allocation.
        void* memory = ORVEX_MALLOC_ALIGNED(kMemFont, sizeof(TextRenderingModule), alignof(TextRenderingModule));
        TextRendering::SetITextRendering(new (memory) TextRenderingModule());
    }
    // A single slot, not a list, so assignment is enough. This drives the ageing of the cache: if
    // it is not called, unused generators stay until the next flush.
    gPlayerLoopCallbacks.TextRenderingGarbageCollect = GarbageCollectTextMeshes;
    // After a load cleanup the cache starts empty, and texts are laid out again when next
    // requested.
    RegisterOnce(GlobalCallbacks::Get().cleanupAfterLoad, FlushTextMeshes);
    RegisterOnce(GfxDevice::InitializeGfxDeviceResourcesCallbacks, TextRenderingPrivate::Font::LoadAllFonts);
    // Drops the cached meshes together with the device resources; the next Get for a text builds a
    // new mesh.
    RegisterOnce(GfxDevice::CleanupGfxDeviceResourcesCallbacks, TextMeshGenerator::Flush);
}

// The slot is set to null after the free so that no caller finds the dead object, and a later
// initialization sees null and creates a new one.
void CleanupTextRenderingModule()
{
    // The object holds nothing: its memory is freed without a destructor.
    if (TextRendering::ITextRendering* module = TextRendering::GetITextRendering())
        ORVEX_FREE(kMemFont, module);
    TextRendering::SetITextRendering(nullptr);
    // Works without the interface object, because the cache is static in TextMeshGenerator; it
    // deletes the remaining generators and their meshes.
    TextMeshGenerator::Flush();
}
