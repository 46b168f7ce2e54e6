/* The shader-language grammar: one shader of properties, subshaders, passes, render-state
   commands, texture stages and program blocks, built into the parsed records while it is read.
   Nested blocks inherit the state through a stack of copies; there is no error recovery. */

%code requires {
#include "Runtime/Shaders/ShaderParser.h"

#include <map>
#include <string>
#include <vector>

namespace Glintwork
{
struct ParsedVector
{
    ParsedFloat val[4];
    int name;
};
struct ParsedVector4
{
    float x, y, z, w;
};
struct ParsedPropertyHead
{
    std::string name;
    std::string description;
    std::vector<std::string> attributes;
};
} // namespace Glintwork
}

%code {
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ParseShader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <cstdio>
#include <cstring>

using namespace Glintwork;

namespace
{
std::string TakeString(char* text)
{
    std::string result(text != nullptr ? text : "");
    ParserStrFree(text);
    return result;
}

std::string UpperCase(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return text;
}

ParserShaderState& Current()
{
    return *g_StateStack.back();
}

void PushState()
{
    g_StateStack.push_back(new ParserShaderState(Current()));
}

void PopState()
{
    delete g_StateStack.back();
    g_StateStack.pop_back();
}

void AddMessage(const std::string& message, bool warning)
{
    if (g_ParserCurrentErrors != nullptr)
        g_ParserCurrentErrors->AddShaderError(message, GetParserLine(), warning, false);
}

FloatVal ToFloatVal(const ParsedFloat& value)
{
    FloatVal result;
    result.val = value.val;
    result.name.index = value.name;
    return result;
}

VectorVal ToVectorVal(const ParsedVector& value)
{
    VectorVal result;
    for (int i = 0; i < 4; ++i)
        result.val[i] = ToFloatVal(value.val[i]);
    result.name.index = value.name;
    return result;
}

ParsedFloat Constant(float value)
{
    return ParsedFloat{value, -1};
}

ParsedFloat Named(char* text)
{
    FastPropertyName name;
    name.Init(text != nullptr ? text : "");
    ParserStrFree(text);
    return ParsedFloat{0.0f, name.index};
}

int ProgramSlot(const std::string& type)
{
    static const char* const kTypes[] = {"vp", "fp", "gp", "hp", "dp"};
    for (int i = 0; i < 5; ++i)
        if (type == kTypes[i])
            return i + 1;
    return -1;
}

UInt32 CombinerWord(int scale, int a, int op, int b)
{
    return ((UInt32)scale << 24) | ((UInt32)a << 16) | ((UInt32)op << 8) | (UInt32)b;
}

int Truncate(float value)
{
    // Outside input: numbers beyond the int range saturate instead of overflowing.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return (-2147483647 - 1);
    return (int)value;
}

void InsertKeepingExisting(ShaderTagMap& into, const ShaderTagMap& tags)
{
    for (const ShaderTagMap::value_type& tag : tags)
        into.insert(tag);
}

ParsedVector WholeVector(char* text)
{
    ParsedVector result;
    for (ParsedFloat& component : result.val)
        component = Constant(0.0f);
    result.name = Named(text).name;
    return result;
}
} // namespace
}

%union {
    int intVal;
    float floatVal;
    bool boolVal;
    char* strVal;
    Glintwork::ParsedFloat fval;
    Glintwork::ParsedVector vval;
    Glintwork::ParsedVector4 vec4;
    Glintwork::ParsedPropertyHead* propHead;
    Glintwork::ParserProperties* properties;
    std::vector<std::string>* strList;
    Glintwork::ShaderTagMap* tags;
    Glintwork::ParserSubShader* subShader;
    std::vector<Glintwork::ParserBasePass*>* passList;
    Glintwork::ParserBasePass* pass;
    Glintwork::ParserGrabPass* grabPass;
    Glintwork::ParserProgram* program;
    Glintwork::ParserSubProgram* subProgram;
    Glintwork::ParserBindChannels* bindChannels;
    std::vector<Glintwork::ParserSetTexture>* stages;
    Glintwork::ParserSetTexture* stage;
}

