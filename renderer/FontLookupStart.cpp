/*
 * Runs prepareFontLookup on one background thread that the destructor joins.
 */
#include "renderer/FontLookupStart.h"

#include "renderer/FontFileLookup.h"

#include <pthread.h>

namespace vkr {

FontLookupStart::~FontLookupStart() {
    // Destroying a joinable std::thread would terminate the program; without begin there is
    // nothing to join.
    if (loader_.joinable()) {
        loader_.join();
    }
}

void FontLookupStart::begin() {
    if (begun_) {
        return;
    }
    begun_ = true;
    loader_ = std::thread([] {
        pthread_setname_np(pthread_self(), "font-lookup");
        prepareFontLookup();
    });
}

} // namespace vkr
