/*
 * Fills ShaderErrors sets with entries that differ in one key at a time and checks their order,
 * their filtering and the lines they log. Logged text is caught through a log callback, which has
 * to be registered around the LogErrors calls and removed afterwards.
 */
#include "Runtime/Shaders/ShaderErrors.h"

#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct ShaderErrorsLogged
{
    std::string message;
    int type;
};
// The callback is a plain function without state of its own, so it writes to this list, which a
// test clears before use.
std::vector<ShaderErrorsLogged> s_ShaderErrorsLog;
void ShaderErrorsCapture(const std::string& message, const std::string&, int type)
{
    s_ShaderErrorsLog.push_back(ShaderErrorsLogged{message, type});
}

TEST(ShaderErrorsTest, AnOrderedSetWithoutDuplicatesErrorsFirst)
{
    ShaderErrors errors;
    EXPECT_FALSE(errors.HasErrors());
    errors.AddShaderError("Syntax", 3, false);
    errors.AddShaderError("Syntax", 3, false); // the same entry
    errors.AddShaderError("Syntax", 3, true);  // a warning of the same text is another
    errors.AddShaderError("Syntax", 2, false);
    errors.AddShaderError("Synta", 3, false); // the shorter of a common prefix first
    errors.AddShaderError("Compile", 3, false, true);
    errors.AddShaderError("Compile", 3, false, false); // equal on the keys: the first stays
    const char* const expected[][2] = {{"Syntax", "2"}, {"Compile", "3"}, {"Synta", "3"}, {"Syntax", "3"},
                                       {"Syntax", "3w"}};
    ASSERT_EQ(5u, errors.GetErrors().size());
    size_t i = 0;
    for (const ShaderErrors::ShaderError& e : errors.GetErrors())
    {
        EXPECT_EQ(expected[i][0], e.message) << i;
        EXPECT_EQ(expected[i][1], std::to_string(e.line) + (e.warning ? "w" : "")) << i;
        EXPECT_EQ(-1, e.tag);
        EXPECT_TRUE(e.file.empty());
        ++i;
    }
    EXPECT_TRUE(errors.HasErrors());

    errors.ClearNonProgramErrors();
    ASSERT_EQ(1u, errors.GetErrors().size());
    // The program flag is no key, so the second "Compile" was dropped and the first one's flag
    // survives the clearing.
    EXPECT_EQ("Compile", errors.GetErrors().begin()->message);
    EXPECT_TRUE(errors.GetErrors().begin()->programError);

    ShaderErrors warnings;
    warnings.AddShaderError("No subshaders can run on this graphics card", -1, true);
    EXPECT_FALSE(warnings.HasErrors());
    warnings.ClearNonProgramErrors();
    EXPECT_TRUE(warnings.GetErrors().empty());
}

TEST(ShaderErrorsTest, LogErrorsNamesTheShaderAndALineAboveZero)
{
    ShaderErrors errors;
    errors.AddShaderError("unexpected TOK", 7, false);
    errors.AddShaderError("whole shader", -1, false);
    errors.AddShaderError("no line", 0, true);
    s_ShaderErrorsLog.clear();
    RegisterLogCallback(ShaderErrorsCapture, true);
    errors.LogErrors("Custom/Thing", "Assets/Thing.shader", nullptr, 42);
    ShaderErrors().LogErrors("Empty", "", nullptr, 0); // logs nothing
    RegisterLogCallback(nullptr, false);
    ASSERT_EQ(3u, s_ShaderErrorsLog.size());
    EXPECT_EQ("Shader error in 'Custom/Thing': whole shader", s_ShaderErrorsLog[0].message);
    EXPECT_EQ("Shader error in 'Custom/Thing': unexpected TOK at line 7", s_ShaderErrorsLog[1].message);
    EXPECT_EQ("Shader warning in 'Custom/Thing': no line", s_ShaderErrorsLog[2].message);
    EXPECT_EQ(kLogTypeError, s_ShaderErrorsLog[0].type);
    EXPECT_EQ(kLogTypeWarning, s_ShaderErrorsLog[2].type);
}
} // namespace
