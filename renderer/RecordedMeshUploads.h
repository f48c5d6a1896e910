#pragma once

#include <cstdint>

namespace Vorel {

class MeshUploadManager;

// Mesh copies recorded into a command buffer that has not been submitted.
// They count only once committed with the serial of the submission that
// carries them; a guard that goes without that (its recording or its
// submission failed) undoes them: the models become dirty again and the
// allocator drops the growth made for them, whose migration copies will
// never run. Move-only; process thread only.
class RecordedMeshUploads {
public:
    // Nothing recorded: nothing to commit or undo.
    RecordedMeshUploads() = default;
    RecordedMeshUploads(MeshUploadManager& uploads, bool complete);
    RecordedMeshUploads(RecordedMeshUploads&& other) noexcept;
    RecordedMeshUploads& operator=(RecordedMeshUploads&& other) noexcept;
    RecordedMeshUploads(const RecordedMeshUploads&) = delete;
    RecordedMeshUploads& operator=(const RecordedMeshUploads&) = delete;
    ~RecordedMeshUploads();

    // Every requested upload was recorded (false: the command buffer must
    // not be submitted).
    bool complete() const { return complete_; }
    // The submission carrying the copies was accepted with `serial`.
    void commit(std::uint64_t serial);

private:
    void undo();

    MeshUploadManager* uploads_ = nullptr;
    bool complete_ = true;
};

} // namespace Vorel
