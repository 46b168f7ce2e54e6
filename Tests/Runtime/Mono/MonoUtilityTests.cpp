/*
 * Checks the helpers between native and managed code: string conversion, the string wrapper for
 * internal calls, raising exceptions, tag and property name lookup, and logging of thrown
 * exceptions. Tests that need script classes load the manager first and then call static managed
 * methods, whose returned string or boxed number carries the outcome back. String tests compare
 * with the runtime's own conversion as well as with the source text. Log entries arrive through a
 * registered callback that stores them in a file-level list.
 */
#include "Runtime/Mono/MonoUtility.h"

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ICallString.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

namespace
{
class MonoUtilityTest : public ScriptingRuntimeTest
{
};

// The runtime's own conversion, the reference for ours.
std::string RuntimeUTF8(MonoString* string)
{
    char* utf8 = mono_string_to_utf8(string);
    std::string result = utf8;
    // The runtime allocates the UTF-8 copy, and the caller has to release it with mono_free once
    // it has been copied.
    mono_free(utf8);
    return result;
}

TEST_F(MonoUtilityTest, StringsConvertLikeTheRuntimeOnEveryPath)
{
    const std::string a256(256, 'a');
    const std::string longer = a256 + "b";
    // The lengths sit on both sides of the limit, 256 and 257 units, and the last two texts leave
    // the ASCII range, where one unit no longer equals one byte.
    const char* cases[] = {
        "",
        "Player",
        a256.c_str(),            // the longest fast-path string
        longer.c_str(),          // one unit more goes through the runtime
        "caf\xC3\xA9",           // U+00E9
        "\xF0\x9F\x98\x80 pair", // a surrogate pair
    };
    for (const char* text : cases)
    {
        MonoString* managed = MonoStringNew(text);
        ASSERT_NE(nullptr, managed);
        EXPECT_EQ(RuntimeUTF8(managed), MonoStringToCpp(managed)) << text;
        EXPECT_EQ(std::string(text), MonoStringToCpp(managed)) << text;
    }
    EXPECT_EQ(256, MonoStringLength(MonoStringNew(a256)));
    // Null converts to an empty string, so callers need no check of their own.
    EXPECT_EQ("", MonoStringToCpp(nullptr));
    // The length is given explicitly, so the text is cut at 3 although it goes on.
    EXPECT_EQ("abc", MonoStringToCpp(MonoStringNewLength("abcdef", 3)));
    const uint16_t wide[] = {'h', 0xE9, 0};
    EXPECT_EQ("h\xC3\xA9", MonoStringToCpp(MonoStringNewUTF16(wide)));
    EXPECT_EQ("7 items", MonoStringToCpp(MonoStringFormat("%d items", 7)));
    // Text the runtime refuses still gives a string, an empty one.
    MonoString* refused = MonoStringNew("\xFF\xFE broken");
    ASSERT_NE(nullptr, refused);
    EXPECT_EQ("", MonoStringToCpp(refused));
    int number = 5;
    // The checked form takes an arbitrary object and gives an empty string for one that is not a
    // string, here a boxed integer.
    EXPECT_EQ("", MonoStringToCppChecked(mono_value_box(mono_domain_get(), mono_get_int32_class(), &number)));
    EXPECT_EQ("Player", MonoStringToCppChecked(reinterpret_cast<MonoObject*>(MonoStringNew("Player"))));

    const uint16_t units[] = {'a', 'b', 128, 'c'};
    char out[4];
    // The first two units are ASCII. With four, the unit 128 is the first value beyond the range
    // (0 to 127), so the conversion reports failure.
    EXPECT_TRUE(FastTestAndConvertUtf16ToAscii(out, units, 2));
    EXPECT_FALSE(FastTestAndConvertUtf16ToAscii(out, units, 4));
    EXPECT_FALSE(IsUtf16InAsciiRange(units, 4));
}

TEST_F(MonoUtilityTest, ICallStringWrapsWithoutOwning)
{
    ICallString none(nullptr);
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ("", none.AsUTF8());

    ICallString text(MonoStringNew("Gr\xC3\xBC\xC3\x9F"));
    EXPECT_FALSE(text.IsNull());
    // The length counts UTF-16 units, not bytes: the text is 6 bytes in UTF-8 but 4 units.
    EXPECT_EQ(4, text.Length());
    EXPECT_EQ("Gr\xC3\xBC\xC3\x9F", std::string(text));
    // Clear hands back the string that the wrapper holds from then on, so the wrapper stays usable
    // and has length 0.
    MonoString* cleared = text.Clear();
    EXPECT_EQ(cleared, text.GetScriptingString());
    EXPECT_EQ(0, text.Length());
}

TEST_F(MonoUtilityTest, EveryRaiseArrivesAsItsExceptionClass)
{
    LoadedMonoManager();
    struct Case
    {
        int kind;             // the test internal call's switch
        const char* expected; // "class|length|message"
    };
    // The length field guards the message against being cut or padded: "engine 0" has 8
    // characters. Kind 7 arrives with the text "(null)", and kind 9 raises nothing. Kinds 2 and 8
    // are checked after the loop.
    const Case cases[] = {
        {0, "OrvexEngine.OrvexException|8|engine 0"},
        {1, "System.NullReferenceException|6|null 1"},
        {3, "System.IndexOutOfRangeException|7|range 3"},
        {4, "System.InvalidOperationException|11|operation 4"},
        {5, "System.Security.SecurityException|10|security 5"},
        {6, "System.IO.FileNotFoundException|6|file 6"},
        {7, "System.NullReferenceException|6|(null)"},
        {9, "none"},
    };
    for (const Case& c : cases)
    {
        int kind = c.kind;
        // Value arguments are passed by address, hence the local copy; references such as strings
        // are passed directly.
        EXPECT_EQ(c.expected, CallStaticForString("NativeCalls", "RaiseAndCatch", {&kind})) << c.kind;
    }
    // A 6,000-byte message is cut to 5,119 bytes.
    int argument = 2;
    const std::string cut = CallStaticForString("NativeCalls", "RaiseAndCatch", {&argument});
    EXPECT_EQ("System.ArgumentException|5119|" + std::string(5119, 'm'), cut);
    int empty = 8;
    // Only the start of the answer is compared, so this pins the exception class and leaves its
    // message open.
    EXPECT_EQ(
        0u,
        CallStaticForString("NativeCalls", "RaiseAndCatch", {&empty}).find("System.NullReferenceException|"));
}

TEST_F(MonoUtilityTest, TagsAndPropertyNamesOfScriptStrings)
{
    LoadedMonoManager();
    TagManager* tags = static_cast<TagManager*>(ProduceNew(TagManager::GetClassIDStatic()));
    tags->RegisterDefaultTagsAndLayerMasks();
    // The lookup goes through the current context, so the new tag manager must be installed there,
    // after its default tags are registered.
    SetManagerPtrInContext(ManagerContext::kTagManager, tags);

    EXPECT_EQ("6", CallStaticForString("NativeCalls", "TagOf", {MonoStringNew("Player")}));
    // The tag text is data: a '%' in it is printed, never read as a format.
    EXPECT_EQ("OrvexEngine.OrvexException|Tag: %s%n is not defined.",
              CallStaticForString("NativeCalls", "TagOf", {MonoStringNew("%s%n")}));
    EXPECT_EQ("System.NullReferenceException|Tag: tag name is null.",
              CallStaticForString("NativeCalls", "TagOf", {nullptr}));

    const std::string a255(255, 'a');
    // The long texts lie at 255 and 256 characters, and the last two differ only in their final
    // one; a lookup that cut the name would merge them.
    const std::string texts[] = {"_MainTex", "", a255, a255 + "b", a255 + "c", "_Farbe\xC3\xA9"};
    std::vector<int> indices;
    for (const std::string& text : texts)
    {
        MonoObject* index = CallStatic("NativeCalls", "PropertyIndexOf", {MonoStringNew(text)});
        ASSERT_NE(nullptr, index) << text;
        indices.push_back(*static_cast<int*>(mono_object_unbox(index)));
        EXPECT_GE(indices.back(), 0) << text;
        MonoObject* again = CallStatic("NativeCalls", "PropertyIndexOf", {MonoStringNew(text)});
        // Asking again with a new managed string must give the same index: it depends on the text,
        // not on the string object.
        EXPECT_EQ(indices.back(), *static_cast<int*>(mono_object_unbox(again))) << text;
    }
    // The stack path and the UTF-8 path never merge different texts.
    EXPECT_NE(indices[2], indices[3]);
    EXPECT_NE(indices[3], indices[4]);
    // A null name has the index -1, which no real name gets, not even the empty one.
    EXPECT_EQ(-1,
              *static_cast<int*>(mono_object_unbox(CallStatic("NativeCalls", "PropertyIndexOf", {nullptr}))));
}

struct LoggedEntry
{
    std::string text;
    std::string file;
    int line;
    int mode;
    int instanceID;
};
// The callback is a plain function without a context argument, so the entries go to a list at file
// level. Tests clear it before registering.
std::vector<LoggedEntry> s_Logged;
void RecordLogged(const std::string& text, int, const char* file, int line, int mode, int instanceID, int,
                  void (*)(const CppLogEntry&))
{
    // The file pointer may be null and is stored as empty, because a std::string cannot be built
    // from null.
    s_Logged.push_back({text, file ? file : "", line, mode, instanceID});
}

TEST_F(MonoUtilityTest, ThrownExceptionIsLoggedWithTheScriptsFileAndLine)
{
    LoadedMonoManager();
    MonoException* exception = nullptr;
    // With an exception argument the call hands the exception back instead of treating it as a
    // failure.
    CallStatic("Thrower", "Throw", {}, &exception);
    ASSERT_NE(nullptr, exception);

    StackTraceInfo info;
    scripting_stack_trace_info_for(exception, info);
    EXPECT_EQ("InvalidOperationException: boom", info.message);
    EXPECT_NE(std::string::npos, info.processedStackTrace.find("OrvexTests.Thrower:Throw() (at "));
    // This is the line of the throw in Thrower.cs, so moving code in that script changes the
    // number here and in the log check below.
    EXPECT_EQ(9, info.line);
    EXPECT_EQ(std::string(ORVEX_SOURCE_DIR) + "/Tests/Runtime/Mono/Scripts/Thrower.cs", info.file);

    s_Logged.clear();
    RegisterLogToConsole(RecordLogged);
    Scripting::LogException(exception, 42, "Script: ");
    // Unregistered at once, so that messages of later tests do not reach the list.
    UnregisterLogToConsole(RecordLogged);
    ASSERT_EQ(1u, s_Logged.size());
    // Found at position 0, so the given prefix stands directly before the exception's class and
    // message.
    EXPECT_EQ(0u, s_Logged[0].text.find("Script: InvalidOperationException: boom"));
    EXPECT_EQ(info.file, s_Logged[0].file);
    EXPECT_EQ(9, s_Logged[0].line);
    EXPECT_EQ(kLogModeScriptingException, s_Logged[0].mode);
    EXPECT_EQ(42, s_Logged[0].instanceID);
    EXPECT_NE(std::string::npos, SimpleGetExceptionString(exception).find("boom"));
}

TEST_F(MonoUtilityTest, UnsupportedEnumFieldMessageNamesTypeFieldAndClass)
{
    LoadedMonoManager();
    MonoClassField* field = mono_class_get_field_from_name(TestClass("HasWideEnum"), "value");
    ASSERT_NE(nullptr, field);
    EXPECT_EQ("Unsupported enum type 'OrvexTests.WideEnum' used for field 'value' in class 'HasWideEnum'",
              Scripting::ErrorMessageForUnsupportedEnumField(field));
}

TEST(ExtractLineAndPath, FindsTheFirstFrameThatNamesAFile)
{
    struct Case
    {
        const char* text;
        bool found;
        const char* path;
        int line;
    };
    const Case cases[] = {
        {"A:B() (at Assets/Player.cs:12)\n", true, "Assets/Player.cs", 12},
        {"A:B() (at C:/Game/Player.cs:12)\n", true, "C", 0},
        {"A:B() (at Assets\\Sub\\Player.cs:7)\n", true, "Assets/Sub/Player.cs", 7},
        {"A:B()\nC:D() (at Second.cs:3)\n", true, "Second.cs", 3},
        {"A:B() no frame here\n", false, "", -1},
        {"A:B() (at no colon", false, "", -1},
    };
    for (const Case& c : cases)
    {
        size_t position = 0;
        // Starting values that the not-found cases expect back: a failed search must leave the
        // line and the path untouched.
        int line = -1;
        std::string path;
        EXPECT_EQ(c.found, ExtractLineAndPath(c.text, position, line, path)) << c.text;
        EXPECT_EQ(c.path, path) << c.text;
        EXPECT_EQ(c.line, line) << c.text;
    }
}
} // namespace
