/*
 * Keeps shared images by key with a running total of their pixel bytes. put and erase adjust the
 * map and the total together. put does not look at the budget, so a caller that wants it kept must
 * ask fits first.
 */
#include "images/ImageOps.h"

#include <unistd.h>

namespace Vorel {

std::uint64_t ImageOps::defaultBudget() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a value it cannot tell; the budget is then 1 GiB.
    if (pages <= 0 || pageSize <= 0)
        return std::uint64_t{1} << 30;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 4;
}

ImageOps::ImageOps(std::uint64_t budgetBytes)
    : budget_(budgetBytes) {}

void ImageOps::put(const std::string& key, Image image) {
    put(key, std::make_shared<const Image>(std::move(image)));
}

void ImageOps::put(const std::string& key, std::shared_ptr<const Image> image) {
    // emplace would leave an existing entry in place, and the old bytes must leave the total.
    erase(key);
    bytesStored_ += image->pixels.size();
    images_.emplace(key, std::move(image));
}

const ImageOps::Image* ImageOps::find(const std::string& key) const {
    return share(key).get();
}

std::shared_ptr<const ImageOps::Image> ImageOps::share(const std::string& key) const {
    const auto found = images_.find(key);
    return found == images_.end() ? nullptr : found->second;
}

bool ImageOps::erase(const std::string& key) {
    const auto found = images_.find(key);
    if (found == images_.end())
        return false;
    bytesStored_ -= found->second->pixels.size();
    images_.erase(found);
    return true;
}

bool ImageOps::fits(const std::string& key, std::uint64_t bytes) const {
    const Image* replaced = find(key);
    const std::uint64_t kept = bytesStored_ - (replaced ? replaced->pixels.size() : 0);
    // Subtracting from the budget cannot wrap once bytes is known to be within it. With a budget
    // of 100 and 70 kept, 30 fits and 31 does not.
    return bytes <= budget_ && kept <= budget_ - bytes;
}

ImageOps& ImageOpsGlobal() {
    static ImageOps store;
    return store;
}

bool isWellFormed(const ImageOps::Image& image) {
    // Dividing avoids an overflowing product, and the width test comes first to rule out division
    // by zero. For 2 x 3, 24 bytes give 24 / 4 / 2 = 3 rows, which is enough; 23 give 2.
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() / 4 / static_cast<std::uint64_t>(image.width) >=
               static_cast<std::uint64_t>(image.height);
}

} // namespace Vorel
