#pragma once

#include "renderer/MeshBufferAllocator.h"
#include "renderer/Model.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Vorel {

// The device ranges of a renderer's meshes, each shared by every model that
// holds the same content: a model whose vertices and indices equal those of
// a resident range draws from it instead of a copy of its own. A range is
// found by a hash of its content and then compared in full, so a hash that
// collides never hands out a range of other content. A range counts the
// models on it; the last one to leave gets its allocation back to retire.
// Ranges written in a frame that never runs hold no known content: they are
// stale, found no more and never drawn from, and their models move to new
// ranges. Process thread only.
class MeshContentIndex {
public:
    using ContentHash = std::uint64_t (*)(const vkr::Model& model);
    // What a model's content is found by.
    struct Key {
        std::uint64_t hash = 0;
        // Large meshes are never shared: comparing and keeping their content
        // would cost more than the copy it saves.
        bool shareable = false;
    };
    class Range {
    public:
        const MeshBufferAllocator::AllocationHandle& allocation() const { return allocation_; }
        // Written in a frame that never ran: the device holds no known content.
        bool stale() const { return stale_; }

    private:
        friend class MeshContentIndex;
        MeshBufferAllocator::AllocationHandle allocation_;
        bool stale_ = false;
        std::uint64_t id_ = 0;
        std::uint32_t references_ = 0;
        // The content the range holds, while it may be shared.
        std::optional<Key> key_;
        std::vector<vkr::Vertex> vertices_;
        std::vector<std::uint16_t> indices_;
    };

    static std::uint64_t hashOfContent(const vkr::Model& model);

    explicit MeshContentIndex(ContentHash hash = &hashOfContent);
    MeshContentIndex(const MeshContentIndex&) = delete;
    MeshContentIndex& operator=(const MeshContentIndex&) = delete;

    Key keyOf(const vkr::Model& model) const;
    // The range holding exactly the model's content, with one more model on
    // it; null when there is none.
    Range* share(const Key& key, const vkr::Model& model);
    // A range for a new allocation that will hold the model's content, with
    // the model on it.
    Range* add(const MeshBufferAllocator::AllocationHandle& allocation, const Key& key,
               const vkr::Model& model);
    // The model's range (its only one) will hold the model's content.
    void rewrite(Range& range, const Key& key, const vkr::Model& model);
    // The range holds exactly the model's content.
    bool holds(const Range& range, const Key& key, const vkr::Model& model) const;
    bool exclusive(const Range& range) const { return range.references_ == 1; }
    // One model fewer on the range; the allocation to retire when it was the
    // last (the range is gone then).
    std::optional<MeshBufferAllocator::AllocationHandle> leave(Range& range);

    // The frame that wrote ranges was submitted: their content counts.
    void commitFrame() { writtenThisFrame_.clear(); }
    // The frame that wrote ranges will never run.
    void undoFrame();
    void clear();
    std::size_t size() const { return ranges_.size(); }

private:
    void index(Range& range, const Key& key, const vkr::Model& model);
    void unindex(Range& range);

    ContentHash hash_;
    std::uint64_t nextId_ = 1;
    std::unordered_map<std::uint64_t, Range> ranges_;
    std::unordered_multimap<std::uint64_t, Range*> byHash_;
    std::vector<std::uint64_t> writtenThisFrame_;
};

} // namespace Vorel
