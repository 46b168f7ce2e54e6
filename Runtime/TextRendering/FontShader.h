#pragma once

// "Font.shader", the built-in shader text is drawn with: vertex colours, their alpha times the
// glyph texture's, blended over what is drawn, in the transparent queue (3000).
extern const char kBuiltinFontShaderText[];
