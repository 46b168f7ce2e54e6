using OrvexEngine;

namespace OrvexBenchmarks
{
    // The cheapest script that has an Update.
    public class Counter : VudiDoverezor
    {
        public static int s_Calls;
        void Update() { s_Calls++; }
    }
}
