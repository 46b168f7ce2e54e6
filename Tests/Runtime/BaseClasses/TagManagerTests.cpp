/*
 * Checks how tag, layer and sorting layer names map to numbers and back, with built-ins set up
 * from code or with settings read from stored bytes. The loading tests build a stored form,
 * serialize it together with its type tree, and read both into a fresh manager through the safe
 * reader. Lookups in both directions, captured log messages and, in one test, the bytes written
 * back then show what the manager kept. The fixture beneath must have registered the classes
 * first, since managers are produced by class ID.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <cstdio>

namespace
{
typedef TagManager::SortingLayerEntry Entry;

class TagManagerTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        s_Info.clear();
        // Comes after the base set-up, which registers a log callback of its own that drops plain
        // messages. CaptureInfo also fills s_Errors, so checks on that list still work.
        RegisterLogCallback(CaptureInfo, true);
    }

    static TagManager& NewTagManager()
    {
        // The test does not delete the manager; the base tear-down unloads every object still
        // alive.
        return *static_cast<TagManager*>(ProduceNew(TagManager::GetClassIDStatic()));
    }

    // The stored form as the project's settings hold it, version 2 or version 1: its bytes and
    // the type tree they were written with.
    struct StoredForm
    {
        std::vector<std::string> tags;
        std::vector<std::string> layers;
        std::vector<Entry> sortingLayers;
        int version;
        dynamic_array<UInt8> bytes;
        TypeTree tree;

        static const char* GetTypeString() { return "TagManager"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            // The version goes to the transfer ahead of the fields and selects the layer layout
            // below.
            transfer.SetVersion(version);
            transfer.Transfer(tags, "tags");
            if (version == 1)
            {
                for (size_t i = 0; i < layers.size(); ++i)
                {
                    char name[64];
                    // Version 1 has one named field per layer: index 7 gives "Builtin Layer 7",
                    // index 8 gives "User Layer 8".
                    snprintf(name, sizeof(name), i < 8 ? "Builtin Layer %d" : "User Layer %d", (int)i);
                    transfer.Transfer(layers[i], name);
                }
            }
            else
                transfer.Transfer(layers, "layers");
            transfer.Transfer(sortingLayers, "m_SortingLayers");
        }
    };
    static StoredForm Stored(std::vector<std::string> tags, std::vector<std::string> layers,
                             std::vector<Entry> sortingLayers, int version = 2)
    {
        // Aggregate initialization follows the order in which the members are declared, so a new
        // member needs its place here too.
        StoredForm stored{tags,      layers, sortingLayers, version, dynamic_array<UInt8>(kMemTempAlloc),
                          TypeTree()};
        // Bytes and tree both come from StoredForm::Transfer, so the tree describes exactly the
        // layout written. Neither member is itself transferred.
        stored.bytes = WriteStreamed<false>(stored);
        BuildTypeTree(stored, stored.tree);
        return stored;
    }

    static TagManager& Load(const StoredForm& stored)
    {
        TagManager& manager = NewTagManager();
        // No call sets up the defaults here, yet built-in names are found after a load: reading
        // the stored form brings them in.
        EXPECT_TRUE(ReadSafe(manager, stored.tree, stored.bytes.data(), stored.bytes.size()));
        return manager;
    }

    static std::vector<std::string> Layers(std::initializer_list<std::pair<int, const char*>> named)
    {
        // Layers not named stay empty strings. The index is not checked, so it must be from 0 to
        // 31.
        std::vector<std::string> layers(32);
        for (const auto& entry : named)
            layers[(size_t)entry.first] = entry.second;
        return layers;
    }

    static inline std::vector<std::string> s_Info;

  private:
    static void CaptureInfo(const std::string& message, const std::string&, int logType)
    {
        if (logType == kLogTypeLog)
            s_Info.push_back(message);
        if (logType == kLogTypeError)
            s_Errors.push_back(message);
    }
};

TEST_F(TagManagerTest, BuiltInTagsAndLayers)
{
    TagManager& manager = NewTagManager();
    EXPECT_EQ(-1, manager.StringToTag("Untagged")); // nothing before the defaults
    manager.RegisterDefaultTagsAndLayerMasks();
    struct Case
    {
        const char* name; // tag name
        int tag;          // its number
    };
    for (const Case& c : {Case{"Untagged", 0}, Case{"Respawn", 1}, Case{"Finish", 2}, Case{"EditorOnly", 3},
                          Case{"MainCamera", 5}, Case{"Player", 6}, Case{"GameController", 7}})
    {
        EXPECT_EQ(c.tag, manager.StringToTag(c.name));
        EXPECT_EQ(c.name, manager.TagToString((unsigned)c.tag));
    }
    // Number 4 is a gap among the built-in tags, which is why the highest is 7 and the count is
    // also 7.
    EXPECT_EQ("", manager.TagToString(4));
    EXPECT_EQ(7u, manager.GetTags().size());
    EXPECT_EQ(4, manager.StringToLayer("Water"));
    EXPECT_EQ("Ignore Raycast", manager.LayerToString(2));
    EXPECT_EQ(-1, manager.StringToLayer("")); // set up from code only
    // Leaves only the message of the next call, whose index 32 is the first past the last layer,
    // 31.
    s_Errors.clear();
    EXPECT_EQ("", manager.LayerToString(32));
    EXPECT_EQ((std::vector<std::string>{"Layer index out of bounds"}), s_Errors);
}

// The fields the manager writes first.
struct Written
{
    std::vector<std::string> tags;
    std::vector<std::string> layers;
    // The streamed read gets no type tree, so the fields are taken by position and must keep the
    // manager's writing order.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(tags);
        TRANSFER(layers);
    }
};

TEST_F(TagManagerTest, StoredUserTagsAndLayers)
{
    // The empty tag uses up no number: Enemy gets 20000, Boss 20001 and Player 20002. Names stored
    // for layers 0 and 4 lose to the built-in ones, as user layers start at 8.
    const StoredForm data = Stored({"Enemy", "", "Boss", "Player"},
                                   Layers({{0, "Renamed"}, {4, "Not Water"}, {8, "Water"}, {10, "Sky"}}), {});
    TagManager& manager = Load(data);
    EXPECT_EQ(20000, manager.StringToTag("Enemy"));
    EXPECT_EQ(20001, manager.StringToTag("Boss"));
    // A name held twice resolves to the built-in number, while the user number 20002 still maps
    // back to the name. Layer "Water" at 4 and 8 behaves the same way.
    EXPECT_EQ(6, manager.StringToTag("Player"));
    EXPECT_EQ("Player", manager.TagToString(20002));
    EXPECT_EQ("Water", manager.LayerToString(4));
    EXPECT_EQ("Default", manager.LayerToString(0));
    EXPECT_EQ(4, manager.StringToLayer("Water"));
    EXPECT_EQ("Water", manager.LayerToString(8));
    EXPECT_EQ(10, manager.StringToLayer("Sky"));
    EXPECT_EQ(9, manager.StringToLayer("")); // the first user layer stored without a name
    // The whole list is compared, so the empty tag and the replaced names of layers 0 and 4 must
    // log nothing.
    EXPECT_EQ((std::vector<std::string>{"Default GameObject Tag: Player already registered",
                                        "Default GameObject BitMask: Water already registered"}),
              s_Info);

    // Written back: only the user tags, in number order, and the 32 layer names.
    Written written;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(manager);
    ReadStreamed<false>(written, bytes);
    const std::vector<std::string>& tags = written.tags;
    const std::vector<std::string>& layers = written.layers;
    EXPECT_EQ((std::vector<std::string>{"Enemy", "Boss", "Player"}), tags);
    // Stops the test here on a wrong size, because the lines below index into the vector.
    ASSERT_EQ(32u, layers.size());
    EXPECT_EQ("Water", layers[4]);
    EXPECT_EQ("Sky", layers[10]);
}

TEST_F(TagManagerTest, VersionOneStoresLayersAsSeparateFields)
{
    TagManager& manager = Load(Stored({"Enemy"}, Layers({{3, "Ignored"}, {12, "Ground"}}), {}, 1));
    EXPECT_EQ(20000, manager.StringToTag("Enemy"));
    EXPECT_EQ(12, manager.StringToLayer("Ground"));
    // Index 3 went out as "Builtin Layer 3", and a stored name for a built-in layer is not taken
    // over.
    EXPECT_EQ(-1, manager.StringToLayer("Ignored"));
}

TEST_F(TagManagerTest, SortingLayerValuesFollowTheirOrder)
{
    // Default sits at position 1, so Background gets 0 - 1 = -1 and Front 2 - 1 = 1. The second
    // number of each entry is its unique ID, independent of position.
    TagManager& manager = Load(Stored({}, Layers({}), {{"Background", 7}, {"Default", 0}, {"Front", 12}}));
    struct Case
    {
        const char* name; // sorting layer
        int value;        // position minus the default's position
    };
    for (const Case& c : {Case{"Background", -1}, Case{"Default", 0}, Case{"Front", 1}})
        EXPECT_EQ(c.value, manager.GetSortingLayerValueFromName(c.name)) << c.name;
    EXPECT_EQ(12, manager.GetSortingLayerUniqueIDFromValue(1));
    // Value 2 would be position 3, past the last entry, and falls back to the default layer's ID.
    EXPECT_EQ(0, manager.GetSortingLayerUniqueIDFromValue(2));
    // The index fallback is 0, which in this list is Background and not Default.
    EXPECT_EQ(0, manager.GetSortingLayerIndexFromValue(5));
    EXPECT_EQ(2, manager.GetSortingLayerIndexFromValue(1));
    EXPECT_EQ(-1, manager.GetSortingLayerValueFromUniqueID(7));
    // An unknown ID gives the same value as the default layer; IsSortingLayerUniqueIDValid tells
    // the two apart.
    EXPECT_EQ(0, manager.GetSortingLayerValueFromUniqueID(99));
    EXPECT_EQ("<unknown layer>", manager.GetSortingLayerNameFromUniqueID(99));
    EXPECT_EQ("Default", manager.GetSortingLayerNameFromUniqueID(0));
    EXPECT_EQ(7, manager.GetSortingLayerUniqueIDFromName("Background"));
    EXPECT_EQ(0, manager.GetSortingLayerUniqueIDFromName(""));
    EXPECT_EQ("", manager.GetSortingLayerName(3));
    EXPECT_TRUE(manager.IsSortingLayerUniqueIDValid(12));
    EXPECT_FALSE(manager.IsSortingLayerUniqueIDValid(13));
}

TEST_F(TagManagerTest, MissingDefaultSortingLayerIsInsertedFirst)
{
    TagManager& manager = Load(Stored({}, Layers({}), {{"Back", 3}, {"Front", 4}}));
    ASSERT_EQ(3, manager.GetSortingLayerCount());
    EXPECT_EQ("Default", manager.GetSortingLayerName(0));
    EXPECT_EQ(0u, manager.GetSortingLayerUniqueID(0));
    // With Default put at position 0, the stored layers move up by one and both sort after it.
    EXPECT_EQ(1, manager.GetSortingLayerValueFromName("Back"));
    EXPECT_EQ(2, manager.GetSortingLayerValueFromName("Front"));
}

TEST_F(TagManagerTest, TruncatedStoredFormFailsTheRead)
{
    const StoredForm stored = Stored({"Enemy"}, Layers({}), {});
    TagManager& manager = NewTagManager();
    // The tree still describes the full form while the data ends 6 bytes early, so the reader runs
    // out of input.
    EXPECT_FALSE(ReadSafe(manager, stored.tree, stored.bytes.data(), stored.bytes.size() - 6));
    EXPECT_EQ(1, manager.GetSortingLayerCount()); // the default layer is still there
}
} // namespace
