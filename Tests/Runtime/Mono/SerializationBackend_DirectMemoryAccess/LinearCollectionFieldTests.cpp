#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/LinearCollectionField.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

namespace
{
class LinearCollectionFieldTest : public ScriptComponentTest
{
};

// The layout found on the list's generic definition at start-up holds for every instantiation:
// its fields sit at the same offsets and are found by the definition's token.
TEST_F(LinearCollectionFieldTest, TheListLayoutOfTheDefinitionHoldsForEveryInstantiation)
{
    const ListLayout& layout = GetListLayout();
    ASSERT_TRUE(layout.valid);
    struct Case
    {
        const char* field;   // a List<T> field of ListsOfEverySize
        const char* element; // T's class name
    };
    const Case cases[] = {{"bytes", "Byte"},     {"shorts", "Int16"},    {"doubles", "Double"},
                          {"strings", "String"}, {"colours", "Color32"}, {"matrices", "Matrix4x4"},
                          {"pairs", "Pair"},     {"inners", "Inner"},    {"objects", "GameObject"}};
    MonoClass* holder = TestClass("ListsOfEverySize");
    ASSERT_NE(nullptr, holder);
    for (const Case& c : cases)
    {
        MonoClassField* field = mono_class_get_field_from_name(holder, c.field);
        ASSERT_NE(nullptr, field) << c.field;
        MonoClass* list = mono_class_from_mono_type(mono_field_get_type(field));
        MonoClassField* items = mono_class_get_field_from_name(list, "_items");
        MonoClassField* size = mono_class_get_field_from_name(list, "_size");
        ASSERT_NE(nullptr, items) << c.field;
        ASSERT_NE(nullptr, size) << c.field;
        EXPECT_EQ(layout.itemsOffset, (int32_t)mono_field_get_offset(items)) << c.field;
        EXPECT_EQ(layout.sizeOffset, (int32_t)mono_field_get_offset(size)) << c.field;
        EXPECT_EQ(items, mono_class_get_field(list, layout.itemsToken)) << c.field;
        MonoClass* element = CollectionElementClass(field);
        ASSERT_NE(nullptr, element) << c.field;
        EXPECT_STREQ(c.element, mono_class_get_name(element)) << c.field;
    }
}

// A generic class without a T[] '_items' and an int '_size' has no layout, and says so.
TEST_F(LinearCollectionFieldTest, AClassWithoutTheListFieldsHasNoLayoutAndIsReported)
{
    const char* const definitions[] = {"NoListFields`1", "ItemsNotAnArray`1", "ItemsNotOfT`1",
                                       "SizeNotAnInt`1"};
    for (const char* name : definitions)
    {
        MonoClass* definition = TestClass(name);
        ASSERT_NE(nullptr, definition) << name;
        s_Errors.clear();
        EXPECT_FALSE(FindListLayout(definition).valid) << name;
        EXPECT_TRUE(LoggedErrorContaining("lacks the fields '_items' (T[]) and '_size' (int)")) << name;
    }
}
} // namespace
