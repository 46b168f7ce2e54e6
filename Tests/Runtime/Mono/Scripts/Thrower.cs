using System;

namespace OrvexTests
{
    public static class Thrower
    {
        public static void Throw()
        {
            throw new InvalidOperationException("boom"); // line 9: the tests expect it here
        }
    }
}
