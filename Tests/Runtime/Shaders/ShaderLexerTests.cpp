/*
 * Drives the shader text scanner directly, without the grammar, and checks its tokens, values,
 * line numbers and reported errors. LexerTestScan sets the scanner up on a text, pulls tokens
 * until yylex returns 0 and copies what it needs out of the global yylval before the next call
 * overwrites it. The tests are tables of short texts that cover plain tokens, words whose meaning
 * depends on what came before, line counting, and directives. Scanner state and the current error
 * list are global, so one scan must be finished before the next begins.
 */
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderParser.h"

#include "GlintworkParser.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace Glintwork;

namespace
{
// One scanned token with its value copied out. Which of text, number and value means something
// depends on the token kind.
struct LexerTestToken
{
    int token;
    int line;
    std::string text; // identifiers, strings, bracketed names
    float number;
    int value;
};

// Every token of text up to the end of input, with the line the scanner was on after it.
std::vector<LexerTestToken> LexerTestScan(const std::string& text, ShaderErrors* errors = nullptr)
{
    // The scanner reports through this global. It is cleared again after the scan because the list
    // belongs to the caller and may be gone by the next one.
    g_ParserCurrentErrors = errors;
    SetupLexer(text.data(), text.size());
    std::vector<LexerTestToken> tokens;
    for (int token; (token = yylex()) != 0;)
    {
        LexerTestToken t{token, GetParserLine(), std::string(), 0.0f, 0};
        if (token == T_IDENTIFIER || token == T_STRING || token == T_BRACKETNAME)
        {
            // The scanner hands over an allocated string. It is copied first and then freed here,
            // since no parser runs to take it.
            t.text = yylval.strVal;
            ParserStrFree(yylval.strVal);
        }
        else if (token == T_NUMBER)
            t.number = yylval.floatVal;
        else
            t.value = yylval.intVal;
        // For tokens that carry no value, the value field holds whatever yylval contained, so
        // tests must not compare it for them.
        tokens.push_back(t);
    }
    TearDownLexer();
    g_ParserCurrentErrors = nullptr;
    return tokens;
}

std::vector<std::string> LexerTestMessages(const ShaderErrors& errors)
{
    std::vector<std::string> messages;
    for (const ShaderErrors::ShaderError& e : errors.GetErrors())
        messages.push_back(e.message + "@" + std::to_string(e.line) + (e.warning ? "w" : "e"));
    return messages;
}
} // namespace

TEST(ShaderLexerTest, KeywordsNumbersAndIdentifiers)
{
    struct Case
    {
        const char* text;
        std::vector<int> tokens;
    };
    // A keyword must match the whole word in any case, so SubShaders is an identifier. A minus
    // joins a number only when it touches it, numbers have no exponent form, and a bracket that
    // opens no name is returned as a plain '['.
    const Case cases[] = {
        {"SUBSHADER subshader SubShader", {T_SUBSHADER, T_SUBSHADER, T_SUBSHADER}},
        {"SubShaders Passx", {T_IDENTIFIER, T_IDENTIFIER}},
        {"pass PASS", {T_PASS, T_PASS}},
        {"- 1.5", {'-', T_NUMBER}},
        {"1.5e3", {T_NUMBER, T_IDENTIFIER}},
        {"2DArray", {T_TEXDIM, T_IDENTIFIER}},
        {"[Toggle(_FOO)] [1", {T_BRACKETNAME, '[', T_NUMBER}},
        {"On True Off False", {T_TRUE, T_TRUE, T_FALSE, T_FALSE}},
        {"Float Int", {T_FLOAT, T_FLOAT}},
        {"#LINEx", {T_IDENTIFIER}},
    };
    for (const Case& c : cases)
    {
        std::vector<int> got;
        for (const LexerTestToken& t : LexerTestScan(c.text))
            got.push_back(t.token);
        EXPECT_EQ(c.tokens, got) << c.text;
    }
    // A NUL inside the text ends the input.
    EXPECT_EQ(1u, LexerTestScan(std::string("a\0b", 3)).size());

    // Ten tokens come from eight words, because 1.5e3 splits into 1.5 and e3, and 2DArray into
    // dimension 2 and Array.
    const std::vector<LexerTestToken> numbers = LexerTestScan("-.5 .5 1. -1.5 1.5e3 2DArray [Toggle(_FOO)] SubShaders");
    ASSERT_EQ(10u, numbers.size());
    EXPECT_EQ(-0.5f, numbers[0].number);
    EXPECT_EQ(0.5f, numbers[1].number);
    EXPECT_EQ(1.0f, numbers[2].number);
    EXPECT_EQ(-1.5f, numbers[3].number);
    EXPECT_EQ(1.5f, numbers[4].number);
    EXPECT_EQ("e3", numbers[5].text);
    EXPECT_EQ(2, numbers[6].value);
    EXPECT_EQ("Array", numbers[7].text);
    EXPECT_EQ("Toggle(_FOO)", numbers[8].text);
    EXPECT_EQ("SubShaders", numbers[9].text);
}

