#pragma once

// The shader-language front door: runs the scanner and grammar over a shader text, checks the
// messages and builds the runtime shader (subshaders, passes, state blocks, program variants) for
// the current renderer from the parsed records. Main thread, one parse at a time.

#include "Runtime/Shaders/ParserShader.h"

#include <cstddef>
#include <vector>

class Shader;
class ShaderErrors;
template <class T> class PPtr;

namespace Glintwork
{
class IntShader;

// The runtime shader, or null (syntax errors, errors of the actions, nothing that runs here).
// parsed receives the parsed shader or null; the caller destroys it.
IntShader* ParseShader(const char* text, size_t length, std::vector<PPtr<Shader>>& dependencies,
                       bool dependenciesOnly, ParserShader** parsed, ShaderErrors& errors, int renderer,
                       Shader* owner);
// Scanner and grammar only: the parsed shader, or null after a syntax error.
ParserShader* PreParseShader(const char* text, size_t length, int renderer, ShaderErrors& errors);
// The language's default render state.
void CreateDefaultShaderState(ParserShaderState& state);
// True when the renderer has a platform word and platforms does not contain it.
bool ComputeIgnoreCurrentSubProgram(int renderer, const char* platforms);
} // namespace Glintwork
