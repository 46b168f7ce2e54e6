// A plug-in for the dynamic-library tests: two exported functions, nothing else.
extern "C" __attribute__((visibility("default"))) int OrvexTestPluginAnswer()
{
    return 42;
}

extern "C" __attribute__((visibility("default"))) int OrvexTestPluginTwice(int value)
{
    return value * 2;
}
