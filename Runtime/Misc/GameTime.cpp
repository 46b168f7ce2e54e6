/*
 * Routes game-time reads to one installed callback or a shared record.
 */
#include "Runtime/Misc/GameTime.h"

namespace
{
GameTimeQuery s_Query = nullptr;
ManualGameTime s_ManualTime;
} // namespace

void SetGameTimeQuery(GameTimeQuery query)
{
    s_Query = query;
}

GameTimeValues GetGameTime()
{
    if (s_Query == nullptr)
        return s_ManualTime.Values();
    // Fields the query leaves unset keep their defaults.
    GameTimeValues values;
    s_Query(values);
    return values;
}

ManualGameTime& GetManualGameTime()
{
    return s_ManualTime;
}
