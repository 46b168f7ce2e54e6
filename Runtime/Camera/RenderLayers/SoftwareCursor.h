#pragma once

// The software cursor drawn by the engine itself at the end of every rendered frame, on top of
// everything. Main thread only.

namespace Cursors
{
// Nothing without a software cursor or while the cursor is hidden.
void RenderSoftwareCursor();
// Puts the drawing where the player's render step calls it after the GUI repaint.
void InstallSoftwareCursorRendering();
} // namespace Cursors