%token <strVal> T_IDENTIFIER T_STRING T_BRACKETNAME
%token <floatVal> T_NUMBER
%token <intVal> T_CULLMODE T_BLENDFACTOR T_BLENDOP_VALUE T_CMPFUNC T_STENCILOP T_FOGMODE T_TEXGENMODE
%token <intVal> T_COLORMASK_VALUE T_CHANNEL T_COMBINER_SOURCE T_TEXDIM T_COLORMATERIAL_MODE
%token T_PROPERTIES T_RANGE T_BIND T_BINDCHANNELS T_TAGS T_LOD T_SHADER T_SUBSHADER T_CATEGORY
%token T_FALLBACK T_DEPENDENCY T_CUSTOMEDITOR T_TRUE T_FALSE T_SEPARATESPECULAR T_OFFSET T_NAME
%token T_ZWRITE T_ZTEST T_ALPHATEST T_FOG T_STENCIL T_COLORMASK T_ALPHATOMASK T_CULL T_MATERIAL
%token T_AMBIENT T_DIFFUSE T_SPECULAR T_EMISSION T_SHININESS T_BLEND T_BLENDOP T_COLORMATERIAL
%token T_COLOR T_LIGHTING T_PASS T_GRABPASS T_USEPASS T_PROGRAM T_SUBPROGRAM T_GPUPROGRAMID
%token T_SETTEXTURE T_FLOAT T_VECTOR T_MATRIX T_MATRIXHALF T_KEYWORDS T_CONSTBUFFER T_BINDCB
%token T_SETBUFFER T_VECTORINT T_SCALARINT T_VECTORBOOL T_SCALARBOOL T_VECTORHALF T_SCALARHALF
%token T_VECTORSHORT T_SCALARSHORT T_CONSTANTCOLOR T_COMBINE T_ONE T_QUAD T_DOUBLE T_LERP T_DOT3
%token T_DOT3RGBA T_LIGHTMAPMODE T_TEXGEN T_MODE T_DENSITY T_REF T_READMASK T_WRITEMASK T_COMP
%token T_COMPFRONT T_COMPBACK T_STENCILPASS T_FAIL T_ZFAIL T_PASSFRONT T_FAILFRONT T_ZFAILFRONT
%token T_PASSBACK T_FAILBACK T_ZFAILBACK

%type <properties> propertiesBlock propertyList
%type <propHead> propertyHead
%type <strList> attributes keywordList
%type <vec4> vectorConstant
%type <tags> tagList
%type <subShader> subShader
%type <passList> passList
%type <pass> pass
%type <grabPass> grabPassBody
%type <program> subProgramList
%type <subProgram> subProgramBody
%type <bindChannels> bindList
%type <stages> textureStages
%type <stage> textureStage stageCommands
%type <fval> floatValue blendFactorValue blendOpValue colorMaskValue cmpValue stencilOpValue cullValue switchValue
%type <vval> colorValue
%type <boolVal> onOff
%type <intVal> combineSource combineScale combineOp combineExpr

%destructor { ParserStrFree($$); } <strVal>
%destructor { delete $$; } <properties> <propHead> <strList> <tags> <subShader> <passList> <pass> <grabPass>
%destructor { delete $$; } <program> <subProgram> <bindChannels> <stages> <stage>

%%

shader
    : T_SHADER T_STRING
        {
            g_LastParsedShaderName = TakeString($2);
            $2 = nullptr;
            g_ParserCurrentShader->m_Name = g_LastParsedShaderName;
        }
      '{' propertiesBlock
        {
            if ($5 != nullptr)
            {
                g_ParserCurrentShader->m_PropertyList = std::move(*$5);
                delete $5;
                $5 = nullptr;
            }
        }
      shaderBody '}'
    ;

shaderBody
    : %empty
    | shaderBody subShader { g_ParserCurrentShader->m_SubShaders.push_back($2); }
    | shaderBody category
    | shaderBody fallbackCommand
    | shaderBody customEditorCommand
    ;

category
    : T_CATEGORY '{' { PushState(); } stateCommands shaderBody '}' { PopState(); }
    ;

subShader
    : T_SUBSHADER '{' { PushState(); } passList '}'
        {
            ParserSubShader* subShader = new ParserSubShader();
            subShader->m_Tags = Current().m_StateTags;
            subShader->m_LOD = Current().m_StateLOD;
            subShader->m_Passes = std::move(*$4);
            delete $4;
            PopState();
            $$ = subShader;
        }
    ;

fallbackCommand
    : T_FALLBACK T_STRING { g_ParserCurrentShader->m_FallbackName = TakeString($2); }
    | T_FALLBACK T_STRING ',' T_NUMBER { g_ParserCurrentShader->m_FallbackName = TakeString($2); }
    | T_FALLBACK T_FALSE { g_ParserCurrentShader->m_FallbackOff = true; }
    | T_DEPENDENCY T_STRING '=' T_STRING
        {
            std::string dependency = TakeString($2);
            g_ParserCurrentShader->m_Dependencies.emplace_back(dependency, TakeString($4));
        }
    ;

