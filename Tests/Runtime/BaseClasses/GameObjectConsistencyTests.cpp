/*
 * Builds game objects in the damaged states that loading can leave behind, runs the consistency
 * checks and compares the component list, the transform links and the logged errors with what a
 * repair should give. Damage is made by listing components with or without an owner, or by editing
 * the component container directly. The error list is compared as a whole, so an extra message
 * fails a test just as a missing one does. Where a repair destroys a component, its instance ID is
 * saved beforehand and looked up afterwards, since the pointer is no longer usable.
 */
#include "Runtime/BaseClasses/GameObjectConsistency.h"
#include "Tests/Runtime/Graphics/RectTransform/TransformTestWorld.h"

namespace TransformTestWorld
{
namespace
{
// Game objects as loading leaves them: entries written straight into the list, nothing woken.
class ConsistencyTest : public TransformWorldTest
{
  protected:
    // Produces a component with default values that is neither woken nor listed anywhere. The
    // caller has to put it into a game object with List or ListOnly.
    template <class T> static T* NewLoaded()
    {
        T* component = New<T>();
        component->Reset();
        return component;
    }
    // Lists the component and makes this game object its owner.
    static void List(GameObject& gameObject, Component& component)
    {
        GameObject::AddComponentInternal(gameObject, component);
    }
    // Lists an entry without touching the component's owner.
    static void ListOnly(GameObject& gameObject, int classID, Component* component)
    {
        gameObject.GetComponentContainerInternal().push_back(GameObject::ComponentPair{classID, component});
    }
    // Keeps list order, which matters to these tests: a transform in the wrong position is a
    // failure.
    static std::vector<Component*> Components(const GameObject& gameObject)
    {
        std::vector<Component*> components;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            components.push_back(gameObject.GetComponentPtrAtIndex(i));
        return components;
    }
    // Copies the child pointers in sibling order, so a comparison checks the places as well as the
    // members.
    static std::vector<Transform*> Children(const Transform& transform)
    {
        return std::vector<Transform*>(transform.begin(), transform.end());
    }
};

TEST_F(ConsistencyTest, TransformMovesToTheFrontBySwapping)
{
    GameObject* gameObject = NewGameObject("loaded");
    Recorder* a = NewLoaded<Recorder>();
    Recorder* b = NewLoaded<Recorder>();
    Transform* transform = NewLoaded<Transform>();
    List(*gameObject, *a);
    List(*gameObject, *b);
    List(*gameObject, *transform);

    gameObject->CheckConsistency();
    // Entries 0 and 2 trade places: {a, b, transform} becomes {transform, b, a}. Shifting the
    // others back would have given {transform, a, b}.
    EXPECT_EQ((std::vector<Component*>{transform, b, a}), Components(*gameObject));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ConsistencyTest, RectTransformReplacesAnEarlierTransformTakingItsPlaceAndValues)
{
    Transform* parent = NewWith<Transform>("parent");
    GameObject* gameObject = NewGameObject("loaded");
    Transform* transform = NewLoaded<Transform>();
    Recorder* recorder = NewLoaded<Recorder>();
    RectTransform* rect = NewLoaded<RectTransform>();
    List(*gameObject, *transform);
    List(*gameObject, *recorder);
    List(*gameObject, *rect);
    Transform* sibling = NewWith<Transform>("sibling");
    // The sibling is attached first and then moved to the end with index -1, so the order is
    // {transform, sibling}. A rect transform that was simply appended to the parent would come out
    // second and fail the check below.
    sibling->SetParentInternal(parent);
    transform->SetParentInternal(parent);
    sibling->SetSiblingIndexInternal(-1, false);
    Transform* child = NewWith<Transform>("child");
    child->SetParentInternal(transform);
    // The quaternion has unit length (0.36 + 0.64 = 1), and the equal scale factors are what the
    // uniform scale type checked below depends on.
    transform->SetLocalTRS(Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.0f, 0.0f, 0.6f, 0.8f),
                           Vector3f(2.0f, 2.0f, 2.0f));
    // Taken now because the check destroys the transform.
    const int transformID = transform->GetInstanceID();

