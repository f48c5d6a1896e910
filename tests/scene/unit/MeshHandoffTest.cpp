/*
 * Tests how Renderable hands geometry from writers to the draws through two meshes. A writer fills
 * the back mesh and flips it to the front, and acquireModel hands out a hold on the front. While
 * the back mesh is still held, new geometry is parked, and flushPendingModel or prepare publishes
 * it later. The last tests run writers and readers on several threads and check that a throwing
 * writer gives up its lock.
 */
#include "scene/Renderable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Vorel {
namespace {

// x tags the geometry so a test can tell later which one arrived. The indices are all 0, valid for
// one vertex or more.
vkr::Model geometry(std::size_t vertexCount, std::size_t indexCount, float x = 0.0f) {
    vkr::Model model;
    model.vertices.assign(vertexCount, vkr::Vertex{x, 0, 0, 1, 1, 1, 1, 0, 0});
    model.indices.assign(indexCount, 0);
    return model;
}

TEST(MeshHandoffTest, FirstGeometryGoesToTheBackMeshAndFlips) {
    Renderable mesh(Renderable::Type::Mesh);
    const std::uint64_t before = mesh.getContentVersion();
    vkr::Model source = geometry(3, 3);
    mesh.setModelGeometry(std::move(source));
    EXPECT_TRUE(source.vertices.empty());
    EXPECT_EQ(mesh.getContentVersion(), before + 1);
    const auto front = mesh.acquireModel();
    EXPECT_EQ(front->vertices.size(), 3u);
    EXPECT_TRUE(front->cacheDestroy);
    EXPECT_TRUE(front->cacheInvalid);
    EXPECT_TRUE(front->indexCacheInvalid);
}

TEST(MeshHandoffTest, BusyBackMeshParksOnlyTheNewestGeometryUntilFlushed) {
    Renderable mesh(Renderable::Type::Mesh);
    mesh.setModelGeometry(geometry(3, 3, 1.0f));
    // A queued draw holds the front mesh; after the next flip it is the back one.
    auto heldByDraw = mesh.acquireModel();
    mesh.setModelGeometry(geometry(4, 6, 2.0f));
    auto heldBySecondDraw = mesh.acquireModel();
    // Both meshes are now held, so these two are parked, and the second replaces the first: tag 3
    // never shows.
    mesh.setModelGeometry(geometry(5, 6, 3.0f));
    mesh.setModelGeometry(geometry(6, 6, 4.0f));
    EXPECT_FALSE(mesh.flushPendingModel());
    heldByDraw.reset();
    EXPECT_TRUE(mesh.flushPendingModel());
    EXPECT_FALSE(mesh.flushPendingModel());
    const auto front = mesh.acquireModel();
    ASSERT_EQ(front->vertices.size(), 6u);
    EXPECT_EQ(front->vertices[0].x, 4.0f);
}

TEST(MeshHandoffTest, SameCountsKeepTheDestroyFlagClear) {
    Renderable mesh(Renderable::Type::Mesh);
    mesh.setModelGeometry(geometry(3, 3));
    mesh.setModelGeometry(geometry(4, 6));
    // Lands in the mesh that took the first geometry, so the counts match even though the front's
    // are 4 and 6. The flag set the first time is cleared again.
    mesh.setModelGeometry(geometry(3, 3));
    const auto front = mesh.acquireModel();
    EXPECT_FALSE(front->cacheDestroy);
    EXPECT_TRUE(front->cacheInvalid);
    EXPECT_TRUE(front->indexCacheInvalid);
}

TEST(MeshHandoffTest, PrepareOfAMeshPublishesParkedGeometryAndMeasuresBounds) {
    Renderable mesh(Renderable::Type::Mesh);
    mesh.setModelGeometry(geometry(1, 0));
    auto held = mesh.acquireModel();
    mesh.setModelGeometry(geometry(1, 0));
    auto heldToo = mesh.acquireModel();
    vkr::Model triangle;
    triangle.vertices = {{-5, 2, 0, 1, 1, 1, 1, 0, 0},
                         {3, -1, 0, 1, 1, 1, 1, 0, 0},
                         {0, 7, 0, 1, 1, 1, 1, 0, 0}};
    mesh.setModelGeometry(std::move(triangle));
    // Frees the back mesh; heldToo keeps the front one, which does not stand in the way of a flip.
    held.reset();
    mesh.prepare();
    const AABB bounds = mesh.getLocalBoundsAABB();
    EXPECT_EQ(bounds.min, Point(-5, -1));
    EXPECT_EQ(bounds.max, Point(3, 7));
    EXPECT_EQ(mesh.getGlobalBoundsAABB().max, Point(3, 7));
}

TEST(MeshHandoffTest, ConcurrentWriterMakesTryUpdateFailAtOnce) {
    Renderable mesh(Renderable::Type::Mesh);
    std::atomic<bool> writing{false};
    std::atomic<bool> release{false};
    std::thread writer([&] {
        mesh.tryUpdateModel([&](vkr::Model&) {
            writing = true;
            while (!release) {
                std::this_thread::yield();
            }
        });
    });
    // Until the callback runs, the writer may not hold the lock yet, and the call below could win
    // it.
    while (!writing) {
        std::this_thread::yield();
    }
    // Has to return without waiting: release is set after it, so a blocking call would hang the
    // test.
    EXPECT_FALSE(mesh.tryUpdateModel([](vkr::Model&) { FAIL() << "second writer ran"; }));
    release = true;
    writer.join();
}

TEST(MeshHandoffTest, WritersOnOtherThreadsRaceTheProcessThreadSafely) {
    Renderable mesh(Renderable::Type::Mesh);
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&mesh, w] {
            for (int i = 0; i < 500; ++i) {
                mesh.setModelGeometry(geometry(static_cast<std::size_t>(1 + i % 7), 3,
                                               static_cast<float>(w)));
            }
        });
    }
    std::thread reader([&] {
        while (!done) {
            // The hold keeps writers off this mesh while its vertices are read; a tag other than 0
            // or 1 would mean a mix-up.
            auto front = mesh.acquireModel();
            for (const vkr::Vertex& v : front->vertices) {
                EXPECT_TRUE(v.x == 0.0f || v.x == 1.0f);
            }
            mesh.flushPendingModel();
            (void)mesh.getContentVersion();
        }
    });
    for (auto& thread : writers) {
        thread.join();
    }
    done = true;
    reader.join();
    // The last geometry may still be parked if the reader held the back mesh when it arrived.
    mesh.flushPendingModel();
    EXPECT_FALSE(mesh.acquireModel()->vertices.empty());
}

TEST(MeshHandoffTest, FailingWriterKeepsTheFrontAndReleasesTheWriterLock) {
    Renderable mesh(Renderable::Type::Mesh);
    EXPECT_THROW(mesh.tryUpdateModel([](vkr::Model&) { throw std::runtime_error("no"); }),
                 std::runtime_error);
    // Returns true only if the throw above released the lock.
    EXPECT_TRUE(mesh.tryUpdateModel([](vkr::Model& m) { m.vertices.resize(2); }));
    EXPECT_EQ(mesh.acquireModel()->vertices.size(), 2u);
}

} // namespace
} // namespace Vorel