customEditorCommand
    : T_CUSTOMEDITOR T_STRING { g_ParserCurrentShader->m_CustomEditorName = TakeString($2); }
    ;

passList
    : stateCommands pass { $$ = new std::vector<ParserBasePass*>(1, $2); }
    | passList stateCommands pass { $$ = $1; $$->push_back($3); }
    ;

pass
    : T_PASS '{' { PushState(); } stateCommands textureStages '}'
        {
            ParserPass* pass = new ParserPass();
            pass->m_State = Current();
            pass->m_TextureStages = std::move(*$5);
            delete $5;
            for (int i = 0; i < kParserProgramSlotCount; ++i)
            {
                pass->m_Programs[i] = g_CurrentPrograms[i];
                g_CurrentPrograms[i] = nullptr;
            }
            PopState();
            $$ = pass;
        }
    | T_GRABPASS '{' grabPassBody '}' { $$ = $3; }
    | T_USEPASS T_STRING
        {
            ParserUsePass* pass = new ParserUsePass();
            pass->m_Name = TakeString($2);
            $$ = pass;
        }
    ;

grabPassBody
    : %empty { $$ = new ParserGrabPass(); }
    | grabPassBody T_TAGS '{' tagList '}' { $$ = $1; InsertKeepingExisting($$->m_Tags, *$4); delete $4; }
    | grabPassBody T_NAME T_STRING { $$ = $1; $$->m_Name = UpperCase(TakeString($3)); }
    | grabPassBody T_STRING { $$ = $1; $$->m_GrabTextureName = TakeString($2); }
    ;

propertiesBlock
    : %empty { $$ = nullptr; }
    | T_PROPERTIES '{' propertyList '}' { $$ = $3; }
    ;

propertyHead
    : attributes T_IDENTIFIER '(' T_STRING ','
        {
            $$ = new ParsedPropertyHead();
            $$->attributes = std::move(*$1);
            delete $1;
            $$->name = TakeString($2);
            $$->description = TakeString($4);
        }
    ;

propertyList
    : %empty { $$ = new ParserProperties(); }
    | propertyList propertyHead T_COLOR ')' '=' vectorConstant
        {
            $$ = $1;
            $$->AddColorProperty($2->name, $2->description, $2->attributes, Vector4f($6.x, $6.y, $6.z, $6.w));
            delete $2;
        }
    | propertyList propertyHead T_FLOAT ')' '=' vectorConstant
        {
            $$ = $1;
            $$->AddVectorProperty($2->name, $2->description, $2->attributes, Vector4f($6.x, $6.y, $6.z, $6.w));
            delete $2;
        }
    | propertyList propertyHead T_VECTOR ')' '=' vectorConstant
        {
            $$ = $1;
            $$->AddVectorProperty($2->name, $2->description, $2->attributes, Vector4f($6.x, $6.y, $6.z, $6.w));
            delete $2;
        }
    | propertyList propertyHead T_FLOAT ')' '=' T_NUMBER
        {
            $$ = $1;
            $$->AddFloatProperty($2->name, $2->description, $2->attributes, $6);
            delete $2;
        }
    | propertyList propertyHead T_RANGE '(' T_NUMBER ',' T_NUMBER ')' ')' '=' T_NUMBER
        {
            $$ = $1;
            $$->AddRangeProperty($2->name, $2->description, $2->attributes, $11, $5, $7);
            delete $2;
        }
    | propertyList propertyHead T_TEXDIM ')' '=' T_STRING
        {
            $$ = $1;
            ParserTextureProperty texture;
            texture.m_DefaultTextureName = TakeString($6);
            texture.m_TextureDimension = (TextureDimension)$3;
            $$->AddTextureProperty($2->name, $2->description, $2->attributes, texture);
            delete $2;
        }
    | propertyList propertyHead T_TEXDIM ')' '=' T_STRING '{' textureOptions '}'
        {
            $$ = $1;
            ParserTextureProperty texture;
            texture.m_DefaultTextureName = TakeString($6);
            texture.m_TextureDimension = (TextureDimension)$3;
            $$->AddTextureProperty($2->name, $2->description, $2->attributes, texture);
            delete $2;
        }
    ;

attributes
    : %empty { $$ = new std::vector<std::string>(); }
    | attributes T_BRACKETNAME { $$ = $1; $$->push_back(TakeString($2)); }
    ;

vectorConstant
    : '(' T_NUMBER ',' T_NUMBER ',' T_NUMBER ',' T_NUMBER ')' { $$ = ParsedVector4{$2, $4, $6, $8}; }
    | '(' T_NUMBER ',' T_NUMBER ',' T_NUMBER ')' { $$ = ParsedVector4{$2, $4, $6, 1.0f}; }
    ;

