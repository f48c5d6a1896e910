#pragma once

#include "FakeDrawTarget.h"
#include "renderer/FontMetrics.h"

#include <map>
#include <optional>
#include <utility>

namespace Vorel::test {

// A font with simple, size-independent metrics: letters advance 8 (9 bold)
// with ink (0, -10)-(6, 0), 'g' reaches 3 below the baseline, 'x' is 6 tall,
// a space advances 1, "b " kerns by +1 and "AV" by -2. Line spacing is 1.2
// times the size, ascender 0.8, descender -0.2, underline 2 below with
// thickness 1. Each letter has its own 6 x 10 cell in a 128 x 64 atlas.
// `missing` stands for a character the face lacks: it advances 8 and has no
// bitmap.
class FakeFont : public vkr::FontMetrics {
public:
    static constexpr std::uint32_t missing = 0xE000;

    const vkr::Glyph& getGlyph(std::uint32_t codepoint, std::uint32_t, bool bold,
                               float) const override {
        const auto key = std::make_pair(codepoint, bold);
        auto found = glyphs_.find(key);
        if (found == glyphs_.end()) {
            found = glyphs_.emplace(key, makeGlyph(codepoint, bold)).first;
        }
        return found->second;
    }
    bool hasGlyph(std::uint32_t codepoint) const override {
        return codepoint >= 0x20 && codepoint != missing;
    }
    float getKerning(std::uint32_t first, std::uint32_t second, std::uint32_t,
                     bool) const override {
        if (first == 'b' && second == ' ') {
            return 1.0f;
        }
        return first == 'A' && second == 'V' ? -2.0f : 0.0f;
    }
    float getLineSpacing(std::uint32_t size) const override { return 1.2f * static_cast<float>(size); }
    float getAscender(std::uint32_t size) const override { return 0.8f * static_cast<float>(size); }
    float getDescender(std::uint32_t size) const override { return -0.2f * static_cast<float>(size); }
    float getUnderlinePosition(std::uint32_t) const override { return 2.0f; }
    float getUnderlineThickness(std::uint32_t) const override { return 1.0f; }
    float getRasterScale() const override { return rasterScale; }
    vk::TextureHandle getTexture(std::uint32_t) const override {
        if (pageOnlyLaidOut) {
            ++uploads;
            if (uploadsFail) {
                return {};
            }
            pageOnlyLaidOut = false;
            page_->texture = atlas.handle().get();
        }
        return atlasPresent ? atlas.handle() : vk::TextureHandle();
    }
    Atlas getAtlas(std::uint32_t size) const override {
        if (pageOnlyLaidOut) {
            return {vk::TextureHandle(page_), Point(128.0f, 64.0f)};
        }
        const vk::TextureHandle texture = getTexture(size);
        if (!texture) {
            return {};
        }
        return {texture, pageSize.value_or(texture.get()->getSize())};
    }
    std::uint64_t getImageCacheId(std::uint32_t) const override { return imageCacheId; }
    std::uint64_t getTextureCacheId(std::uint32_t) const override { return imageCacheId; }
    void addAtlasListener(std::uint32_t size, AtlasListener listener,
                          void* owner) const override {
        listeners[owner] = {size, listener};
    }
    void removeAtlasListener(std::uint32_t, void* owner) const override {
        listeners.erase(owner);
    }

    // As a pool does when the page's texture is created or re-uploaded.
    void notifyAtlasChanged() {
        const auto copy = listeners;
        for (const auto& [owner, entry] : copy) {
            entry.second(owner, "test/atlas", *atlas.get());
        }
    }

    float rasterScale = 1.0f;
    bool atlasPresent = true;
    FakeTexture atlas{128, 64};
    // The page's size when it grew ahead of the texture's next upload.
    std::optional<Point> pageSize;
    // A page laid out but never uploaded: getAtlas names it without a texture
    // until getTexture uploads it, which fails while uploadsFail.
    mutable bool pageOnlyLaidOut = false;
    bool uploadsFail = false;
    mutable int uploads = 0;
    std::uint64_t imageCacheId = 1;
    mutable std::map<void*, std::pair<std::uint32_t, AtlasListener>> listeners;

private:
    std::shared_ptr<vk::TextureHandle::Entry> page_ =
        std::make_shared<vk::TextureHandle::Entry>(vk::TextureHandle::Entry{"test/page", nullptr});

    static vkr::Glyph makeGlyph(std::uint32_t codepoint, bool bold) {
        vkr::Glyph glyph;
        if (codepoint == ' ') {
            glyph.advance = 1.0f;
            return glyph;
        }
        if (codepoint < 0x20) {
            return glyph;
        }
        glyph.advance = bold ? 9.0f : 8.0f;
        if (codepoint == missing) {
            return glyph;
        }
        const float descent = codepoint == 'g' ? 3.0f : 0.0f;
        const float height = codepoint == 'x' ? 6.0f : 10.0f;
        glyph.bounds = AABB(Point(0, -height), Point(6, descent));
        const auto cell = static_cast<float>(codepoint % 16);
        glyph.textureRect = AABB(Point(cell * 8 + 3, 3), Point(cell * 8 + 9, 13));
        return glyph;
    }

    mutable std::map<std::pair<std::uint32_t, bool>, vkr::Glyph> glyphs_;
};

} // namespace Vorel::test