    gameObject->CheckConsistency();
    // The rect transform moves from index 2 into the slot of the transform it replaces, so the
    // recorder keeps index 1.
    EXPECT_EQ((std::vector<Component*>{rect, recorder}), Components(*gameObject));
    EXPECT_EQ(
        (std::vector<std::string>{"GameObject has multiple Transform components! Merged into single one."}),
        errors);
    EXPECT_EQ(nullptr, Object::IDToPointer(transformID));
    // The transform's place among its siblings, its children and its local values.
    EXPECT_EQ(parent, rect->GetParent());
    EXPECT_EQ((std::vector<Transform*>{rect, sibling}), Children(*parent));
    EXPECT_EQ((std::vector<Transform*>{child}), Children(*rect));
    EXPECT_EQ(rect, child->GetParent());
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), rect->GetLocalPosition());
    // The x and y of the taken-over local position (1, 2, 3) have to show up in the layout values
    // too, not just in the local position.
    EXPECT_EQ(Vector2f(1.0f, 2.0f), rect->GetAnchoredPosition());
    EXPECT_EQ(Quaternionf(0.0f, 0.0f, 0.6f, 0.8f), rect->GetLocalRotation());
    EXPECT_EQ(Vector3f(2.0f, 2.0f, 2.0f), rect->GetLocalScale());
    EXPECT_EQ(kTransformTypeUniformScale, rect->GetLocalScaleType());

    // Still a rect transform that folds outside moves into its layout.
    EXPECT_TRUE(rect->HasTransformChangedListener());
    // x goes from 1 to 5 through the ordinary position setter, and the anchored position has to
    // follow.
    rect->SetLocalPosition(Vector3f(5.0f, 2.0f, 3.0f));
    EXPECT_EQ(Vector2f(5.0f, 2.0f), rect->GetAnchoredPosition());
}

TEST_F(ConsistencyTest, PersistentGameObjectKeepsItsTransformsAndLogsThePrefabMessage)
{
    GameObject* gameObject = NewGameObject("prefab");
    // Has to be set before the check, because persistence is what makes it log and leave the list
    // alone instead of merging.
    gameObject->SetIsPersistent(true);
    Transform* transform = NewLoaded<Transform>();
    RectTransform* rect = NewLoaded<RectTransform>();
    List(*gameObject, *transform);
    List(*gameObject, *rect);

    gameObject->CheckConsistency();
    EXPECT_EQ((std::vector<Component*>{transform, rect}), Components(*gameObject));
    EXPECT_EQ(
        (std::vector<std::string>{
            "Prefab has multiple Transform components! Removing them automatically would not be safe."}),
        errors);
}

TEST_F(ConsistencyTest, MissingTransformIsAddedFirst)
{
    GameObject* gameObject = NewGameObject("bare");
    Recorder* a = NewLoaded<Recorder>();
    Recorder* b = NewLoaded<Recorder>();
    List(*gameObject, *a);
    List(*gameObject, *b);

    gameObject->CheckConsistency();
    // Two recorders plus the added transform. An assertion, because the lines below read index 0.
    ASSERT_EQ(3, gameObject->GetComponentCount());
    EXPECT_EQ(4, gameObject->GetComponentPtrAtIndex(0)->GetClassID());
    // The added transform has to be owned by the game object as well as listed in it.
    EXPECT_EQ(gameObject, gameObject->GetComponentPtrAtIndex(0)->GetGameObjectPtr());
    EXPECT_EQ(1, gameObject->CountDerivedComponents(4));
    EXPECT_EQ(
        (std::vector<std::string>{"Transform component could not be found on game object. Adding one!"}),
        errors);
}

