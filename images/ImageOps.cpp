#include "images/ImageOps.h"

namespace Vorel {

void ImageOps::put(const std::string& key, Image image) {
    images_.insert_or_assign(key, std::move(image));
}

const ImageOps::Image* ImageOps::find(const std::string& key) const {
    const auto found = images_.find(key);
    return found == images_.end() ? nullptr : &found->second;
}

bool ImageOps::erase(const std::string& key) {
    return images_.erase(key) > 0;
}

ImageOps& ImageOpsGlobal() {
    static ImageOps store;
    return store;
}

bool isWellFormed(const ImageOps::Image& image) {
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() / 4 / static_cast<std::uint64_t>(image.width) >=
               static_cast<std::uint64_t>(image.height);
}

} // namespace Vorel
