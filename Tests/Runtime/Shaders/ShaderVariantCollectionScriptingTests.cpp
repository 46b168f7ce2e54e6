/*
 * Checks that managed arrays of keyword names lead to the same keyword sets as native name lists.
 * Names turns C strings into a managed string array, which is converted directly or passed to the
 * collection's add, contains and remove calls. One variant is added through the managed form,
 * looked up through both forms and removed again, so each step relies on the one before.
 */
#include "Runtime/Shaders/ShaderVariantCollection.h"

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <string>
#include <vector>

namespace
{
// The scripting forms of the variant calls, on managed arrays of keyword names.
class ShaderVariantCollectionScriptingTest : public ScriptingRuntimeTest
{
  protected:
    static MonoArray* Names(const std::vector<const char*>& names)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), names.size());
        // mono_array_setref stores through the collector's write barrier, which a plain pointer
        // store would skip.
        for (size_t i = 0; i < names.size(); ++i)
            mono_array_setref(array, i, scripting_string_new(names[i]));
        return array;
    }
};

TEST_F(ShaderVariantCollectionScriptingTest, ManagedKeywordNamesAreTrimmedAndMatchTheNativeSet)
{
    keywords::Cleanup();
    struct Case
    {
        std::vector<const char*> managed; // the script's names
        std::vector<std::string> native;  // the same set by name
    };
    const Case cases[] = {
        {{" FOO\t", "BAR"}, {"FOO", "BAR"}},
        {{"  ", "\t"}, {}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(ScriptingKeywordNamesToMask(Names(c.managed)) == KeywordNamesToSet(c.native))
            << c.managed.size();
    // A null array counts as no keywords, like an empty one.
    EXPECT_TRUE(ScriptingKeywordNamesToMask(nullptr).IsEmpty());

    Shader& shader = *static_cast<Shader*>(ProduceNew(Shader::GetClassIDStatic()));
    ShaderVariantCollection& collection = *CreateShaderVariantCollection();
    EXPECT_TRUE(collection.AddVariant(&shader, 4, Names({"FOO", " BAR"})));
    EXPECT_TRUE(collection.ContainsVariant(&shader, 4, KeywordNamesToSet({"BAR", "FOO"})));
    EXPECT_TRUE(collection.ContainsVariant(&shader, 4, Names({"BAR", "FOO"})));
    // The whole set must match: FOO alone does not find the stored FOO and BAR.
    EXPECT_FALSE(collection.ContainsVariant(&shader, 4, Names({"FOO"})));
    // Refused because of the 11; the final count of 0 confirms that nothing was stored.
    EXPECT_FALSE(collection.AddVariant(&shader, 11, Names({"FOO"})));
    EXPECT_TRUE(collection.RemoveVariant(&shader, 4, Names({"FOO", "BAR"})));
    EXPECT_EQ(0, collection.GetVariantCount());
}
} // namespace
