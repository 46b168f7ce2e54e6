#pragma once

// The process-wide current text font and text material, held as instance IDs (0 none).

class Object;

void SetTextFont(Object* font);
// The current font when it resolves; else the cached default, the built-in "Arial.ttf" (class
// Font). Null when even that is missing ("Couldn't load default font!"); the next call tries again.
Object* GetTextFont();
void SetDrawTextMaterial(Object* material);
// Null when unset or when it resolves neither in memory nor from disk.
Object* GetDrawTextMaterial();
