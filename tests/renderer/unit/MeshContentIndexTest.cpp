/*
 * Tests how an index lets models with bit-identical vertices and indices share one buffer range,
 * and when that range stops being found. The fixture registers a model with a made-up allocation
 * handle and looks up others by key and content, so the returned range pointers tell whether
 * content was shared. Users are counted: the add is the first, a successful share is another, and
 * the last one to leave gets the handle back. Commit and undo decide whether ranges written in the
 * current frame stay valid. The suite runs once with the real content hash and once with a
 * constant one.
 */
#include "renderer/MeshContentIndex.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Vorel::MeshBufferAllocator;
using Vorel::MeshContentIndex;

// Equal colours give equal content in separate objects, so a match cannot come from object
// identity.
vkr::Model squareOf(float colour) {
    vkr::Model model;
    for (const float corner : {0.0f, 1.0f, 2.0f, 3.0f})
        model.vertices.push_back({corner, corner, 0.0f, colour, colour, colour, 1.0f, 0, 0});
    model.indices = {0, 1, 2, 2, 3, 0};
    return model;
}

// No allocator stands behind the handle; the id is there to be recognised when `leave` returns it.
MeshBufferAllocator::AllocationHandle handle(std::uint64_t id) {
    return {id, 1, true};
}

// Every content hashes alike: only the full comparison tells contents apart.
std::uint64_t collidingHash(const vkr::Model&) {
    return 7;
}

class MeshContentIndexTest : public ::testing::TestWithParam<MeshContentIndex::ContentHash> {
protected:
    // Whoever adds the range counts as its first user and has to leave it like those who share it.
    MeshContentIndex::Range* added(const vkr::Model& model, std::uint64_t id) {
        return index_.add(handle(id), index_.keyOf(model), model);
    }
    // Null means no range holds this content; a hit adds a user, which needs its own `leave`.
    MeshContentIndex::Range* shared(const vkr::Model& model) {
        return index_.share(index_.keyOf(model), model);
    }

    MeshContentIndex index_{GetParam()};
};

TEST_P(MeshContentIndexTest, OnlyExactlyTheSameContentSharesARange) {
    const vkr::Model white = squareOf(1.0f);
    MeshContentIndex::Range* range = added(white, 1);
    EXPECT_EQ(shared(squareOf(1.0f)), range);

    vkr::Model otherIndices = squareOf(1.0f);
    // Turns the last index from 0 into 1 while the counts stay equal, so only comparing the index
    // values tells the two apart.
    otherIndices.indices.back() = 1;
    vkr::Model fewerIndices = squareOf(1.0f);
    fewerIndices.indices.pop_back();
    vkr::Model negativeZero = squareOf(1.0f);
    // As floats -0.0 == 0.0, so a comparison by value would wrongly share here; the content has to
    // differ by its bits.
    negativeZero.vertices[0].x = -0.0f;
    for (const vkr::Model& other : {squareOf(0.5f), otherIndices, fewerIndices, negativeZero})
        EXPECT_EQ(shared(other), nullptr);

    // Two models on the range: the first to leave gives nothing back.
    EXPECT_FALSE(index_.exclusive(*range));
    EXPECT_FALSE(index_.leave(*range));
    EXPECT_TRUE(index_.exclusive(*range));
    // The last user's `leave` hands out the allocation for the caller to give back, and drops the
    // range from the index.
    const auto retired = index_.leave(*range);
    ASSERT_TRUE(retired);
    EXPECT_EQ(retired->id, 1u);
    EXPECT_EQ(index_.size(), 0u);
    EXPECT_EQ(shared(white), nullptr);
}

TEST_P(MeshContentIndexTest, ARewrittenRangeIsFoundByItsNewContentOnly) {
    const vkr::Model before = squareOf(1.0f);
    const vkr::Model after = squareOf(0.25f);
    MeshContentIndex::Range* range = added(before, 1);
    // The range keeps its address but moves to the key of the new content; a leftover entry under
    // the old key would hand out overwritten data.
    index_.rewrite(*range, index_.keyOf(after), after);
    EXPECT_EQ(shared(before), nullptr);
    EXPECT_EQ(shared(after), range);
    EXPECT_TRUE(index_.holds(*range, index_.keyOf(after), after));
    EXPECT_FALSE(index_.holds(*range, index_.keyOf(before), before));
}

TEST_P(MeshContentIndexTest, RangesWrittenInAFrameThatNeverRunsAreStaleAndFoundNoMore) {
    const vkr::Model committed = squareOf(1.0f);
    MeshContentIndex::Range* kept = added(committed, 1);
    // Closes the frame in which range 1 was written, so the undo below reaches only range 2.
    index_.commitFrame();
    const vkr::Model undone = squareOf(0.5f);
    MeshContentIndex::Range* lost = added(undone, 2);
    const vkr::Model rewritten = squareOf(0.25f);
    index_.undoFrame();
    EXPECT_TRUE(lost->stale());
    EXPECT_FALSE(kept->stale());
    EXPECT_EQ(shared(undone), nullptr);
    EXPECT_EQ(shared(committed), kept);

    // A stale range's models still count: it goes with the last of them.
    EXPECT_FALSE(index_.holds(*lost, index_.keyOf(undone), undone));
    EXPECT_TRUE(index_.leave(*lost));
    EXPECT_EQ(index_.size(), 1u);
    // The earlier commit does not protect a range rewritten since: the undo makes it stale too.
    index_.rewrite(*kept, index_.keyOf(rewritten), rewritten);
    index_.undoFrame();
    EXPECT_TRUE(kept->stale());
    EXPECT_EQ(shared(rewritten), nullptr);
}

TEST_P(MeshContentIndexTest, LargeMeshesAreNeverShared) {
    vkr::Model large;
    large.vertices.resize(1000);
    large.indices.resize(3000);
    // A large mesh can still be added; its key is marked not shareable, so even identical content
    // finds nothing.
    added(large, 1);
    EXPECT_FALSE(index_.keyOf(large).shareable);
    EXPECT_EQ(shared(large), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Hashes, MeshContentIndexTest,
                         ::testing::Values(&MeshContentIndex::hashOfContent, &collidingHash),
                         [](const auto& info) {
                             // Becomes the suffix of the test names, so a failure tells which hash
                             // was in use.
                             return info.param == &collidingHash ? "Colliding" : "Content";
                         });

} // namespace