textureOptions
    : %empty
    | textureOptions T_TEXDIM
    | textureOptions T_TEXGEN T_TEXGENMODE { AddMessage("Fixed function TexGen used; it doesn't do anything now", true); }
    | textureOptions T_MATRIX T_BRACKETNAME
        {
            AddMessage("Fixed function texture matrix '" + TakeString($3) + "' used; they don't do anything now", true);
        }
    | textureOptions T_LIGHTMAPMODE
    ;

tagList
    : %empty { $$ = new ShaderTagMap(); }
    | tagList T_IDENTIFIER '=' T_IDENTIFIER
        {
            $$ = $1;
            const int key = GetShaderTagID(TakeString($2));
            (*$$)[key] = GetShaderTagID(TakeString($4));
        }
    | tagList T_STRING '=' T_STRING
        {
            $$ = $1;
            const int key = GetShaderTagID(TakeString($2));
            (*$$)[key] = GetShaderTagID(TakeString($4));
        }
    ;

stateCommands
    : %empty
    | stateCommands stateCommand
    ;

stateCommand
    : T_LOD T_NUMBER { Current().m_StateLOD = Truncate($2); }
    | T_NAME T_STRING { Current().m_PassName = UpperCase(TakeString($2)); }
    | T_TAGS '{' tagList '}' { InsertKeepingExisting(Current().m_StateTags, *$3); delete $3; }
    | T_GPUPROGRAMID T_NUMBER { Current().m_GpuProgramID = Truncate($2); }
    | T_PROGRAM T_STRING '{' subProgramList '}'
        {
            const std::string type = TakeString($2);
            const int slot = ProgramSlot(type);
            if (slot == -1)
            {
                AddMessage("Shader program had errors", false);
                delete $4;
            }
            else
            {
                if (g_CurrentPrograms[slot] != nullptr)
                {
                    AddMessage("Shader program of type '" + type + "' already exists", false);
                    delete g_CurrentPrograms[slot];
                }
                g_CurrentPrograms[slot] = $4;
            }
        }
    | renderStateCommand
    ;

subProgramList
    : %empty { $$ = new ParserProgram(); }
    | subProgramList T_SUBPROGRAM T_STRING '{'
        { s_IgnoreCurrentSubProgram = ComputeIgnoreCurrentSubProgram(g_ParserCurrentRendererType, $3); }
      subProgramBody '}'
        {
            $$ = $1;
            if ($6 != nullptr)
                $$->m_SubPrograms.push_back($6);
            s_IgnoreCurrentSubProgram = false;
            ParserStrFree($3);
        }
    | subProgramList T_SUBPROGRAM '{' subProgramBody '}'
        {
            $$ = $1;
            if ($4 != nullptr)
                $$->m_SubPrograms.push_back($4);
            s_IgnoreCurrentSubProgram = false;
        }
    ;