TEST(ShaderLexerTest, StartConditionsChooseTheKeywords)
{
    struct Case
    {
        const char* text;
        int token; // of the last token
        // The marker cannot be -1, because Fog Mode Global really yields -1.
        int value; // -1000: a token without a value
    };
    // The last word of each text is read under the state set by the words before it. ZTest takes
    // one comparison: in "ZTest Less Less" the second Less is an identifier, while a bracketed
    // name leaves the state open, even across the Cull line. A closing brace ends the Stencil and
    // SetTexture states, so Pass and Color regain their ordinary tokens.
    const Case cases[] = {
        {"ColorMask RGB", T_COLORMASK_VALUE, 14},
        {"ColorMask rgba", T_COLORMASK_VALUE, 15},
        {"ColorMask 0", T_COLORMASK_VALUE, 0},
        {"ColorMask Off", T_FALSE, 0},
        {"Bind \"c\", Color", T_CHANNEL, 1},
        {"Bind \"c\", TexCoord7", T_CHANNEL, 11},
        {"Bind \"c\", ATTR15", T_CHANNEL, 27},
        {"Bind \"c\", Vertex Color", T_COLOR,-1000},
        {"ZTest [_Z]\nCull Back\nLess", T_CMPFUNC, 2},
        {"ZTest Less Less", T_IDENTIFIER,-1000},
        {"Fog { Mode Exp2", T_FOGMODE, 3},
        {"Fog { Mode Global", T_FOGMODE, -1},
        {"Stencil { Zero", T_STENCILOP, 1},
        {"Stencil { Pass", T_STENCILPASS,-1000},
        {"Stencil { Equal } Pass", T_PASS,-1000},
        {"Blend One", T_BLENDFACTOR, 1},
        {"SetTexture [_A] { One", T_ONE,-1000},
        {"SetTexture [_A] { combine Texture alpha", T_COMBINER_SOURCE, 5},
        {"SetTexture [_A] { TexGen CubeNormal Combine", T_COMBINE,-1000},
        {"SetTexture [_A] { } Color", T_COLOR,-1000},
        {"SetTexture [_A] Color", T_IDENTIFIER,-1000},
        {"ColorMaterial x y \n AmbientAndDiffuse", T_COLORMATERIAL_MODE, 2},
    };
    for (const Case& c : cases)
    {
        const std::vector<LexerTestToken> tokens = LexerTestScan(c.text);
        ASSERT_FALSE(tokens.empty()) << c.text;
        EXPECT_EQ(c.token, tokens.back().token) << c.text;
        if (c.value != -1000)
        {
            EXPECT_EQ(c.value, tokens.back().value) << c.text;
        }
    }

    // Two blanks make the alpha form two words.
    const std::vector<LexerTestToken> two = LexerTestScan("SetTexture [_A] { combine Previous  alpha");
    ASSERT_EQ(6u, two.size());
    EXPECT_EQ(T_COMBINER_SOURCE, two[4].token);
    EXPECT_EQ(0, two[4].value);
    EXPECT_EQ(T_IDENTIFIER, two[5].token);
    EXPECT_EQ("alpha", two[5].text);
}

TEST(ShaderLexerTest, LineBreaksStringsCommentsAndLineDirectives)
{
    struct Case
    {
        const char* text;
        int line; // of the last token
    };
    // Either order of CR and LF counts as one break, so "\n\r\n" makes two. Block comments nest
    // and still count lines. #LINE sets the number of the line after it, joins digits across a
    // blank (4 0 gives 40) and gives 0 without digits. A number too large stops at INT_MAX, and
    // the next line break leaves it there instead of overflowing.
    const Case cases[] = {
        {"a\r\nb\r\nc", 3},
        {"a\n\rb\n\rc", 3},
        {"a\rb\rc", 3},
        {"a\nb\nc", 3},
        {"a\n\r\nb", 3},
        {"\"x\ny\" z", 2},
        {"// note\r\nz", 2},
        {"/* a /* b\n */ still\n inside */ z", 3},
        {"/* *\n* \r\n/ */ z", 3},
        {"/**/ z", 1},
        {"a\nb\n#LINE 100\nc", 100},
        {"#LINE 4 0\nc", 40},
        {"#line\nc", 0},
        {"#LINE 99999999999999999999\nc\nd", INT_MAX},
    };
    for (const Case& c : cases)
    {
        const std::vector<LexerTestToken> tokens = LexerTestScan(c.text);
        ASSERT_FALSE(tokens.empty()) << c.text;
        EXPECT_EQ(c.line, tokens.back().line) << c.text;
    }
    // The comment's text is no token: only z is left.
    EXPECT_EQ(1u, LexerTestScan("/* a /* b */ c */ z").size());
}

TEST(ShaderLexerTest, DirectivesAndUnterminatedInput)
{
    struct Case
    {
        const char* text;
        size_t tokens;
        std::vector<std::string> messages;
    };
    // Blanks before a message and the line break after it are dropped. A directive that meets the
    // end of input loses its text and is reported as an error, even for #warning. In "#error\nx"
    // the x is swallowed, so no token comes out. An open block comment is reported on the line
    // where the input ends.
    const Case cases[] = {
        {"#warning  look here\nx", 1, {"look here@1w"}},
        {"\n#error broken\r\nx", 1, {"broken@2e"}},
        {"x\n#warning x", 1, {"Parse error: #warning not terminated@2e"}},
        {"#error\nx", 0, {"Parse error: #error not terminated@1e"}},
        {"x /* a\n", 1, {"Parse error: Block comment not closed (EOF in comment)@2e"}},
        // The input ends inside the directive: the digits read so far stand, and nothing more is read.
        {"\r#LINE ", 0, {}},
        {"x #LINE 12", 1, {}},
    };
    for (const Case& c : cases)
    {
        // A new list per case keeps messages from adding up across the table.
        ShaderErrors errors;
        EXPECT_EQ(c.tokens, LexerTestScan(c.text, &errors).size()) << c.text;
        EXPECT_EQ(c.messages, LexerTestMessages(errors)) << c.text;
    }
}
