#include "Runtime/Scripting/TextAsset/TextAsset.h"

#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

namespace
{
class TextAssetTest : public RegisteredClassesTest
{
  protected:
    static TextAsset* NewTextAsset()
    {
        return static_cast<TextAsset*>(ProduceNew(TextAsset::GetClassIDStatic()));
    }
};

TEST_F(TextAssetTest, IsAPlainNamedAssetThatShaderAssetsDeriveFrom)
{
    EXPECT_EQ("TextAsset", Object::ClassIDToString(49));
    EXPECT_EQ(130, Object::GetSuperClassID(49));
    EXPECT_FALSE(Object::IsClassIDSealed(49));
    EXPECT_TRUE(Object::IsDerivedFromClassID(48, 49));  // Shader
    EXPECT_TRUE(Object::IsDerivedFromClassID(109, 49)); // CGProgram
    TextAsset* text = NewTextAsset();
    ASSERT_NE(nullptr, text);
    EXPECT_EQ("", text->GetScript());
    EXPECT_EQ("", text->GetScriptClassName());
    Object* shader = ProduceNew(48);
    ASSERT_NE(nullptr, shader);
    EXPECT_NE(nullptr, dynamic_cast<TextAsset*>(shader));
}

TEST_F(TextAssetTest, StoresItsTextAndPathAfterTheNameEachAligned)
{
    const dynamic_array<UInt8> empty = WriteStreamed<false>(*NewTextAsset());
    EXPECT_EQ(std::vector<UInt8>(12, 0), std::vector<UInt8>(empty.begin(), empty.end()));

    TextAsset* original = NewTextAsset();
    original->SetName("notes");
    original->SetScript("h\xc3\xa9llo");
    original->SetPathName("Assets/notes.txt");
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*original);
    // name 5 + 3 padding, text 6 + 2 padding, path 16: each after its int32 count.
    EXPECT_EQ(4u + 8u + 4u + 8u + 4u + 16u, bytes.size());

    TextAsset* copy = NewTextAsset();
    const StreamedReadResult result = ReadStreamed<false>(*copy, bytes);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(bytes.size(), result.end);
    EXPECT_STREQ("notes", copy->GetName());
    EXPECT_EQ("h\xc3\xa9llo", copy->GetScript());
    EXPECT_EQ("Assets/notes.txt", copy->GetPathName());
}

TEST_F(TextAssetTest, InvalidUTF8KeepsOnlyBytesUpTo126UnlessAskedToKeepIt)
{
    std::string longValid;
    for (int i = 0; i < 300; ++i)
        longValid += "\xe2\x82\xac"; // more units than one conversion pass holds
    struct Case
    {
        std::string text;
        std::string reduced; // with the flag off
    };
    const Case cases[] = {
        {"plain\x7f text", "plain\x7f text"},         // valid: unchanged, DEL included
        {"h\xc3\xa9llo \xf0\x9f\x98\x80", "h\xc3\xa9llo \xf0\x9f\x98\x80"},
        {longValid, longValid},
        {"ab\xff\x7f c", "ab c"},                   // stray byte
        {"a\xc3", "a"},                             // cut-off sequence
        {"\xc0\xafx", "x"},                         // overlong
        {"\xed\xa0\x80y", "y"},                     // encoded surrogate
        {"\xf4\x90\x80\x80z", "z"},                 // above U+10FFFF
        {longValid + "\xff", ""},
    };
    for (const Case& c : cases)
    {
        TextAsset* text = NewTextAsset();
        EXPECT_TRUE(text->SetScript(c.text));
        EXPECT_EQ(c.reduced, text->GetScript());
        EXPECT_TRUE(text->SetScript(c.text, true));
        EXPECT_EQ(c.text, text->GetScript());
    }
}
} // namespace
