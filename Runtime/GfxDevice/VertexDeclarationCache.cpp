/*
 * Looks up a declaration by channel layout and creates it on a miss, so later requests for the
 * same layout get the same pointer until Clear.
 */
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

VertexDeclaration* VertexDeclarationCache::GetVertexDecl(const VertexChannelsInfo& channels)
{
    std::map<VertexChannelsInfo, VertexDeclaration*>::iterator it = m_Declarations.find(channels);
    if (it != m_Declarations.end())
        return it->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(channels);
    m_Declarations.insert(std::make_pair(channels, declaration));
    return declaration;
}

// Call it while the concrete cache still exists, since DestroyVertexDeclaration is pure virtual in
// the base.
void VertexDeclarationCache::Clear()
{
    for (std::map<VertexChannelsInfo, VertexDeclaration*>::iterator it = m_Declarations.begin();
         it != m_Declarations.end(); ++it)
        DestroyVertexDeclaration(it->second);
    m_Declarations.clear();
}