TEST_F(ConsistencyTest, BadEntriesAreRemovedWithTheirMessages)
{
    // Each case damages the recorder's entry in one way; the transform entry is intact throughout,
    // so no transform message mixes in.
    struct Case
    {
        const char* what;
        int duplicates;   // further entries naming the recorder
        int missingClass; // class ID of an entry whose component could not be loaded; 0 for none
        bool unowned;     // the recorder's owner is missing
        bool foreign;     // the recorder belongs to another game object
        std::vector<std::string> errors;
    };
    // The recorder's class goes by the name MeshRenderer in the messages. An empty error list is
    // an expectation too: the entry of class 17 has to disappear without a word.
    const Case cases[] = {
        {"duplicate",
         1,
         0,
         false,
         false,
         {"Object GameObject (named 'loaded') has multiple entries of the same MeshRenderer component. "
          "Removing it!"}},
        {"unloadable",
         0,
         kRecorder,
         false,
         false,
         {"Component MeshRenderer could not be loaded when loading game object. Cleaning up!"}},
        {"class 17 is dropped silently", 0, 17, false, false, {}},
        {"unowned",
         0,
         0,
         true,
         false,
         {"Component (MeshRenderer) has a broken GameObject reference. Fixing!"}},
        {"foreign", 0, 0, false, true, {"Failed to load component (MeshRenderer)! Removing it!"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The error list lives as long as the test, so each case has to start with an empty one.
        errors.clear();
        GameObject* gameObject = NewGameObject("loaded");
        GameObject* other = NewGameObject("other");
        Transform* transform = NewLoaded<Transform>();
        Recorder* recorder = NewLoaded<Recorder>();
        List(*gameObject, *transform);
        if (c.foreign)
        {
            // The other game object becomes the owner, and the second call lists the recorder here
            // without changing that. One component then stands in two lists.
            List(*other, *recorder);
            ListOnly(*gameObject, kRecorder, recorder);
        }
        else if (c.unowned)
            ListOnly(*gameObject, kRecorder, recorder);
        else
            List(*gameObject, *recorder);
        // With one duplicate the list is {transform, recorder, recorder}, and the check has to
        // reduce it to a single recorder entry.
        for (int i = 0; i < c.duplicates; ++i)
            ListOnly(*gameObject, kRecorder, recorder);
        // A class ID with a null component stands for an entry whose object did not load.
        if (c.missingClass != 0)
            ListOnly(*gameObject, c.missingClass, nullptr);

        gameObject->CheckConsistency();
        EXPECT_EQ(c.errors, errors);
        if (c.foreign)
        {
            // Only the wrong entry goes: the recorder stays alive and keeps its rightful owner,
            // while its hide flags end up as 61.
            EXPECT_EQ((std::vector<Component*>{transform}), Components(*gameObject));
            EXPECT_EQ(other, recorder->GetGameObjectPtr());
            EXPECT_EQ(61, recorder->GetHideFlags());
        }
        else
        {
            // The remaining cases share one result. An unowned recorder is kept and given this
            // game object as owner rather than being dropped.
            EXPECT_EQ((std::vector<Component*>{transform, recorder}), Components(*gameObject));
            EXPECT_EQ(gameObject, recorder->GetGameObjectPtr());
        }
    }
}

TEST_F(ConsistencyTest, ComponentMissingFromItsGameObjectsListIsAttachedAgain)
{
    GameObject* gameObject = NewGameObject("loaded");
    Transform* transform = NewLoaded<Transform>();
    Recorder* recorder = NewLoaded<Recorder>();
    List(*gameObject, *transform);
    List(*gameObject, *recorder);
    // Removes entry 1, the recorder, from the list alone; the recorder still points to its game
    // object, which is how its own check can find the way back.
    gameObject->GetComponentContainerInternal().erase(gameObject->GetComponentContainerInternal().begin() +
                                                      1);

    // The transform is still listed, so its check has nothing to report. The damage shows when the
    // recorder is asked.
    transform->CheckConsistency();
    EXPECT_TRUE(errors.empty());
    recorder->CheckConsistency();
    EXPECT_EQ((std::vector<Component*>{transform, recorder}), Components(*gameObject));
    EXPECT_EQ(
        (std::vector<std::string>{"CheckConsistency: GameObject does not reference component MeshRenderer. "
                                  "Fixing."}),
        errors);
}

// A transform whose game object's list lost it: the game object's check (first, by instance ID)
// gives it a new transform; the lost one's check then takes its place and the new one goes, so
// that one transform, still in its father's list, is left (two would leave a dangling child link
// when the game object is destroyed).
TEST_F(ConsistencyTest, ALostTransformAttachedAgainReplacesTheOneAddedMeanwhile)
{
    GameObject* parent = NewGameObject("parent");
    Transform* father = NewLoaded<Transform>();
    List(*parent, *father);
    GameObject* child = NewGameObject("child");
    Transform* lost = NewLoaded<Transform>();
    List(*child, *lost);
    // Empties the list but leaves the lost transform's owner pointer in place, so each side now
    // tells a different story.
    child->GetComponentContainerInternal().clear();
    lost->SetParentInternal(father);

    child->CheckConsistency();
    ASSERT_EQ(1, child->GetComponentCount());
    // The ID is kept because the next check destroys this transform.
    const int added = child->GetComponentPtrAtIndex(0)->GetInstanceID();
    lost->CheckConsistency();
    EXPECT_EQ((std::vector<Component*>{lost}), Components(*child));
    EXPECT_EQ(nullptr, Object::IDToPointer(added));
    EXPECT_EQ(father, lost->GetParent());
    EXPECT_EQ((std::vector<Transform*>{lost}), Children(*father));
}

TEST_F(ConsistencyTest, WhichTransformSurvives)
{
    struct Case
    {
        int first, second;       // class IDs in list order
        bool laterTransformWins; // the add-by-code rule instead of the loading rule
        int survivor;            // 0 the first entry's component, 1 the second's
    };
    // By the loading rule a rect transform (224) beats a plain one (4) in either position. By the
    // add-by-code rule the later entry wins when the classes differ. In the rows with two equal
    // classes the first entry stays, whichever rule applies.
    const Case cases[] = {
        {4, 224, false, 1}, {224, 4, false, 0}, {4, 224, true, 1},
        {224, 4, true, 1},  {4, 4, false, 0},   {224, 224, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.first << " then " << c.second << " later wins " << c.laterTransformWins);
        GameObject* gameObject = NewGameObject("two");
        Component* components[2] = {NewLoaded<Transform>(), NewLoaded<Transform>()};
        if (c.first == 224)
            components[0] = NewLoaded<RectTransform>();
        if (c.second == 224)
            components[1] = NewLoaded<RectTransform>();
        List(*gameObject, *components[0]);
        List(*gameObject, *components[1]);
        // With two entries, 1 - survivor is the index of the other one: survivor 1 gives loser 0.
        const int loserID = components[1 - c.survivor]->GetInstanceID();

        // Returns false when it had to remove a transform. The repeated call below returns true,
        // since by then one is left.
        EXPECT_FALSE(gameObject->EnsureUniqueTransform(c.laterTransformWins, true));
        EXPECT_EQ((std::vector<Component*>{components[c.survivor]}), Components(*gameObject));
        EXPECT_EQ(nullptr, Object::IDToPointer(loserID));
        EXPECT_TRUE(gameObject->EnsureUniqueTransform(c.laterTransformWins, true));
    }
}

TEST_F(ConsistencyTest, MergingTwoTransformsLinkedToEachOtherLeavesNoCycle)
{
    // The two start trees are kept > removed > other, and removed > {kept, other}. Both have to
    // end as kept > other with removed detached.
    for (bool keptIsParent : {true, false})
    {
        SCOPED_TRACE(keptIsParent ? "kept is the parent" : "kept is the child");
        Transform* kept = NewWith<Transform>("kept");
        Transform* removed = NewWith<Transform>("removed");
        Transform* other = NewWith<Transform>("other");
        if (keptIsParent)
            removed->SetParentInternal(kept);
        else
            kept->SetParentInternal(removed);
        other->SetParentInternal(removed);

        // In the second tree kept is itself a child of removed, so handing over parent and
        // children unfiltered would make kept its own child.
        Orvex::MergeTransformComponents(*kept, *removed, false);
        EXPECT_EQ(nullptr, kept->GetParent());
        EXPECT_EQ(nullptr, removed->GetParent());
        EXPECT_EQ(0, removed->GetChildrenCount());
        EXPECT_EQ((std::vector<Transform*>{other}), Children(*kept));
        EXPECT_EQ(kept, other->GetParent());
    }
}
} // namespace
} // namespace TransformTestWorld
