/*
 * Finds a resident range with the same content as a model, so that models can share it, and counts
 * the models on each range. A key is made once with keyOf, then tried with share, and given to add
 * when nothing matched. ranges_ owns the ranges, while byHash_ points into it for the shareable
 * ones, so an entry must leave byHash_ before its range is erased. Every write is noted until
 * commitFrame or undoFrame settles whether it reached the device.
 */
#include "renderer/MeshContentIndex.h"

#include <cstring>
#include <functional>
#include <string_view>

namespace Vorel {
namespace {

// Meshes up to this many bytes of vertices and indices may be shared.
constexpr std::size_t shareableBytes = 16384;

template <class Element>
std::string_view contentBytes(const std::vector<Element>& elements) {
    // The view borrows the vector's memory and must not outlive it or a change to its size.
    return {reinterpret_cast<const char*>(elements.data()), elements.size() * sizeof(Element)};
}

// Compared as bytes: the device copy is, and float comparison would take
// -0 for 0 and never match NaN.
template <class Element>
bool sameBytes(const std::vector<Element>& a, const std::vector<Element>& b) {
    return contentBytes(a) == contentBytes(b);
}

} // namespace

std::uint64_t MeshContentIndex::hashOfContent(const vkr::Model& model) {
    const std::hash<std::string_view> hash;
    const std::uint64_t vertices = hash(contentBytes(model.vertices));
    return vertices ^ (hash(contentBytes(model.indices)) + 0x9e3779b97f4a7c15u + (vertices << 6) +
                       (vertices >> 2));
}

MeshContentIndex::MeshContentIndex(ContentHash hash)
    : hash_(hash) {}

MeshContentIndex::Key MeshContentIndex::keyOf(const vkr::Model& model) const {
    const std::size_t bytes = contentBytes(model.vertices).size() + contentBytes(model.indices).size();
    // 16384 bytes together still share; one more gives a key that share and holds both reject.
    if (bytes > shareableBytes)
        return {};
    return {hash_(model), true};
}

MeshContentIndex::Range* MeshContentIndex::share(const Key& key, const vkr::Model& model) {
    if (!key.shareable)
        return nullptr;
    const auto [first, last] = byHash_.equal_range(key.hash);
    for (auto candidate = first; candidate != last; ++candidate) {
        Range& range = *candidate->second;
        if (holds(range, key, model)) {
            ++range.references_;
            return &range;
        }
    }
    return nullptr;
}

MeshContentIndex::Range* MeshContentIndex::add(
    const MeshBufferAllocator::AllocationHandle& allocation, const Key& key,
    const vkr::Model& model) {
    const std::uint64_t id = nextId_++;
    // Elements of an unordered_map keep their address when it rehashes, so this pointer holds
    // until the range is erased.
    Range& range = ranges_[id];
    range.id_ = id;
    range.allocation_ = allocation;
    range.references_ = 1;
    index(range, key, model);
    return &range;
}

void MeshContentIndex::rewrite(Range& range, const Key& key, const vkr::Model& model) {
    // Comes first, because it finds the old entry by the key that index replaces.
    unindex(range);
    index(range, key, model);
}

bool MeshContentIndex::holds(const Range& range, const Key& key, const vkr::Model& model) const {
    return key.shareable && range.key_ && range.key_->hash == key.hash &&
           sameBytes(range.vertices_, model.vertices) && sameBytes(range.indices_, model.indices);
}

std::optional<MeshBufferAllocator::AllocationHandle> MeshContentIndex::leave(Range& range) {
    if (--range.references_ != 0)
        return std::nullopt;
    // Copied out before the erase destroys the range.
    const MeshBufferAllocator::AllocationHandle allocation = range.allocation_;
    unindex(range);
    ranges_.erase(range.id_);
    return allocation;
}

void MeshContentIndex::undoFrame() {
    for (const std::uint64_t id : writtenThisFrame_) {
        // A range may have been left since it was written, so its id can be missing; ids are not
        // reused, so it cannot name another range. An id noted twice is harmless, as the second
        // unindex finds no key.
        const auto found = ranges_.find(id);
        if (found == ranges_.end())
            continue;
        unindex(found->second);
        found->second.stale_ = true;
    }
    writtenThisFrame_.clear();
}

void MeshContentIndex::clear() {
    byHash_.clear();
    ranges_.clear();
    writtenThisFrame_.clear();
}

void MeshContentIndex::index(Range& range, const Key& key, const vkr::Model& model) {
    // Noted before the shareable test, so that large ranges turn stale as well when the frame is
    // undone.
    writtenThisFrame_.push_back(range.id_);
    if (!key.shareable)
        return;
    range.key_ = key;
    range.vertices_ = model.vertices;
    range.indices_ = model.indices;
    byHash_.emplace(key.hash, &range);
}

void MeshContentIndex::unindex(Range& range) {
    if (!range.key_)
        return;
    const auto [first, last] = byHash_.equal_range(range.key_->hash);
    for (auto entry = first; entry != last; ++entry) {
        // Other ranges may have the same hash, so the entry is picked by address.
        if (entry->second == &range) {
            byHash_.erase(entry);
            break;
        }
    }
    range.key_.reset();
    range.vertices_.clear();
    range.indices_.clear();
}

} // namespace Vorel
