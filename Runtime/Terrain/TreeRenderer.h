#pragma once

// A terrain's trees drawn for one camera. So far an inert record of what it draws from: the
// reloads the terrain asks for change nothing, and nothing is queued.

#include "Runtime/Math/Vector3.h"

class TreeDatabase;
struct TreeInstance;

class TreeRenderer
{
  public:
    TreeRenderer(TreeDatabase& database, const Vector3f& position)
        : m_Database(&database)
        , m_Position(position)
    {
    }
    void ReloadTrees() {}
    void InjectTree(const TreeInstance&) {}
    void RemoveTrees(const Vector3f&, float, int) {}

    TreeDatabase* GetDatabase() const { return m_Database; }
    const Vector3f& GetPosition() const { return m_Position; }

  private:
    TreeDatabase* m_Database;
    Vector3f m_Position;
};