subProgramBody
    : %empty { $$ = s_IgnoreCurrentSubProgram ? nullptr : new ParserSubProgram(); }
    | subProgramBody T_STRING
        {
            $$ = $1;
            std::string text = TakeString($2);
            if ($$ != nullptr)
                $$->m_ProgramText = std::move(text);
        }
    | subProgramBody T_BIND T_STRING T_CHANNEL
        {
            $$ = $1;
            const int channel = GetShaderChannelFromName(TakeString($3));
            if ($$ != nullptr)
                $$->m_BindChannels.Bind(channel, $4, false, g_ParserCurrentErrors);
        }
    | subProgramBody T_FLOAT T_NUMBER T_BRACKETNAME
        {
            $$ = $1;
            std::string name = TakeString($4);
            if ($$ != nullptr)
                $$->AddVectorParam(kShaderParamFloat, Truncate($3), 1, name);
        }
    | subProgramBody T_VECTOR T_NUMBER T_BRACKETNAME
        {
            $$ = $1;
            std::string name = TakeString($4);
            if ($$ != nullptr)
                $$->AddVectorParam(kShaderParamFloat, Truncate($3), 4, name);
        }
    | subProgramBody T_VECTOR T_NUMBER T_BRACKETNAME T_NUMBER
        {
            $$ = $1;
            std::string name = TakeString($4);
            if ($$ != nullptr)
                $$->AddVectorParam(kShaderParamFloat, Truncate($3), Truncate($5), name);
        }
    | subProgramBody scalarKind T_NUMBER T_BRACKETNAME
        {
            $$ = $1;
            std::string name = TakeString($4);
            if ($$ != nullptr)
                $$->AddVectorParam((ShaderParamType)$<intVal>2, Truncate($3), 1, name);
        }
    | subProgramBody vectorKind T_NUMBER T_BRACKETNAME T_NUMBER
        {
            $$ = $1;
            std::string name = TakeString($4);
            if ($$ != nullptr)
                $$->AddVectorParam((ShaderParamType)$<intVal>2, Truncate($3), Truncate($5), name);
        }
    | subProgramBody matrixKind T_NUMBER T_BRACKETNAME
        {
            $$ = $1;
            std::string name = TakeString($4);
            if ($$ != nullptr)
                $$->AddMatrixParam((ShaderParamType)$<intVal>2, Truncate($3), name, 4);
        }
    | subProgramBody matrixKind T_NUMBER T_BRACKETNAME T_NUMBER
        {
            $$ = $1;
            std::string name = TakeString($4);
            if ($$ != nullptr)
                $$->AddMatrixParam((ShaderParamType)$<intVal>2, Truncate($3), name, Truncate($5));
        }
    | subProgramBody T_SETTEXTURE T_NUMBER T_BRACKETNAME T_TEXDIM T_NUMBER
        {
            $$ = $1;
            std::string name = TakeString($4);
            if ($$ != nullptr)
                $$->AddTextureParam(Truncate($3), name, (TextureDimension)$5, Truncate($6));
        }
    | subProgramBody T_SETTEXTURE T_NUMBER T_BRACKETNAME T_TEXDIM
        {
            $$ = $1;
            std::string name = TakeString($4);
            if ($$ != nullptr)
                $$->AddTextureParam(Truncate($3), name, (TextureDimension)$5, Truncate($3));
        }
    | subProgramBody T_SETTEXTURE T_BRACKETNAME T_TEXDIM
        {
            $$ = $1;
            std::string name = TakeString($3);
            if ($$ != nullptr)
            {
                const int index = (int)$$->m_TextureParams.size();
                $$->AddTextureParam(index, name, (TextureDimension)$4, index);
            }
        }
    | subProgramBody T_KEYWORDS '{' keywordList '}'
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->SetKeywords(*$4);
            delete $4;
        }
    | subProgramBody T_CONSTBUFFER T_STRING T_NUMBER
        {
            $$ = $1;
            std::string name = TakeString($3);
            if ($$ != nullptr)
                $$->SetConstBuffer(name, Truncate($4));
        }
    | subProgramBody T_BINDCB T_STRING T_NUMBER
        {
            $$ = $1;
            std::string name = TakeString($3);
            if ($$ != nullptr)
                $$->BindCB(name, Truncate($4));
        }
    | subProgramBody T_SETBUFFER T_NUMBER T_BRACKETNAME
        {
            $$ = $1;
            std::string name = TakeString($4);
            if ($$ != nullptr)
                $$->AddBufferParam(Truncate($3), name);
        }
    ;

scalarKind
    : T_SCALARINT { $<intVal>$ = 1; }
    | T_SCALARBOOL { $<intVal>$ = 2; }
    | T_SCALARHALF { $<intVal>$ = 3; }
    | T_SCALARSHORT { $<intVal>$ = 4; }
    ;

vectorKind
    : T_VECTORINT { $<intVal>$ = 1; }
    | T_VECTORBOOL { $<intVal>$ = 2; }
    | T_VECTORHALF { $<intVal>$ = 3; }
    | T_VECTORSHORT { $<intVal>$ = 4; }
    ;

matrixKind
    : T_MATRIX { $<intVal>$ = 0; }
    | T_MATRIXHALF { $<intVal>$ = 3; }
    ;

keywordList
    : %empty { $$ = new std::vector<std::string>(); }
    | keywordList T_STRING { $$ = $1; $$->push_back(TakeString($2)); }
    ;

/* Render-state commands */

floatValue
    : T_NUMBER { $$ = Constant($1); }
    | T_BRACKETNAME { $$ = Named($1); }
    ;
blendFactorValue
    : T_BRACKETNAME { $$ = Named($1); }
    | T_BLENDFACTOR { $$ = Constant((float)$1); }
    ;
blendOpValue
    : T_BRACKETNAME { $$ = Named($1); }
    | T_BLENDOP_VALUE { $$ = Constant((float)$1); }
    ;
colorMaskValue
    : T_BRACKETNAME { $$ = Named($1); }
    | T_COLORMASK_VALUE { $$ = Constant((float)$1); }
    | T_FALSE { $$ = Constant(0.0f); }
    ;
