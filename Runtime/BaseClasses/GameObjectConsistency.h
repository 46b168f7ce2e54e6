#pragma once

class Transform;

namespace Orvex
{
// Moves removed's place in the hierarchy (its parent link, unless kept has a parent of its own,
// and its children) onto kept; removed is left unlinked and childless. With copyLocalValues kept
// also takes removed's local position, rotation and scale, recorded as pending changes.
void MergeTransformComponents(::Transform& kept, ::Transform& removed, bool copyLocalValues);
} // namespace Orvex
