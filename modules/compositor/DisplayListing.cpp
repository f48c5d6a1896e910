#include "modules/compositor/DisplayListing.h"

namespace Module {

namespace {

constexpr const char* listingFailed = "Failed to list displays";
// The count once, and the fill twice at most.
constexpr int fillAttempts = 2;

} // namespace

Vorel::AsyncResult listDisplayRecords(const DisplayLister& list,
                                      std::vector<TeskDisplayInfo>& records) {
    records.clear();
    int32_t capacity = list(nullptr, 0);
    if (capacity < 0) {
        return Vorel::AsyncResult::failure(listingFailed);
    }
    for (int attempt = 0; attempt < fillAttempts && capacity > 0; ++attempt) {
        records.assign(static_cast<std::size_t>(capacity), TeskDisplayInfo{});
        const int32_t listed = list(records.data(), capacity);
        if (listed < 0) {
            records.clear();
            return Vorel::AsyncResult::failure(listingFailed);
        }
        if (listed <= capacity) {
            records.resize(static_cast<std::size_t>(listed));
            return Vorel::AsyncResult::success();
        }
        capacity = listed;
    }
    // Still more on the last fill: every record it had room for is filled.
    return Vorel::AsyncResult::success();
}

} // namespace Module