cmpValue
    : T_BRACKETNAME { $$ = Named($1); }
    | T_CMPFUNC { $$ = Constant((float)$1); }
    ;
stencilOpValue
    : T_BRACKETNAME { $$ = Named($1); }
    | T_STENCILOP { $$ = Constant((float)$1); }
    ;
cullValue
    : T_BRACKETNAME { $$ = Named($1); }
    | T_CULLMODE { $$ = Constant((float)$1); }
    ;
switchValue
    : T_BRACKETNAME { $$ = Named($1); }
    | T_TRUE { $$ = Constant(1.0f); }
    | T_FALSE { $$ = Constant(0.0f); }
    ;
onOff
    : T_TRUE { $$ = true; }
    | T_FALSE { $$ = false; }
    ;
colorValue
    : '(' floatValue ',' floatValue ',' floatValue ',' floatValue ')'
        { $$.val[0] = $2; $$.val[1] = $4; $$.val[2] = $6; $$.val[3] = $8; $$.name = -1; }
    | '(' floatValue ',' floatValue ',' floatValue ')'
        { $$.val[0] = $2; $$.val[1] = $4; $$.val[2] = $6; $$.val[3] = Constant(1.0f); $$.name = -1; }
    | T_BRACKETNAME { $$ = WholeVector($1); }
    ;

renderStateCommand
    : T_ZTEST cmpValue { Current().m_ZTest = ToFloatVal($2); }
    | T_ZTEST T_TRUE { Current().m_ZTest = ToFloatVal(Constant(4.0f)); }
    | T_ZTEST T_FALSE { Current().m_ZTest = ToFloatVal(Constant(0.0f)); }
    | T_ZWRITE switchValue { Current().m_ZWrite = ToFloatVal($2); }
    | T_ALPHATEST cmpValue floatValue
        { Current().m_AlphaTestFunc = ToFloatVal($2); Current().m_AlphaTestRef = ToFloatVal($3); }
    | T_ALPHATEST T_TRUE floatValue
        { Current().m_AlphaTestFunc = ToFloatVal(Constant(4.0f)); Current().m_AlphaTestRef = ToFloatVal($3); }
    | T_ALPHATEST T_FALSE { Current().m_AlphaTestFunc = ToFloatVal(Constant(0.0f)); }
    | T_CULL cullValue { Current().m_Cull = ToFloatVal($2); }
    | T_CULL T_FALSE { Current().m_Cull = ToFloatVal(Constant(0.0f)); }
    | T_OFFSET floatValue ',' floatValue
        { Current().m_OffsetFactor = ToFloatVal($2); Current().m_OffsetUnits = ToFloatVal($4); }
    | T_BLEND blendFactorValue blendFactorValue ',' blendFactorValue blendFactorValue
        {
            Current().m_SrcBlend = ToFloatVal($2);
            Current().m_DstBlend = ToFloatVal($3);
            Current().m_SrcBlendAlpha = ToFloatVal($5);
            Current().m_DstBlendAlpha = ToFloatVal($6);
        }
    | T_BLEND blendFactorValue blendFactorValue
        {
            Current().m_SrcBlend = Current().m_SrcBlendAlpha = ToFloatVal($2);
            Current().m_DstBlend = Current().m_DstBlendAlpha = ToFloatVal($3);
        }
    | T_BLEND T_FALSE
        {
            Current().m_SrcBlend = Current().m_SrcBlendAlpha = ToFloatVal(Constant(1.0f));
            Current().m_DstBlend = Current().m_DstBlendAlpha = ToFloatVal(Constant(0.0f));
        }
    | T_BLENDOP blendOpValue ',' blendOpValue
        { Current().m_BlendOp = ToFloatVal($2); Current().m_BlendOpAlpha = ToFloatVal($4); }
    | T_BLENDOP blendOpValue { Current().m_BlendOp = Current().m_BlendOpAlpha = ToFloatVal($2); }
    | T_COLORMASK colorMaskValue { Current().m_ColorMask = ToFloatVal($2); }
    | T_ALPHATOMASK switchValue { Current().m_AlphaToMask = ToFloatVal($2); }
    | T_COLOR colorValue { Current().m_Color = ToVectorVal($2); }
    | T_LIGHTING onOff { Current().m_Lighting = $2; }
    | T_SEPARATESPECULAR onOff { Current().m_SeparateSpecular = $2; }
    | T_COLORMATERIAL T_COLORMATERIAL_MODE { Current().m_ColorMaterial = $2; }
    | T_BINDCHANNELS '{' bindList '}' { Current().m_BindChannels.MergeWith(*$3); delete $3; }
    | T_MATERIAL '{' { PushState(); } materialCommands '}'
        {
            const ParserShaderState block = Current();
            PopState();
            ParserShaderState& state = Current();
            state.m_Diffuse = block.m_Diffuse;
            state.m_Ambient = block.m_Ambient;
            state.m_Specular = block.m_Specular;
            state.m_Emission = block.m_Emission;
            state.m_Shininess = block.m_Shininess;
        }
    | T_FOG '{' { PushState(); } fogCommands '}'
        {
            const ParserShaderState block = Current();
            PopState();
            ParserShaderState& state = Current();
            state.m_FogStart = block.m_FogStart;
            state.m_FogEnd = block.m_FogEnd;
            state.m_FogDensity = block.m_FogDensity;
            state.m_FogColor = block.m_FogColor;
            state.m_FogMode = block.m_FogMode;
        }
    | T_STENCIL '{' { PushState(); } stencilCommands '}'
        {
            const ParserShaderState block = Current();
            PopState();
            ParserShaderState& state = Current();
            state.m_StencilPass = block.m_StencilPass;
            state.m_StencilFail = block.m_StencilFail;
            state.m_StencilZFail = block.m_StencilZFail;
            state.m_StencilComp = block.m_StencilComp;
            state.m_StencilPassFront = block.m_StencilPassFront;
            state.m_StencilFailFront = block.m_StencilFailFront;
            state.m_StencilZFailFront = block.m_StencilZFailFront;
            state.m_StencilCompFront = block.m_StencilCompFront;
            state.m_StencilPassBack = block.m_StencilPassBack;
            state.m_StencilFailBack = block.m_StencilFailBack;
            state.m_StencilZFailBack = block.m_StencilZFailBack;
            state.m_StencilCompBack = block.m_StencilCompBack;
            state.m_StencilReadMask = block.m_StencilReadMask;
            state.m_StencilWriteMask = block.m_StencilWriteMask;
            state.m_StencilRef = block.m_StencilRef;
        }
    ;

