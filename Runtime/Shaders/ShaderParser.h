#pragma once

// The shader-language front end shared by the scanner, the grammar and the builders: the globals
// of the running parse, the scanner's entry points and the grammar's. One parse at a time, on the
// main thread; a parse may start another only after its own TearDownLexer.

#include "Runtime/Shaders/ParserShader.h"

#include <string>
#include <vector>

class ShaderErrors;
class StackAllocator;

namespace Glintwork
{
// A FloatVal as the grammar's value stack carries it (a plain record).
struct ParsedFloat
{
    float val;
    int name; // interned property name, -1 for the constant
};

extern ParserShader* g_ParserCurrentShader;
extern ShaderErrors* g_ParserCurrentErrors;
extern int g_ParserCurrentRendererType;
extern std::vector<ParserShaderState*> g_StateStack; // owned; the top is the current state
extern ParserProgram* g_CurrentPrograms[kParserProgramSlotCount]; // pending, owned
extern bool s_IgnoreCurrentSubProgram;
extern StackAllocator* g_ParserAllocator; // token texts

// Every global of the parse back to empty: pending states and programs destroyed.
void ReleaseParseState();
// The current line of the scanner.
int GetParserLine();
// A copy of the text in the parse's string storage, NUL-terminated.
char* ParserStrDup(const char* text, size_t length);
void ParserStrFree(char* text);
} // namespace Glintwork

// The scanner: a private copy of length bytes becomes the input, at line 1 and INITIAL.
void SetupLexer(const char* text, size_t length);
void TearDownLexer();
int yylex();
int yyparse();
// "Parse error: %s" at the current line.
void yyerror(const char* message);
extern int yylineno;
