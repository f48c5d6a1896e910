/*
 * Settles a batch of recorded mesh copies at most once. The uploads_ pointer is the open
 * obligation: commit and undo both exchange it for null before calling the manager, so a later
 * commit, undo or destructor finds nothing to do.
 */
#include "renderer/RecordedMeshUploads.h"

#include "renderer/MeshUploadManager.h"

#include <utility>

namespace Vorel {

RecordedMeshUploads::RecordedMeshUploads(MeshUploadManager& uploads, bool complete)
    : uploads_(&uploads)
    , complete_(complete) {}

RecordedMeshUploads::RecordedMeshUploads(RecordedMeshUploads&& other) noexcept
    : uploads_(std::exchange(other.uploads_, nullptr))
    , complete_(other.complete_) {}

RecordedMeshUploads& RecordedMeshUploads::operator=(RecordedMeshUploads&& other) noexcept {
    if (this != &other) {
        // The batch already held is settled first, because overwriting the pointer would leave it
        // neither ended nor undone.
        undo();
        uploads_ = std::exchange(other.uploads_, nullptr);
        complete_ = other.complete_;
    }
    return *this;
}

RecordedMeshUploads::~RecordedMeshUploads() {
    undo();
}

void RecordedMeshUploads::commit(std::uint64_t serial) {
    if (MeshUploadManager* uploads = std::exchange(uploads_, nullptr))
        uploads->endFrame(serial);
}

void RecordedMeshUploads::undo() {
    if (MeshUploadManager* uploads = std::exchange(uploads_, nullptr))
        uploads->finalizeImmediate();
}

} // namespace Vorel
