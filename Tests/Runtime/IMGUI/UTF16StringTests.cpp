/*
 * Checks how UTF-16 text is made from UTF-8 or from managed strings, and who owns its buffer.
 * Converted text gets a buffer of its own, while text made from a managed string points into that
 * string until it is copied. The tests read the public text, length and owns fields directly and
 * compare the content through one helper. The last test covers the default font lookup and the
 * text material.
 */
#include "Runtime/IMGUI/UTF16String.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/IMGUI/TextUtil.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// Copies by length, not up to a terminator. Text of length 0 may still have a buffer or may have
// none, so the pointer is not read then.
std::u16string Units(const UTF16String& text)
{
    return text.length > 0 ? std::u16string(reinterpret_cast<const char16_t*>(text.text), (size_t)text.length)
                           : std::u16string();
}

// Managed strings need the runtime.
class UTF16StringTest : public ScriptingRuntimeTest
{
};

TEST_F(UTF16StringTest, ConvertsFromUTF8IntoAnAlignedOwnedBuffer)
{
    struct Case
    {
        const char* utf8;
        std::u16string units;
        bool owns;
    };
    const Case cases[] = {
        {"", u"", false},
        {"GUI", u"GUI", true},
        {"\xF0\x9F\x98\x80!", u"\U0001F600!", true}, // above U+FFFF: two units
        {"a\xC3(b", u"", true},                      // illegal: empty, keeping its buffer
        {"ab\xE2\x82", u"ab", true},                 // cut off at the end: the units before it
    };
    for (const Case& c : cases)
    {
        UTF16String text(c.utf8);
        EXPECT_EQ(c.units, Units(text)) << c.utf8;
        EXPECT_EQ((int)c.units.size(), text.length);
        EXPECT_EQ(c.owns, text.owns);
        if (text.text != nullptr)
        {
            // An empty text may have no buffer at all, so the alignment is checked only on a real
            // pointer.
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(text.text) % 16);
        }
    }
    UTF16String fresh;
    // The result tells legal input (1) from illegal input (0); the constructor used above has no
    // such result, so there illegal input shows only as length 0.
    EXPECT_EQ(1, fresh.InitFromCharPointer("ok"));
    UTF16String illegal;
    EXPECT_EQ(0, illegal.InitFromCharPointer("\xC3("));
    UTF16String out("old");
    UTF8ToUTF16String("new!", out);
    EXPECT_EQ(u"new!", Units(out));
}

TEST_F(UTF16StringTest, BorrowsManagedCharactersAndCopiesDeep)
{
    // The borrowed text is the managed string's own character memory, so it is usable only while
    // that string lives. The copy has a different pointer and survives on its own.
    MonoString* managed = MonoStringNew("tool tip");
    UTF16String borrowed(managed);
    EXPECT_FALSE(borrowed.owns);
    EXPECT_EQ(reinterpret_cast<UInt16*>(mono_string_chars(managed)), borrowed.text);
    EXPECT_EQ(8, borrowed.length);
    UTF16String copy(borrowed);
    EXPECT_TRUE(copy.owns);
    EXPECT_NE(borrowed.text, copy.text);
    EXPECT_EQ(u"tool tip", Units(copy));

    for (MonoString* empty : {(MonoString*)nullptr, MonoStringNew("")})
    {
        UTF16String none(empty);
        EXPECT_EQ(nullptr, none.text);
        EXPECT_EQ(0, none.length);
        EXPECT_FALSE(none.owns);
        EXPECT_EQ(nullptr, none.GetScriptingString()); // null, not ""
    }

    // Borrowing over an owned buffer frees it first; the managed string comes back equal.
    UTF16String owned("x");
    owned.BorrowString(managed);
    EXPECT_FALSE(owned.owns);
    MonoString* back = copy.GetScriptingString();
    ASSERT_NE(nullptr, back);
    EXPECT_EQ("tool tip", MonoStringToCpp(back));

    UInt16* buffer = AllocateUTF16Memory(4);
    buffer[0] = 'h';
    buffer[1] = 'i';
    // The text takes the buffer over and reports that it owns it, so the caller must not free it
    // afterwards. The length is passed separately: 2 units here.
    UTF16String_TakeOverPreAllocatedUTF16Bytes(&owned, buffer, 2);
    EXPECT_TRUE(owned.owns);
    EXPECT_EQ(u"hi", Units(owned));
}

TEST_F(UTF16StringTest, TheDefaultFontIsLookedForAgainUntilFound)
{
    // No built-in "Arial.ttf" here: every call says so, none caches a miss.
    for (int call = 0; call < 2; ++call)
    {
        // A new recording for each call: exactly one entry in the second round shows that the
        // failed lookup ran and logged again. Finding the message at position 0 means that the
        // entry starts with it.
        ConsoleRecording console;
        EXPECT_EQ(nullptr, GetTextFont());
        ASSERT_EQ(1u, console.s_Entries.size());
        EXPECT_EQ(0u, console.s_Entries[0].text.find("Couldn't load default font!"));
    }
    SetDrawTextMaterial(nullptr);
    EXPECT_EQ(nullptr, GetDrawTextMaterial());
}
} // namespace
