#include "PlatformDependent/Linux/PlatformUtilities/HashFunctions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
std::string Hex(const unsigned char* bytes, size_t count)
{
    std::string text;
    char pair[3];
    for (size_t i = 0; i < count; ++i)
    {
        snprintf(pair, sizeof(pair), "%02x", bytes[i]);
        text += pair;
    }
    return text;
}
} // namespace

TEST(HashFunctions, StandardDigests)
{
    struct Case
    {
        std::string input;
        const char* md5;
        const char* sha1;
    };
    const Case cases[] = {
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21",
         "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases)
    {
        unsigned char md5[16], sha1[20];
        const unsigned char* data = (const unsigned char*)c.input.data();
        ASSERT_TRUE(ComputeMD5Hash(data, c.input.size(), md5));
        ASSERT_TRUE(ComputeSHA1Hash(data, c.input.size(), sha1));
        EXPECT_EQ(Hex(md5, 16), c.md5) << c.input.size();
        EXPECT_EQ(Hex(sha1, 20), c.sha1) << c.input.size();
    }
}