bindList
    : T_BIND T_STRING ',' T_CHANNEL
        {
            $$ = new ParserBindChannels();
            $$->Bind(GetShaderChannelFromName(TakeString($2)), $4, true, g_ParserCurrentErrors);
        }
    | bindList T_BIND T_STRING ',' T_CHANNEL
        {
            $$ = $1;
            $$->Bind(GetShaderChannelFromName(TakeString($3)), $5, true, g_ParserCurrentErrors);
        }
    ;

materialCommands
    : %empty
    | materialCommands T_AMBIENT colorValue { Current().m_Ambient = ToVectorVal($3); }
    | materialCommands T_DIFFUSE colorValue { Current().m_Diffuse = ToVectorVal($3); }
    | materialCommands T_SPECULAR colorValue { Current().m_Specular = ToVectorVal($3); }
    | materialCommands T_EMISSION colorValue { Current().m_Emission = ToVectorVal($3); }
    | materialCommands T_SHININESS floatValue { Current().m_Shininess = ToFloatVal($3); }
    ;

fogCommands
    : %empty
    | fogCommands T_COLOR colorValue { Current().m_FogColor = ToVectorVal($3); }
    | fogCommands T_MODE T_FOGMODE { Current().m_FogMode = $3; }
    | fogCommands T_DENSITY floatValue { Current().m_FogDensity = ToFloatVal($3); }
    | fogCommands T_RANGE floatValue ',' floatValue
        { Current().m_FogStart = ToFloatVal($3); Current().m_FogEnd = ToFloatVal($5); }
    ;

stencilCommands
    : %empty
    | stencilCommands T_REF floatValue { Current().m_StencilRef = ToFloatVal($3); }
    | stencilCommands T_READMASK floatValue { Current().m_StencilReadMask = ToFloatVal($3); }
    | stencilCommands T_WRITEMASK floatValue { Current().m_StencilWriteMask = ToFloatVal($3); }
    | stencilCommands T_COMP cmpValue { Current().m_StencilComp = ToFloatVal($3); }
    | stencilCommands T_COMPFRONT cmpValue { Current().m_StencilCompFront = ToFloatVal($3); }
    | stencilCommands T_COMPBACK cmpValue { Current().m_StencilCompBack = ToFloatVal($3); }
    | stencilCommands T_STENCILPASS stencilOpValue { Current().m_StencilPass = ToFloatVal($3); }
    | stencilCommands T_FAIL stencilOpValue { Current().m_StencilFail = ToFloatVal($3); }
    | stencilCommands T_ZFAIL stencilOpValue { Current().m_StencilZFail = ToFloatVal($3); }
    | stencilCommands T_PASSFRONT stencilOpValue { Current().m_StencilPassFront = ToFloatVal($3); }
    | stencilCommands T_FAILFRONT stencilOpValue { Current().m_StencilFailFront = ToFloatVal($3); }
    | stencilCommands T_ZFAILFRONT stencilOpValue { Current().m_StencilZFailFront = ToFloatVal($3); }
    | stencilCommands T_PASSBACK stencilOpValue { Current().m_StencilPassBack = ToFloatVal($3); }
    | stencilCommands T_FAILBACK stencilOpValue { Current().m_StencilFailBack = ToFloatVal($3); }
    | stencilCommands T_ZFAILBACK stencilOpValue { Current().m_StencilZFailBack = ToFloatVal($3); }
    ;

