using System;

namespace OrvexTests
{
    // An open generic method ahead of a plain one of the same name.
    public class GenericFirst
    {
        public void Pick<T>() {}
        public int Pick() { return 1; }
    }

    public class SearchBase
    {
        public void Inherited() {}
        public static void StaticOnly() {}
        public void WithParameter(int value) {}
    }
    public class SearchDerived : SearchBase {}

    public class CountsConstruction
    {
        public static int s_Constructed;
        public CountsConstruction() { s_Constructed++; }
    }

    public class ThrowsOnConstruction
    {
        public ThrowsOnConstruction() { throw new NotSupportedException("no"); }
    }
}

namespace OrvexTests
{
    public enum WideEnum : long { First }

    public class HasWideEnum
    {
        public WideEnum value;
    }
}
