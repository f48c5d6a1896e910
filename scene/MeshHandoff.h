#pragma once

#include "renderer/Model.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Vorel {

// Two meshes: the front one is handed to the renderer, the back one is
// rewritten only when nobody else holds it. Writers never wait: a busy back
// mesh or a concurrent writer parks the geometry as pending, and a later
// flush publishes it. Publishing may happen on any thread; acquire, flush and
// front() belong to the process thread.
class MeshHandoff {
public:
    MeshHandoff();

    // The front mesh, without locking: for process-thread code editing it in place.
    vkr::Model* front();
    // Whether a lease on the mesh is a lease on the front one now.
    bool isFront(const vkr::Model* mesh) const {
        return meshes_[front_.load(std::memory_order_relaxed)].get() == mesh;
    }
    // A lease on the front mesh. While the front stays the same every lease
    // is a copy of one kept here, so the mesh keeps one identity for the
    // renderer's upload cache from frame to frame, and acquiring costs no
    // allocation. Only the front is ever leased by this object itself, and
    // writers only look at the back.
    std::shared_ptr<vkr::Model> acquire() const;
    // Runs the writer on the back mesh and flips when the back mesh is free
    // and no other writer runs; false otherwise.
    bool tryUpdate(const std::function<void(vkr::Model&)>& writer);
    // Publishes at once when possible (true), else parks it; the source is
    // left with empty arrays either way.
    bool setGeometry(vkr::Model&& geometry);
    // True when parked geometry was published by this call.
    bool flushPending();
    std::uint32_t frontIndex() const;

private:
    bool publishMoved(vkr::Model& source);
    // A fresh lease on mesh `index`; the caller holds the swap mutex.
    std::shared_ptr<vkr::Model> lease(std::uint32_t index) const;

    // Who holds which mesh. Handed-out meshes count themselves out under the
    // swap mutex when released, so a writer that sees a mesh free also sees
    // every earlier read of it finished; a bare use count would not order them.
    struct Leases {
        std::mutex swapMutex;
        std::array<std::uint32_t, 2> held{0, 0};
    };
    // What only publishing uses: kept out of the object, which every
    // renderable holds, so that a frame walking many of them reads fewer lines.
    struct Publishing {
        std::unique_ptr<vkr::Model> pending;
        std::mutex pendingMutex;
        std::mutex updateMutex;
    };
    // Both meshes, their lease counts and the publishing state, made in one
    // allocation: most renderables never draw, and many are made at once.
    struct Storage {
        std::array<vkr::Model, 2> models;
        Leases leases;
        Publishing publishing;
    };

    // What every draw reads comes first.
    // Written under the swap mutex; read without it on the process thread.
    std::atomic<std::uint32_t> front_{0};
    std::array<std::shared_ptr<vkr::Model>, 2> meshes_;
    // The lease on the front mesh that acquire hands out copies of; guarded
    // by the swap mutex, dropped when the front flips.
    mutable std::shared_ptr<vkr::Model> frontLease_;
    // Shared with the handed-out meshes, which may outlive this object.
    std::shared_ptr<Leases> leases_;
    // In the storage, which the meshes keep alive.
    Publishing* publishing_ = nullptr;
};

} // namespace Vorel