/* Texture stages */

textureStages
    : %empty { $$ = new std::vector<ParserSetTexture>(); }
    | textureStages textureStage { $$ = $1; $$->push_back(*$2); delete $2; }
    ;

textureStage
    : T_SETTEXTURE T_BRACKETNAME
        {
            $$ = new ParserSetTexture();
            $$->m_TextureName.index = Named($2).name;
        }
    | T_SETTEXTURE T_BRACKETNAME '{' stageCommands '}'
        {
            $$ = $4;
            $$->m_TextureName.index = Named($2).name;
        }
    ;

stageCommands
    : %empty { $$ = new ParserSetTexture(); }
    | stageCommands T_CONSTANTCOLOR colorValue
        { $$ = $1; $$->m_ConstantColor = ToVectorVal($3); $$->m_HasConstantColor = true; }
    | stageCommands T_COMBINE combineExpr
        { $$ = $1; $$->m_ColorCombiner = $$->m_AlphaCombiner = (UInt32)$3; }
    | stageCommands T_COMBINE combineExpr ',' combineExpr
        { $$ = $1; $$->m_ColorCombiner = (UInt32)$3; $$->m_AlphaCombiner = (UInt32)$5 | 0x00040004u; }
    | stageCommands T_MATRIX T_BRACKETNAME
        {
            $$ = $1;
            const std::string name = TakeString($3);
            if (name == "orvex_LightmapMatrix")
                $$->m_UsesLightmapMatrix = true;
            else
                AddMessage("Fixed function texture matrix '" + name + "' used; they don't do anything now", true);
        }
    ;

combineSource
    : T_ONE '-' T_COMBINER_SOURCE { $$ = $3 + 8; }
    | T_COMBINER_SOURCE { $$ = $1; }
    ;

combineScale
    : %empty { $$ = 1; }
    | T_DOUBLE { $$ = 2; }
    | T_QUAD { $$ = 4; }
    ;

combineOp
    : '+' { $$ = 2; }
    | '+' '-' { $$ = 2; AddMessage("Support for SetTexture combiner +- has been removed", true); }
    | '-' { $$ = 4; }
    | T_DOT3 { $$ = 2; AddMessage("Support for SetTexture combiner dot3 has been removed", true); }
    | T_DOT3RGBA { $$ = 2; AddMessage("Support for SetTexture combiner dot3rgba has been removed", true); }
    | T_LERP '(' combineSource ')' { $$ = 0x80 + $3; }
    ;

combineExpr
    : combineSource combineOp combineSource combineScale { $$ = (int)CombinerWord($4, $1, $2, $3); }
    | combineSource combineScale { $$ = (int)CombinerWord($2, $1, 0, 0); }
    | combineSource '*' combineSource combineScale { $$ = (int)CombinerWord($4, $1, 1, $3); }
    | combineSource '*' combineSource '+' combineSource combineScale
        { $$ = (int)CombinerWord($6, $1, 0xA0 + $3, $5); }
    | combineSource '*' combineSource '+' '-' combineSource combineScale
        {
            AddMessage("Support for SetTexture combiner *+- has been removed", true);
            $$ = (int)CombinerWord($7, $1, 0xA0 + $3, $6);
        }
    | combineSource '*' combineSource '-' combineSource combineScale
        {
            AddMessage("Support for SetTexture combiner *- has been removed", true);
            $$ = (int)CombinerWord($6, $1, 0xA0 + $3, $5);
        }
    ;

%%

void yyerror(const char* message)
{
    if (g_ParserCurrentErrors == nullptr)
        return;
    char text[256];
    snprintf(text, sizeof(text), "Parse error: %s", message);
    g_ParserCurrentErrors->AddShaderError(text, Glintwork::GetParserLine(), false, false);
}
