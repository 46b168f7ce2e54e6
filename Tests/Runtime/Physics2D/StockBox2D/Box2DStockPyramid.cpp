// The pyramid on Debian's unmodified Box2D: one value a line, to nine significant digits.
#include "Tests/Runtime/Physics2D/Box2DPyramid.h"

#include <cstdio>

int main()
{
    for (float value : RunBox2DPyramid())
        std::printf("%.9g\n", value);
    return 0;
}
