/*
 * Double-buffers a mesh between the code that writes geometry and the renderer that draws it. A
 * writer holds the update mutex, fills the back mesh and then flips the front index under the swap
 * mutex, while lease counts keep a mesh that is still held from being rewritten. Geometry that
 * cannot go out at once waits in one pending slot until flushPending tries it again.
 */
#include "scene/MeshHandoff.h"

#include <utility>

namespace Vorel {

MeshHandoff::MeshHandoff() {
    const auto storage = std::make_shared<Storage>();
    // Aliasing pointers: each points at one model but owns the whole storage, so a surviving lease
    // also keeps the mutex and the counts alive.
    meshes_ = {std::shared_ptr<vkr::Model>(storage, &storage->models[0]),
               std::shared_ptr<vkr::Model>(storage, &storage->models[1])};
    leases_ = std::shared_ptr<Leases>(storage, &storage->leases);
    publishing_ = &storage->publishing;
}

vkr::Model* MeshHandoff::front() {
    return meshes_[front_].get();
}

std::shared_ptr<vkr::Model> MeshHandoff::acquire() const {
    const std::lock_guard lock(leases_->swapMutex);
    if (!frontLease_) {
        frontLease_ = lease(front_);
    }
    return frontLease_;
}

std::shared_ptr<vkr::Model> MeshHandoff::lease(std::uint32_t index) const {
    ++leases_->held[index];
    // The deleter frees no mesh; it only counts the lease back in. Its captured pointers keep the
    // storage alive until then.
    return {meshes_[index].get(), [leases = leases_, mesh = meshes_[index], index](vkr::Model*) {
                const std::lock_guard release(leases->swapMutex);
                --leases->held[index];
            }};
}

std::uint32_t MeshHandoff::frontIndex() const {
    const std::lock_guard lock(leases_->swapMutex);
    return front_;
}

bool MeshHandoff::tryUpdate(const std::function<void(vkr::Model&)>& writer) {
    const std::unique_lock update(publishing_->updateMutex, std::try_to_lock);
    if (!update.owns_lock()) {
        return false;
    }
    std::uint32_t back = 0;
    {
        const std::lock_guard swap(leases_->swapMutex);
        back = 1 - front_;
        // The count cannot rise again after this check: acquire leases only the front, and the
        // update mutex held here keeps other writers from flipping.
        if (leases_->held[back] != 0) {
            return false;
        }
    }
    writer(*meshes_[back]);
    // Released on return, outside the swap mutex that its release takes.
    std::shared_ptr<vkr::Model> oldFrontLease;
    {
        const std::lock_guard swap(leases_->swapMutex);
        front_ = back;
        oldFrontLease = std::move(frontLease_);
    }
    return true;
}

bool MeshHandoff::publishMoved(vkr::Model& source) {
    return tryUpdate([&source](vkr::Model& target) {
        // Compared before the moves overwrite the target. Going from 4 vertices and 6 indices to
        // the same counts leaves cacheDestroy false.
        const bool countsChanged = target.vertices.size() != source.vertices.size() ||
                                   target.indices.size() != source.indices.size();
        target.vertices = std::move(source.vertices);
        target.indices = std::move(source.indices);
        // A moved-from vector has unspecified contents, so it is emptied explicitly.
        source.vertices.clear();
        source.indices.clear();
        target.cacheInvalid = true;
        target.indexCacheInvalid = true;
        target.cacheDestroy = countsChanged;
    });
}

bool MeshHandoff::setGeometry(vkr::Model&& geometry) {
    if (publishMoved(geometry)) {
        return true;
    }
    auto parked = std::make_unique<vkr::Model>(std::move(geometry));
    geometry.vertices.clear();
    geometry.indices.clear();
    const std::lock_guard lock(publishing_->pendingMutex);
    // There is one slot, so newer parked geometry replaces older.
    publishing_->pending = std::move(parked);
    return false;
}

bool MeshHandoff::flushPending() {
    std::unique_ptr<vkr::Model> taken;
    {
        const std::lock_guard lock(publishing_->pendingMutex);
        taken = std::move(publishing_->pending);
    }
    if (!taken) {
        return false;
    }
    if (publishMoved(*taken)) {
        return true;
    }
    const std::lock_guard lock(publishing_->pendingMutex);
    // Geometry parked while this call was trying is newer, so it stays and the taken one is
    // dropped.
    if (!publishing_->pending) {
        publishing_->pending = std::move(taken);
    }
    return false;
}

} // namespace Vorel
