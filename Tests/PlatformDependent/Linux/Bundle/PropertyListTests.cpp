/*
 * Exercises the XML property list reader with one well-formed document and a table of broken ones.
 * Bodies go through PropertyListDocument, which adds the declaration, document type and plist
 * element, so a null result is due to the body and not to a missing wrapper. Success gives an
 * owned tree of typed nodes, failure a null pointer with no partial tree.
 */
#include "PlatformDependent/Linux/Bundle/PropertyList.h"

#include <gtest/gtest.h>

namespace
{
std::string PropertyListDocument(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
           "1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

TEST(PropertyList, ReadsNestedValues)
{
    // The blanks round -12, the hexadecimal 0x10 and the comment before the first key must all be
    // accepted. The reference &#x263A; comes back as the three UTF-8 bytes E2 98 BA.
    const std::unique_ptr<PropertyList> list = ParsePropertyList(PropertyListDocument(
        "<dict><!-- a note --><key>Name</key><string>A &amp; B &#x263A;</string>"
        "<key>Count</key><integer> -12 </integer><key>Ratio</key><real>0.5</real><key>On</key><true/>"
        "<key>Items</key><array><string/><integer>0x10</integer><dict/></array></dict>"));
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(PropertyList::kDictionary, list->type);
    EXPECT_EQ("A & B \xe2\x98\xba", list->Find("Name")->string);
    EXPECT_EQ(-12, list->Find("Count")->integer);
    EXPECT_EQ(0.5, list->Find("Ratio")->real);
    EXPECT_TRUE(list->Find("On")->boolean);
    const PropertyList* items = list->Find("Items");
    ASSERT_EQ(3u, items->array.size());
    EXPECT_EQ("", items->array[0]->string);
    EXPECT_EQ(16, items->array[1]->integer);
    EXPECT_EQ(PropertyList::kDictionary, items->array[2]->type);
    // Find answers null both for an absent key and for a node that is no dictionary.
    EXPECT_EQ(nullptr, list->Find("Missing"));
    EXPECT_EQ(nullptr, items->Find("Name")); // an array has no keys
}

TEST(PropertyList, MalformedDocumentsGiveNoList)
{
    // The out-of-range integer has twenty digits, past the 64-bit limit of about 9.2e18, and must
    // be refused rather than wrapped.
    const char* const bodies[] = {
        "<dict><key>A</key></dict>",               // a key without a value
        "<dict><string>x</string></dict>",         // a value without a key
        "<dict><key>A</key><string>x</dict>",      // unclosed string
        "<integer>12a</integer>",                  // not a whole number
        "<integer>99999999999999999999</integer>", // out of range
        "<string>&bogus;</string>",                // unknown entity
        "<string>&#0;</string>",                   // no character
        "<array><string>x</string>",               // unclosed array
        "<string>x</string><string>y</string>",    // two values
        "<widget/>",                               // no such type
    };
    for (const char* body : bodies)
        EXPECT_EQ(nullptr, ParsePropertyList(PropertyListDocument(body))) << body;
    EXPECT_EQ(nullptr, ParsePropertyList(""));
    // Nesting beyond the reader's depth.
    std::string deep;
    // Opening and closing tags balance, so depth is the only reason to refuse this document.
    for (int i = 0; i < 100; ++i)
        deep += "<array>";
    for (int i = 0; i < 100; ++i)
        deep += "</array>";
    EXPECT_EQ(nullptr, ParsePropertyList(PropertyListDocument(deep)));
    EXPECT_EQ(nullptr, ReadPropertyListFile("/nonexistent/list.plist"));
}
} // namespace
