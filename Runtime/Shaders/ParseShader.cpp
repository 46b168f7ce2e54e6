/*
 * Turns shader text into a runtime IntShader in two stages. PreParseShader sets up the parser
 * globals, runs yyparse and returns a ParserShader tree; ParseShader hands that tree to the
 * builders, which work down from shader to subshader, pass, program and subprogram. The parse
 * state lives in globals, so one parse must end before another starts, on any thread. The renderer
 * type outlives the parse because the program builders read it. While a pass is built, the
 * property names it uses are gathered in its own PropertyNamesSet.
 */
#include "Runtime/Shaders/ParseShader.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderParser.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"

#include <climits>
#include <cstring>

namespace Glintwork
{
ParserShader* g_ParserCurrentShader = nullptr;
ShaderErrors* g_ParserCurrentErrors = nullptr;
int g_ParserCurrentRendererType = 0;
// The stack owns its states; PreParseShader puts the default state at the bottom before the
// grammar runs.
std::vector<ParserShaderState*> g_StateStack;
// ReleaseParseState deletes whatever is still in these slots, so a program that has been given to
// another owner must be cleared from its slot or it would be deleted twice.
ParserProgram* g_CurrentPrograms[kParserProgramSlotCount] = {};
bool s_IgnoreCurrentSubProgram = false;
// Set only while PreParseShader is parsing. ParserStrDup and ParserStrFree pick their heap by
// whether it is null.
StackAllocator* g_ParserAllocator = nullptr;

namespace
{
enum
{
    kParserStringStorageBytes = 32768,
    kRendererWithoutGraphics = 4,
    kRendererWithoutBindings = 15,
    kShadowsNativeKeyword = 11,
    kScalarValueBytes = 4,
    kVectorValueBytes = 16,
    kTextureValueBytes = 12,
};

const char* RendererWord(int renderer)
{
    switch (renderer)
    {
        case 0: return "opengl";
        case 1: return "d3d9";
        case 2: return "d3d11";
        case 3: return "ps3";
        case 6: return "xbox360";
        // The trailing space is part of the search word: without it, strstr would also find "gles"
        // inside a longer word such as "gles3".
        case 8: return "gles ";
        case 12: return "psp2";
        case 13: return "ps4";
        case 14: return "xboxone";
        default: return nullptr;
    }
}

// Builds a plain number. The index -1 marks it as having no property name, which is what CopyFloat
// and IsConstant test for.
FloatVal Constant(float value)
{
    FloatVal result;
    result.val = value;
    result.name.index = -1;
    return result;
}

FloatVal NamedConstant(const char* name)
{
    FloatVal result = Constant(0.0f);
    result.name.Init(name);
    return result;
}

// Also clears the name of the whole vector, so a caller that wants a named vector must set the
// name after this call, as CopyVector does.
void SetVector(VectorVal& value, float x, float y, float z, float w)
{
    value.val[0] = Constant(x);
    value.val[1] = Constant(y);
    value.val[2] = Constant(z);
    value.val[3] = Constant(w);
    value.name.index = -1;
}

// A name counts when it is set and not built in.
void CollectName(PropertyNamesSet* names, FastPropertyName name, int size)
{
    // A null set is accepted and simply turns collecting off.
    if (names == nullptr || !name.IsValid() || name.IsBuiltin())
        return;
    names->Add(name.index, size);
}

void CollectFloat(PropertyNamesSet* names, const FloatVal& value)
{
    CollectName(names, value.name, kScalarValueBytes);
}

// Looks at the vector's own name and at its four components. After CopyVector these never overlap,
// because a named vector has its components reset to unnamed zeros.
void CollectVector(PropertyNamesSet* names, const VectorVal& value)
{
    CollectName(names, value.name, kVectorValueBytes);
    for (const FloatVal& component : value.val)
        CollectFloat(names, component);
}

// A constant keeps its value only without a name; a whole-vector name replaces the components.
FloatVal CopyFloat(const FloatVal& value)
{
    // For example, 3 without a name stays 3, while 3 with a name becomes 0 with that name, so a
    // leftover number cannot make two uses of one property differ.
    FloatVal result = value;
    if (result.name.IsValid())
        result.val = 0.0f;
    return result;
}

VectorVal CopyVector(const VectorVal& value)
{
    VectorVal result;
    if (value.name.IsValid())
    {
        SetVector(result, 0.0f, 0.0f, 0.0f, 0.0f);
        result.name = value.name;
        return result;
    }
    for (int i = 0; i < 4; ++i)
        result.val[i] = CopyFloat(value.val[i]);
    result.name.index = -1;
    return result;
}

void InsertKeepingExisting(ShaderTagMap& into, const ShaderTagMap& tags)
{
    // Map insert never overwrites: a tag already in the target keeps its value.
    for (const ShaderTagMap::value_type& tag : tags)
        into.insert(tag);
}

bool IsConstant(const FloatVal& value, float constant)
{
    // A named value never counts as constant, whatever number is stored beside it, since the
    // property supplies the real value later.
    return !value.name.IsValid() && value.val == constant;
}
} // namespace

// Frees what a parse left in the globals and can be called repeatedly. PreParseShader runs it
// before parsing, for a fresh start, and afterwards, because a parse that stops on an error can
// leave states and programs behind.
void ReleaseParseState()
{
    while (!g_StateStack.empty())
    {
        delete g_StateStack.back();
        g_StateStack.pop_back();
    }
    // Swapping with an empty vector also gives up the capacity, which clear() would keep.
    std::vector<ParserShaderState*>().swap(g_StateStack);
    for (ParserProgram*& program : g_CurrentPrograms)
    {
        delete program;
        program = nullptr;
    }
    s_IgnoreCurrentSubProgram = false;
}

// Copies length bytes and adds the terminator, so the text itself needs none and may point into
// the middle of a buffer. The result must go back through ParserStrFree in the same phase, during
// or outside a parse, as the heap is chosen anew there.
char* ParserStrDup(const char* text, size_t length)
{
    // The storage's headers sit below each piece: pieces keep its default alignment.
    char* copy = g_ParserAllocator != nullptr ? (char*)g_ParserAllocator->Allocate(length + 1, 16)
                                              : (char*)ORVEX_MALLOC(kMemShader, length + 1);
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void ParserStrFree(char* text)
{
    if (text == nullptr)
        return;
    if (g_ParserAllocator != nullptr)
        g_ParserAllocator->Deallocate(text);
    else
        ORVEX_FREE(kMemShader, text);
}

// True when the platform list leaves the renderer out. For "d3d9 d3d11", renderer 2 looks for
// "d3d11" and gives false, while renderer 0 looks for "opengl" and gives true. A null list or a
// renderer without a word gives false, so nothing is ignored.
bool ComputeIgnoreCurrentSubProgram(int renderer, const char* platforms)
{
    const char* word = RendererWord(renderer);
    if (platforms == nullptr || word == nullptr)
        return false;
    return strstr(platforms, word) == nullptr;
}

// Fills the state at the bottom of g_StateStack. All values are unnamed constants except the fog
// colour, start, end and density, which are read from named properties.
void CreateDefaultShaderState(ParserShaderState& state)
{
    state.m_ZTest = Constant(4.0f);
    state.m_ZWrite = Constant(1.0f);
    state.m_AlphaTestFunc = state.m_AlphaTestRef = Constant(0.0f);
    state.m_Shininess = Constant(0.0f);
    state.m_Cull = Constant(2.0f);
    state.m_OffsetFactor = state.m_OffsetUnits = Constant(0.0f);
    state.m_Lighting = state.m_SeparateSpecular = false;
    state.m_AlphaToMask = Constant(0.0f);
    state.m_SrcBlend = state.m_SrcBlendAlpha = Constant(1.0f);
    state.m_DstBlend = state.m_DstBlendAlpha = Constant(0.0f);
    state.m_BlendOp = state.m_BlendOpAlpha = Constant(0.0f);
    state.m_ColorMask = Constant(15.0f);
    // The five material colours start as black with alpha 1, unlike the fog colour below, whose
    // alpha is 0.
    for (VectorVal* color : {&state.m_Color, &state.m_Diffuse, &state.m_Ambient, &state.m_Specular, &state.m_Emission})
        SetVector(*color, 0.0f, 0.0f, 0.0f, 1.0f);
    state.m_StencilComp = state.m_StencilCompFront = state.m_StencilCompBack = Constant(8.0f);
    for (FloatVal* op : {&state.m_StencilPass, &state.m_StencilFail, &state.m_StencilZFail, &state.m_StencilPassFront,
                         &state.m_StencilFailFront, &state.m_StencilZFailFront, &state.m_StencilPassBack,
                         &state.m_StencilFailBack, &state.m_StencilZFailBack})
        *op = Constant(0.0f);
    // 255 has the low eight bits set, so neither stencil mask hides a bit of an eight-bit stencil
    // value.
    state.m_StencilReadMask = state.m_StencilWriteMask = Constant(255.0f);
    state.m_StencilRef = Constant(0.0f);
    state.m_FogMode = -1;
    SetVector(state.m_FogColor, 0.0f, 0.0f, 0.0f, 0.0f);
    // The name has to follow SetVector, which would reset it.
    state.m_FogColor.name.Init("orvex_FogColor");
    state.m_FogStart = NamedConstant("orvex_FogStart");
    state.m_FogEnd = NamedConstant("orvex_FogEnd");
    state.m_FogDensity = NamedConstant("orvex_FogDensity");
    state.m_ColorMaterial = 0;
    state.m_GpuProgramID = -1;
    state.m_StateLOD = 0;
}

// Parses the text into a tree that the caller owns, or returns null when the text is too long or
// yyparse fails. A tree can come back even though the grammar has added errors, so the caller must
// check errors as well.
ParserShader* PreParseShader(const char* text, size_t length, int renderer, ShaderErrors& errors)
{
    // A null text is treated as empty, whatever length was passed.
    if (text == nullptr)
        length = 0;
    // Skips a UTF-8 byte order mark, so a text of 10 bytes that starts with one is parsed as 7.
    // The length test comes first and keeps the three reads inside the text.
    if (length > 2 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
        (unsigned char)text[2] == 0xBF)
    {
        text += 3;
        length -= 3;
    }
    // The scanner counts its input in an int; a longer text is refused rather than cut.
    if (length > (size_t)INT_MAX - 2)
    {
        errors.AddShaderError("Parse error: shader text too long", 0, false, false);
        return nullptr;
    }

    ReleaseParseState();
    g_ParserCurrentRendererType = renderer;
    ParserShaderState* base = new ParserShaderState();
    CreateDefaultShaderState(*base);
    g_StateStack.push_back(base);
    g_ParserCurrentErrors = &errors;
    // Cleared so that a parse which fails early does not leave the previous shader's name behind.
    g_LastParsedShaderName.clear();
    g_LastParsedShaderName.reserve(99);

    g_ParserCurrentShader = new ParserShader();
    g_ParserAllocator = ORVEX_NEW(StackAllocator, kMemShader)(kParserStringStorageBytes, "ALLOC_TEMP_STRINGS");

    SetupLexer(text != nullptr ? text : "", length);
    const int result = yyparse();
    TearDownLexer();
    // Strings that came from this allocator must not be used past this point; whatever the tree
    // keeps has to be its own copy.
    ORVEX_DELETE(g_ParserAllocator, kMemShader);

    // The tree leaves the global before it is returned, so from here on the local pointer is the
    // one that owns it.
    ParserShader* parsed = g_ParserCurrentShader;
    g_ParserCurrentShader = nullptr;
    g_ParserCurrentErrors = nullptr;
    ReleaseParseState();

    // yyparse returns nonzero for a syntax error or when it runs out of memory; the half-built
    // tree is then deleted.
    if (result != 0)
    {
        delete parsed;
        return nullptr;
    }
    return parsed;
}

// Returns a shader with at least one subshader, or null. If parsed is given, the caller owns the
// tree stored there, even when the returned shader is null; it is null only if PreParseShader
// failed. Without it, the tree is deleted here on each path.
IntShader* ParseShader(const char* text, size_t length, std::vector<PPtr<Shader>>& dependencies,
                       bool dependenciesOnly, ParserShader** parsed, ShaderErrors& errors, int renderer,
                       Shader* owner)
{
    errors.ClearNonProgramErrors();
    ParserShader* parsedShader = PreParseShader(text, length, renderer, errors);
    if (parsed != nullptr)
        *parsed = parsedShader;
    if (parsedShader == nullptr)
        return nullptr;
    if (errors.HasErrors())
    {
        if (parsed == nullptr)
            delete parsedShader;
        return nullptr;
    }

    IntShader* shader = IntShader::CreateFromParsedShader(*parsedShader, dependencies, dependenciesOnly, errors, owner);
    // Read before the tree is deleted, since the flag is needed after that.
    const bool fallbackOff = parsedShader->m_FallbackOff;
    if (parsed == nullptr)
        delete parsedShader;
    if (shader->GetSubShaderCount() > 0)
        return shader;
    // With the fallback switched off, having no subshaders is accepted as the shader's intent: the
    // result is still null, but no error is added.
    if (!fallbackOff)
        errors.AddShaderError("No subshaders can run on this graphics card", -1, true, false);
    ORVEX_DELETE(shader, kMemShader);
    return nullptr;
}

// Builders

IntShader* IntShader::CreateFromParsedShader(const ParserShader& parsed, std::vector<PPtr<Shader>>& dependencies,
                                             bool dependenciesOnly, ShaderErrors& errors, Shader* owner)
{
    // In dependenciesOnly mode the entries already in the list are kept.
    if (!dependenciesOnly)
        dependencies.clear();
    IntShader* shader = ORVEX_NEW(IntShader, kMemShader)();
    // A shader naming itself as fallback would look itself up, so the name is reported and not
    // stored. The empty test keeps a shader with neither name nor fallback from matching itself.
    if (!parsed.m_FallbackName.empty() && parsed.m_FallbackName == parsed.m_Name)
        errors.AddShaderError("can't fallback to the same shader name '" + parsed.m_Name + "'", 0, true, false);
    else
        shader->m_FallbackName = parsed.m_FallbackName;
    shader->m_SecondName = parsed.m_CustomEditorName;
    shader->m_Dependencies = parsed.m_Dependencies;

    PropertySheet* sheet = ORVEX_NEW(PropertySheet, kMemShader)(kMemShader);
    for (const ParserProperty& property : parsed.m_PropertyList.m_Properties)
    {
        FastPropertyName name;
        name.Init(property.m_Name.c_str());
        const Vector4f value(property.m_Value[0], property.m_Value[1], property.m_Value[2], property.m_Value[3]);
        switch (property.m_Type)
        {
            case ParserProperty::kColor:
                // The tag is what tells a colour from a plain vector afterwards:
                // OrvexPropertySheet::AssignDefinedPropertiesTo converts tagged vectors only.
                sheet->SetColorTag(name);
                sheet->SetVector(name, value);
                break;
            case ParserProperty::kVector:
                sheet->SetVector(name, value);
                break;
            case ParserProperty::kFloat:
            case ParserProperty::kRange:
                // Floats and ranges use the first of the four parsed values; the others do not
                // reach the sheet.
                sheet->SetFloat(name, property.m_Value[0]);
                break;
            case ParserProperty::kTexture:
            {
                FastPropertyName defaultName;
                defaultName.Init(property.m_DefaultTextureName.c_str());
                TextureProperty& entry = sheet->GetOrCreateTextureProperty(name);
                // A texture property declared twice gets the same entry again, so the TexEnv from
                // the first declaration is freed before it is replaced.
                delete entry.texEnv;
                entry.texEnv = new TexEnv(defaultName, property.m_TextureDimension);
                sheet->InitTextureProperty(name, entry, nullptr);
                break;
            }
        }
    }
    shader->SetDefaultProperties(sheet);
    sheet->Release();

    shader->m_SubShaders.reserve(parsed.m_SubShaders.size());
    // A subshader that could not be built comes back null and is left out; the rest keep their
    // order.
    for (const ParserSubShader* parsedSubShader : parsed.m_SubShaders)
        if (SubShader* subShader =
                SubShader::CreateFromParsedSubShader(*parsedSubShader, dependencies, dependenciesOnly, errors, owner))
            shader->AddSubShader(subShader);

    shader->ResolveFallback(&parsed, owner, dependencies, dependenciesOnly, errors);
    shader->LinkShader(dependencies, dependenciesOnly, errors);
    return shader;
}

// Builds the passes in source order. One UsePass that finds nothing makes the whole subshader fail
// with null, so a subshader is never kept with a pass missing.
SubShader* SubShader::CreateFromParsedSubShader(const ParserSubShader& parsed, std::vector<PPtr<Shader>>& dependencies,
                                                bool dependenciesOnly, ShaderErrors& errors, Shader* owner)
{
    SubShader* subShader = ORVEX_NEW(SubShader, kMemShader)();
    subShader->m_Passes.reserve(parsed.m_Passes.size());
    for (const ParserBasePass* parsedPass : parsed.m_Passes)
    {
        // m_PassKind alone decides the casts, so it must match the real type of the object. Any
        // kind other than grab or normal is read as a ParserUsePass.
        if (parsedPass->m_PassKind == kPassGrab || parsedPass->m_PassKind == kPassNormal)
        {
            Pass* pass = parsedPass->m_PassKind == kPassGrab
                             ? Pass::CreateFromParsedPass(*static_cast<const ParserGrabPass*>(parsedPass))
                             : Pass::CreateFromParsedPass(*static_cast<const ParserPass*>(parsedPass), errors, owner);
            subShader->AddPass(pass);
            pass->Release();
            continue;
        }

        const std::string& reference = static_cast<const ParserUsePass*>(parsedPass)->m_Name;
        // The last slash splits the reference, because shader names may contain slashes:
        // "FX/Glass/BASE" splits at 8 into shader "FX/Glass" and pass "BASE". A slash at 0 would
        // leave an empty shader name and is refused.
        const size_t slash = reference.rfind('/');
        dynamic_array<Pass*> found(kMemTempAlloc);
        if (slash == std::string::npos || slash == 0)
            errors.AddShaderError("UsePass: unable to separate shader/passname part in '" + reference + "'", -1, false,
                                  false);
        else
        {
            Shader* used = FindGlintworkShader(reference.substr(0, slash), dependencies, dependenciesOnly);
            IntShader* runtime = used != nullptr ? used->GetGlintworkShader() : nullptr;
            // Named passes are taken from the first subshader of the used shader, not from later
            // ones.
            if (runtime != nullptr && runtime->GetSubShaderCount() > 0)
                runtime->GetSubShader(0).FindNamedPasses(reference.substr(slash + 1), found);
        }
        // Reached for a malformed reference, a shader that is not available and a pass name
        // without a match; of these, only the malformed reference adds an error in this function.
        if (found.empty())
        {
            ORVEX_DELETE(subShader, kMemShader);
            return nullptr;
        }
        // One name can match several passes, and they are all added in the order found.
        for (Pass* pass : found)
        {
            subShader->AddPass(pass);
            pass->Release();
        }
    }
    InsertKeepingExisting(subShader->m_Tags, parsed.m_Tags);
    subShader->m_LOD = parsed.m_LOD;
    return subShader;
}

Pass* Pass::CreateFromParsedPass(const ParserPass& parsed, ShaderErrors& errors, Shader* owner)
{
    Pass* pass = ORVEX_NEW(Pass, kMemShader)(kPassNormal);
    // The set belongs to the pass. The state, the programs and the texture stages below all add to
    // it through this pointer.
    PropertyNamesSet* names = &pass->m_PropertyNames;
    names->names.clear();
    names->valueSize = 0;
    pass->m_State.FromParsedShaderState(parsed.m_State, names);
    pass->m_Channels = ChannelAssigns::FromParsedChannels(parsed.m_State.m_BindChannels);
    InsertKeepingExisting(pass->m_Tags, parsed.m_State.m_StateTags);
    pass->m_Name = parsed.m_State.m_PassName;

    // The slot index is cast straight to ShaderType, so the parser's slots must stay in the order
    // of that enum.
    for (int type = 0; type < kParserProgramSlotCount; ++type)
    {
        if (parsed.m_Programs[type] == nullptr)
            continue;
        Program* program = Program::CreateFromParsedProgram(*parsed.m_Programs[type], (ShaderType)type,
                                                            parsed.m_State.m_GpuProgramID, names, owner);
        pass->m_State.SetProgram((ShaderType)type, program, owner);
        program->Release();
    }
    // Runs after the loop, when all the programs of the pass are in place.
    pass->m_State.RemoveUnsupportedPrograms(owner);

    dynamic_array<TextureBinding> bindings(kMemTempAlloc);
    bindings.reserve(parsed.m_TextureStages.size());
    for (const ParserSetTexture& stage : parsed.m_TextureStages)
    {
        TextureBinding binding;
        binding.texName = stage.m_TextureName;
        binding.combColor = stage.m_ColorCombiner;
        binding.combAlpha = stage.m_AlphaCombiner;
        if (stage.m_HasConstantColor)
            binding.constantColor = CopyVector(stage.m_ConstantColor);
        else
            SetVector(binding.constantColor, 0.0f, 0.0f, 0.0f, 0.0f);
        binding.hasConstantColor = stage.m_HasConstantColor;
        binding.texCoordsUseLightmap = stage.m_UsesLightmapMatrix;
        bindings.push_back(binding);
        CollectName(names, stage.m_TextureName, kTextureValueBytes);
        if (stage.m_HasConstantColor)
            CollectVector(names, binding.constantColor);
    }
    pass->SetTextureBindings(bindings.data(), (int)bindings.size());
    return pass;
}

Pass* Pass::CreateFromParsedPass(const ParserGrabPass& parsed)
{
    Pass* pass = ORVEX_NEW(Pass, kMemShader)(kPassGrab);
    pass->m_Name = parsed.m_Name;
    InsertKeepingExisting(pass->m_Tags, parsed.m_Tags);
    // An empty name leaves m_GrabTextureName as the constructor set it.
    if (!parsed.m_GrabTextureName.empty())
        pass->m_GrabTextureName.Init(parsed.m_GrabTextureName.c_str());
    return pass;
}

// Copies the parsed state, collects the names it uses, then adjusts the depth offset and builds
// device states from the result. Values go through CopyFloat or CopyVector, so a named value
// arrives with its number set to 0.
void ShaderState::FromParsedShaderState(const ParserShaderState& parsed, PropertyNamesSet* names)
{
    m_AlphaRef = CopyFloat(parsed.m_AlphaTestRef);
    m_Shininess = CopyFloat(parsed.m_Shininess);
    m_ConstantColor = CopyVector(parsed.m_Color);
    m_Diffuse = CopyVector(parsed.m_Diffuse);
    m_Ambient = CopyVector(parsed.m_Ambient);
    m_Specular = CopyVector(parsed.m_Specular);
    m_Emission = CopyVector(parsed.m_Emission);
    m_StencilRef = CopyFloat(parsed.m_StencilRef);
    m_Lighting = parsed.m_Lighting;
    m_SeparateSpecular = parsed.m_SeparateSpecular;
    m_FogStart = CopyFloat(parsed.m_FogStart);
    m_FogEnd = CopyFloat(parsed.m_FogEnd);
    m_FogDensity = CopyFloat(parsed.m_FogDensity);
    m_FogColor = CopyVector(parsed.m_FogColor);
    m_FogMode = parsed.m_FogMode;
    m_ColorMaterial = parsed.m_ColorMaterial;
    m_SourceIdentifier = parsed.m_GpuProgramID;

    m_BlendDesc.srcBlend = CopyFloat(parsed.m_SrcBlend);
    m_BlendDesc.destBlend = CopyFloat(parsed.m_DstBlend);
    m_BlendDesc.srcBlendAlpha = CopyFloat(parsed.m_SrcBlendAlpha);
    m_BlendDesc.destBlendAlpha = CopyFloat(parsed.m_DstBlendAlpha);
    m_BlendDesc.blendOp = CopyFloat(parsed.m_BlendOp);
    m_BlendDesc.blendOpAlpha = CopyFloat(parsed.m_BlendOpAlpha);
    m_BlendDesc.writeMask = CopyFloat(parsed.m_ColorMask);
    m_BlendDesc.alphaTest = CopyFloat(parsed.m_AlphaTestFunc);
    m_BlendDesc.alphaToMask = CopyFloat(parsed.m_AlphaToMask);
    m_DepthDesc.depthWrite = CopyFloat(parsed.m_ZWrite);
    m_DepthDesc.depthFunc = CopyFloat(parsed.m_ZTest);
    m_RasterDesc.cullMode = CopyFloat(parsed.m_Cull);
    m_RasterDesc.slopeScaledDepthBias = CopyFloat(parsed.m_OffsetFactor);
    m_RasterDesc.depthBias = CopyFloat(parsed.m_OffsetUnits);
    m_StencilDesc.readMask = CopyFloat(parsed.m_StencilReadMask);
    m_StencilDesc.writeMask = CopyFloat(parsed.m_StencilWriteMask);
    // Rows are the general, front and back settings and columns are compare, pass, fail and depth
    // fail. The loop below reads them by position, so both must change together.
    const FloatVal* faces[3][4] = {
        {&parsed.m_StencilComp, &parsed.m_StencilPass, &parsed.m_StencilFail, &parsed.m_StencilZFail},
        {&parsed.m_StencilCompFront, &parsed.m_StencilPassFront, &parsed.m_StencilFailFront, &parsed.m_StencilZFailFront},
        {&parsed.m_StencilCompBack, &parsed.m_StencilPassBack, &parsed.m_StencilFailBack, &parsed.m_StencilZFailBack}};
    for (int f = 0; f < 3; ++f)
    {
        ShaderStencilStateDesc::Face& face = m_StencilDesc.faces[f];
        face.func = CopyFloat(*faces[f][0]);
        face.passOp = CopyFloat(*faces[f][1]);
        face.failOp = CopyFloat(*faces[f][2]);
        face.zFailOp = CopyFloat(*faces[f][3]);
    }

    // Names used in the blend, depth, raster and stencil descriptors are not added to the set; the
    // stencil reference is, as it is a separate field.
    CollectFloat(names, m_AlphaRef);
    CollectFloat(names, m_StencilRef);
    CollectFloat(names, m_Shininess);
    for (const VectorVal* color : {&m_ConstantColor, &m_Diffuse, &m_Ambient, &m_Specular, &m_Emission, &m_FogColor})
        CollectVector(names, *color);
    CollectFloat(names, m_FogStart);
    CollectFloat(names, m_FogEnd);
    CollectFloat(names, m_FogDensity);

    // Shadow casters take no offset of 1, 1: the renderer applies its own bias.
    ShaderTagMap::const_iterator lightMode = parsed.m_StateTags.find(GetShaderTagID("LIGHTMODE"));
    // Only the exact unnamed pair 1, 1 is reset. An offset of 1, 2 or one read from a property is
    // kept, as is 1, 1 in a pass with another LIGHTMODE. This has to come before
    // BuildDeviceStates, which would otherwise use the old offset.
    if (IsConstant(m_RasterDesc.slopeScaledDepthBias, 1.0f) && IsConstant(m_RasterDesc.depthBias, 1.0f) &&
        lightMode != parsed.m_StateTags.end() && lightMode->second == GetShaderTagID("SHADOWCASTER"))
        m_RasterDesc.slopeScaledDepthBias = m_RasterDesc.depthBias = Constant(0.0f);

    // Without a shared pass context or a device, no device states are built here and the copied
    // descriptors are all the state holds.
    if (g_SharedPassContext != nullptr && GetUncheckedGfxDevice() != nullptr)
        BuildDeviceStates(0, &g_SharedPassContext->m_Properties, *g_SharedPassContext);
}

Program* Program::CreateFromParsedProgram(const ParserProgram& parsed, ShaderType type, int gpuProgramID,
                                          PropertyNamesSet* names, Shader* owner)
{
    Program* program = ORVEX_NEW(Program, kMemShader)((int)parsed.m_SubPrograms.size(), type);
    program->SetSourceIdentifier(gpuProgramID);
    bool first = true;
    for (const ParserSubProgram* parsedSub : parsed.m_SubPrograms)
    {
        // Variants that need native shadow maps are skipped on hardware without them. The
        // kRendererWithoutGraphics renderer skips this test and keeps them.
        if (g_ParserCurrentRendererType != kRendererWithoutGraphics &&
            parsedSub->m_Keywords.IsEnabled(kShadowsNativeKeyword) && !gGraphicsCaps.hasNativeShadowMap)
            continue;
        // A usable text becomes a subprogram, an outdated one is dropped with a warning, and any
        // other result is dropped without a message. The program can therefore end up with fewer
        // subprograms than were parsed, or none.
        const int usable = CheckGpuProgramUsable(parsedSub->m_ProgramText.c_str());
        if (usable == kGpuProgramUsable)
        {
            SubProgram* sub = SubProgram::CreateFromParsedSubProgram(*parsedSub, names);
            // Only the first variant that is kept gets compiled at once. Skipped variants do not
            // clear the flag, so if the first two are dropped, the third is compiled.
            if (first)
                sub->EnsureCompiled();
            first = false;
            program->AddSubProgram(sub);
        }
        else if (usable == kGpuProgramOutdated)
        {
            const std::string message =
                std::string("Failed to create a shader variant in '") +
                (owner != nullptr ? owner->GetName() : "<unknown shader>") +
                "'. You probably have precompiled shader asset from an old Orvex version.";
            DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeWarning,
                              owner != nullptr ? owner->GetInstanceID() : 0);
        }
    }
    return program;
}

SubProgram* SubProgram::CreateFromParsedSubProgram(const ParserSubProgram& parsed, PropertyNamesSet* names)
{
    SubProgram* sub = ORVEX_NEW(SubProgram, kMemShader)(parsed.m_ProgramText, names);
    sub->m_Keywords = parsed.m_Keywords;
    // This renderer type keeps just the text and keywords; the parsed channels and parameters are
    // not applied.
    if (g_ParserCurrentRendererType == kRendererWithoutBindings)
        return sub;

    // Channels the subprogram already has win over the parsed ones.
    if (sub->m_Channels.GetTargetMap() == 0)
    {
        sub->m_Channels = ChannelAssigns::FromParsedChannels(parsed.m_BindChannels);
        // If the text bound no component at all, vertex positions are still bound, to component 0.
        if (parsed.m_BindChannels.m_ComponentMask == 0)
            sub->m_Channels.Bind(kShaderChannelVertex, 0);
    }

    GpuProgramParameters& params = sub->m_Params;
    for (const VectorParameter& p : parsed.m_VectorParams)
        params.AddVectorParam(p.m_Index, p.m_Type, p.m_ComponentCount, p.m_Name.c_str(), -1, names);
    for (const MatrixParameter& p : parsed.m_MatrixParams)
        params.AddMatrixParam(p.m_Index, p.m_Type, p.m_Name.c_str(), p.m_RowCount, 4, -1, names);
    params.MakeReady();
    for (const TextureParameter& p : parsed.m_TextureParams)
        params.AddTextureParam(p.m_Index, p.m_SamplerIndex, p.m_Name.c_str(), p.m_TextureDimension, names);
    // Using exactly as many textures as there are units is fine: with 16 units, 16 parameters pass
    // and 17 mark the program as unsupported. There may be no GPU program to mark.
    if (sub->m_GpuProgram != nullptr && (int)parsed.m_TextureParams.size() > gGraphicsCaps.maxTexImageUnits)
        sub->m_GpuProgram->SetNotSupported();
    for (const BufferBinding& p : parsed.m_BufferParams)
        params.AddBufferParam(p.m_Index, p.m_Name.c_str(), names);
    return sub;
}
} // namespace Glintwork

// Converts the parser's table to the runtime form. Channel numbers are narrowed to a signed byte,
// so they must fit -128 to 127. The component mask becomes the target map, and 0 there means
// nothing is bound, which is what SubProgram tests.
ChannelAssigns ChannelAssigns::FromParsedChannels(const Glintwork::ParserBindChannels& parsed)
{
    ChannelAssigns channels;
    for (int v = 0; v < kVertexCompCount; ++v)
        channels.m_Channels[v] = (SInt8)parsed.m_ChannelOfComponent[v];
    channels.m_SourceMap = parsed.m_ChannelMask;
    channels.m_TargetMap = parsed.m_ComponentMask;
    return channels;
}
