/*
 * Checks the bookkeeping of the element tree: ids, parent and child links, the root list, sibling
 * order, names and removal. Elements sit in the UI's `elements` map under their id, and the tree
 * is formed by ids in `children`, `roots` and `parent`, which attach, detach and destroy have to
 * keep in agreement. attach() with one id makes a root, with two it puts the second under the
 * first. Expected lists are literal numbers that follow from creation order, so an extra
 * createElement() in a test shifts the ids after it.
 */
#include "tests/ui/UiTreeFixture.h"

#include <gtest/gtest.h>

namespace {

using UiTest::UiTree;
using Ids = std::vector<uint64_t>;

TEST(UserInterfaceTreeTest, IdsCountFromOneAndAreNeverReused) {
    UiTree tree;
    EXPECT_EQ(tree.ui->createElement(), 1);
    EXPECT_EQ(tree.ui->createElement(), 2);
    // Removes the highest id so far. The next one is still 3, so a stale 2 held elsewhere cannot
    // come to mean a different element.
    tree.ui->destroyElement(2);
    EXPECT_EQ(tree.ui->createElement(), 3);
    // Negative, zero, destroyed and not yet issued ids are ordinary lookups that find nothing.
    for (const int32_t missing : {-1, 0, 2, 99}) {
        EXPECT_EQ(tree.ui->findElement(missing), nullptr) << missing;
        EXPECT_EQ(tree.ui->findParentOf(missing), -1) << missing;
    }
    const Vorel::UiElement& fresh = tree.at(3);
    // A parent of -1 does not tell a detached element from a root; membership in `roots` does.
    EXPECT_EQ(fresh.parent, -1);
    EXPECT_TRUE(fresh.layoutDirty);
    EXPECT_TRUE(fresh.enabled);
    EXPECT_EQ(fresh.owner, tree.ui.get());
}

TEST(UserInterfaceTreeTest, ElementsOfAnotherUiAreNotFoundOrAttached) {
    UiTree tree;
    UiTree other;
    const int32_t id = tree.root();
    const int32_t foreign = other.ui->createElement();
    // Move the foreign element into this UI's map under a free id.
    tree.ui->elements.emplace(7, other.at(foreign));
    // With the id matching its key, the copy differs from a native element by its owner, which
    // still points at the other UI. The refusals below thus rest on the owner check.
    tree.ui->elements.at(7).id = 7;
    EXPECT_EQ(tree.ui->findElement(7), nullptr);
    EXPECT_EQ(tree.ui->attach(7), 0);
    EXPECT_FALSE(tree.ui->attach(id, 7));
    EXPECT_EQ(tree.ui->roots, Ids{1});
}

TEST(UserInterfaceTreeTest, AttachingARootTwiceKeepsOneEntry) {
    UiTree tree;
    const int32_t id = tree.ui->createElement();
    EXPECT_EQ(tree.ui->attach(id), 1);
    // Repeating the call reports success again without a second entry, while an unknown id reports
    // 0.
    EXPECT_EQ(tree.ui->attach(id), 1);
    EXPECT_EQ(tree.ui->roots, Ids{1});
    EXPECT_EQ(tree.ui->attach(42), 0);
}

TEST(UserInterfaceTreeTest, CyclesAndSelfAttachmentAreRefused) {
    UiTree tree;
    const int32_t root = tree.root();
    const int32_t child = tree.child(root);
    const int32_t grandchild = tree.child(child);
    EXPECT_FALSE(tree.ui->attach(root, static_cast<uint64_t>(root)));
    // The first argument is the parent, so this would put the root below its own grandchild and
    // close a loop that a walk over the tree could not leave.
    EXPECT_FALSE(tree.ui->attach(grandchild, static_cast<uint64_t>(root)));
    EXPECT_FALSE(tree.ui->attach(grandchild, static_cast<uint64_t>(child)));
    // One more than the largest int32_t, 2147483647. Narrowed without a check it would turn into a
    // negative id.
    EXPECT_FALSE(tree.ui->attach(root, 0x80000000ull));
    EXPECT_FALSE(tree.ui->attach(root, 77));
    // A refused call must leave both sides of the link as they were, the parent's list and the
    // child's parent.
    EXPECT_EQ(tree.childrenOf(root), Ids{2});
    EXPECT_EQ(tree.at(grandchild).parent, child);
}

TEST(UserInterfaceTreeTest, MovingAChildUpdatesBothParents) {
    UiTree tree;
    const int32_t a = tree.root();
    const int32_t b = tree.root();
    const int32_t child = tree.child(a);
    for (const int32_t id : {a, b, child}) {
        // Creating and attaching left these marked, so they are cleared by hand to make the marks
        // of the move visible.
        tree.at(id).layoutDirty = false;
    }
    EXPECT_TRUE(tree.ui->attach(b, static_cast<uint64_t>(child)));
    EXPECT_TRUE(tree.childrenOf(a).empty());
    EXPECT_EQ(tree.childrenOf(b), Ids{3});
    EXPECT_EQ(tree.at(child).parent, b);
    // The old parent loses a child, the new one gains it and the child gets a new place, so all
    // three need layout.
    for (const int32_t id : {a, b, child}) {
        EXPECT_TRUE(tree.at(id).layoutDirty) << id;
    }
    // A root made a child leaves the root list; a child made a root leaves its parent.
    EXPECT_TRUE(tree.ui->attach(b, static_cast<uint64_t>(a)));
    // Under b are now 1 and 3. Making 3 a root leaves 1 there and turns the roots from 2 into 2
    // and 3.
    EXPECT_EQ(tree.ui->roots, Ids{2});
    EXPECT_EQ(tree.ui->attach(child), 1);
    EXPECT_EQ(tree.childrenOf(b), Ids{1});
    EXPECT_EQ(tree.at(child).parent, -1);
    EXPECT_EQ(tree.ui->roots, (Ids{2, 3}));
}

TEST(UserInterfaceTreeTest, SiblingsSortByOrderThenId) {
    UiTree tree;
    const int32_t parent = tree.root();
    // Gives ids 2 to 10, enough to attach children in an order that differs from their ids.
    for (int32_t i = 0; i < 9; ++i) {
        tree.ui->createElement();
    }
    // Attached as 6, 10, 8. The last two share order 0 and go by id, and 6 with order 2 follows
    // them.
    const std::pair<int32_t, int32_t> orders[] = {{6, 2}, {10, 0}, {8, 0}};
    for (const auto& [id, order] : orders) {
        // The order is set before attaching, since attach() places the child by it.
        tree.at(id).item.order = order;
        tree.ui->attach(parent, static_cast<uint64_t>(id));
    }
    EXPECT_EQ(tree.childrenOf(parent), (Ids{8, 10, 6}));
    // A newcomer lands between its neighbours; attaching a child again keeps one entry.
    tree.at(4).item.order = 1;
    tree.ui->attach(parent, 4);
    tree.ui->attach(parent, 10);
    EXPECT_EQ(tree.childrenOf(parent), (Ids{8, 10, 4, 6}));
    tree.ui->detach(parent, 4);
    tree.at(6).item.order = -1;
    // Writing `order` is a plain field write that leaves the parent's list alone; this call moves
    // the element, here to the front with -1.
    tree.ui->resortContainingParents(6);
    EXPECT_EQ(tree.childrenOf(parent), (Ids{6, 8, 10}));
    // Roots follow the same order.
    tree.ui->attach(6);
    tree.at(6).item.order = 5;
    tree.ui->resortContainingParents(6);
    EXPECT_EQ(tree.ui->roots, (Ids{1, 6}));
}

TEST(UserInterfaceTreeTest, DetachLeavesTheChildAliveAndUnattached) {
    UiTree tree;
    const int32_t parent = tree.root();
    const int32_t child = tree.child(parent);
    const int32_t stranger = tree.ui->createElement();
    // The result counts removed links: 0 for an element that is not a child of this parent, and 0
    // again on the second try.
    EXPECT_EQ(tree.ui->detach(parent, static_cast<uint64_t>(stranger)), 0);
    EXPECT_EQ(tree.ui->detach(parent, static_cast<uint64_t>(child)), 1);
    EXPECT_EQ(tree.ui->detach(parent, static_cast<uint64_t>(child)), 0);
    // Detaching is not destroying: the element keeps its id and can be attached again.
    ASSERT_NE(tree.ui->findElement(child), nullptr);
    EXPECT_EQ(tree.at(child).parent, -1);
    EXPECT_TRUE(tree.childrenOf(parent).empty());
}

TEST(UserInterfaceTreeTest, DestroyingASubtreeErasesItsElementsAndNames) {
    UiTree tree;
    const int32_t keep = tree.root();
    const int32_t root = tree.root();
    const int32_t first = tree.child(root);
    const int32_t second = tree.child(root);
    const int32_t grandchild = tree.child(first);
    // Named at the top and two levels down, so removal has to clear names throughout the subtree.
    tree.ui->assignName(root, "root");
    tree.ui->assignName(grandchild, "leaf");
    tree.ui->assignName(keep, "keep");

    tree.ui->destroyElement(root);

    for (const int32_t id : {root, first, second, grandchild}) {
        EXPECT_EQ(tree.ui->findElement(id), nullptr) << id;
    }
    EXPECT_EQ(tree.ui->elements.size(), 1u);
    EXPECT_EQ(tree.ui->roots, Ids{1});
    EXPECT_EQ(tree.ui->findByName("root"), -1);
    EXPECT_EQ(tree.ui->findByName("leaf"), -1);
    EXPECT_EQ(tree.ui->findByName("keep"), keep);
    // Destroying a child removes it from its parent's list.
    const int32_t child = tree.child(keep);
    tree.ui->destroyElement(child);
    EXPECT_TRUE(tree.childrenOf(keep).empty());
    // An unknown id is ignored; `keep` is still the one element left.
    tree.ui->destroyElement(1234);
    EXPECT_EQ(tree.ui->elements.size(), 1u);
}

TEST(UserInterfaceTreeTest, NamesMapToOneElementEach) {
    UiTree tree;
    tree.ui->createElement();
    tree.ui->createElement();
    tree.ui->createElement();
    tree.ui->createElement();
    tree.ui->createElement();
    tree.ui->createElement();
    tree.ui->createElement();
    tree.ui->assignName(5, "a");
    // The lookup follows the latest assignment, while element 5 keeps "a" in its own field. A name
    // read from an element therefore need not lead back to it through findByName().
    tree.ui->assignName(7, "a");
    EXPECT_EQ(tree.ui->findByName("a"), 7);
    EXPECT_EQ(tree.at(5).name, "a");
    // The element that lost the name cannot take it along when renamed or destroyed.
    tree.ui->assignName(5, "c");
    tree.ui->destroyElement(5);
    EXPECT_EQ(tree.ui->findByName("a"), 7);
    EXPECT_EQ(tree.ui->findByName("c"), -1);
    tree.ui->assignName(7, "");
    EXPECT_EQ(tree.at(7).name, "a");
    // Renaming the element that holds a name also frees the old one.
    tree.ui->assignName(7, "b");
    EXPECT_EQ(tree.ui->findByName("a"), -1);
    EXPECT_EQ(tree.ui->findByName("b"), 7);
    EXPECT_EQ(tree.ui->findByName("missing"), -1);
}

} // namespace
