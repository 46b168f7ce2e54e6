// The text-rendering module's start-up and clean-up: its interface and its engine hooks.
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Interfaces/ITextRendering.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Tests/Runtime/TextRendering/TextLayoutFixture.h"

namespace
{
using TextRenderingPrivate::TextMeshGenerator;

// Looks through every slot and does not stop at an empty one, so gaps in the array do no harm.
bool Holds(const CallbackArray& array, void (*callback)())
{
    for (int i = 0; i < CallbackArray::kMaxCallback; ++i)
        if (array.GetCallback(i) == callback)
            return true;
    return false;
}

// Counts the occupied slots; equal counts before and after a call show that it registered nothing
// twice.
int CountNonNull(const CallbackArray& array)
{
    int n = 0;
    for (int i = 0; i < CallbackArray::kMaxCallback; ++i)
        n += array.GetCallback(i) != nullptr;
    return n;
}

// The module's interface and hooks are global state. TearDown removes the interface, which also
// flushes the cache, before the base cleans up.
class TextRenderingModuleTest : public FixedFontTest
{
  protected:
    void TearDown() override
    {
        CleanupTextRenderingModule();
        FixedFontTest::TearDown();
    }
    TextMeshGenerator* Generate(Font* font, const char* text)
    {
        return TextMeshGenerator::Get(UTF16String(text), font, 0, 0, 0.0f, 4.0f, 1.0f, false, true,
                                      ColorRGBA32(255, 255, 255, 255), 0, 0);
    }
};

TEST_F(TextRenderingModuleTest, StartUpInstallsTheInterfaceAndTheHooksOnce)
{
    // Start from a known state, whether or not the interface was installed before this test.
    CleanupTextRenderingModule();
    ASSERT_EQ(nullptr, TextRendering::GetITextRendering());
    InitializeTextRenderingModule();
    // Counted after the first start-up and compared with the second, because other code may have
    // callbacks in the same arrays and no absolute number could be expected.
    const int loads = CountNonNull(GlobalCallbacks::Get().cleanupAfterLoad);
    const int cleanups = CountNonNull(GfxDevice::CleanupGfxDeviceResourcesCallbacks);
    InitializeTextRenderingModule();
    EXPECT_EQ(loads, CountNonNull(GlobalCallbacks::Get().cleanupAfterLoad));
    EXPECT_EQ(cleanups, CountNonNull(GfxDevice::CleanupGfxDeviceResourcesCallbacks));
    EXPECT_NE(nullptr, TextRendering::GetITextRendering());
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.TextRenderingGarbageCollect);
    EXPECT_TRUE(Holds(GfxDevice::CleanupGfxDeviceResourcesCallbacks, TextMeshGenerator::Flush));
    EXPECT_TRUE(Holds(GfxDevice::InitializeGfxDeviceResourcesCallbacks, Font::LoadAllFonts));

    // The interface forwards to the cache and the font.
    Font* font = NewFixedFont();
    const TextRendering::ITextRendering& module = *TextRendering::GetITextRendering();
    // "ABC" takes 30 of the 35 and "D" would reach 40, so three fit. The interface declares a Font
    // type of its own, hence the cast of the same pointer.
    EXPECT_EQ(3, module.FontGetNumCharactersThatFitWithinWidth(reinterpret_cast<TextRendering::Font*>(font),
                                                               UTF16String("ABCDEF"), 35.0f, 0, 0));
    ASSERT_NE(nullptr, Generate(font, "Hello"));
    EXPECT_EQ(1u, TextMeshGenerator::GetGeneratorCount());
    module.TMGenFlush();
    EXPECT_EQ(0u, TextMeshGenerator::GetGeneratorCount());

    // A level load empties the cache.
    ASSERT_NE(nullptr, Generate(font, "Hello"));
    // Invoking the array does what a level load does, and so proves that the hook is registered
    // and reaches the cache.
    GlobalCallbacks::Get().cleanupAfterLoad.Invoke();
    EXPECT_EQ(0u, TextMeshGenerator::GetGeneratorCount());

    // Clean-up: no interface, the cache flushed, the hooks left in place.
    ASSERT_NE(nullptr, Generate(font, "Hello"));
    CleanupTextRenderingModule();
    EXPECT_EQ(nullptr, TextRendering::GetITextRendering());
    EXPECT_EQ(0u, TextMeshGenerator::GetGeneratorCount());
    // As the hook stays, Flush can still be called while no interface is installed.
    EXPECT_TRUE(Holds(GfxDevice::CleanupGfxDeviceResourcesCallbacks, TextMeshGenerator::Flush));
}

TEST_F(TextRenderingModuleTest, TheModuleRegistersInTheTextRenderingSlot)
{
    // Compares addresses: the slot must point at this module's own registration function.
    EXPECT_EQ(&RegisterModule_TextRendering, g_TextRenderingModuleRegistration);
}
} // namespace
