/*
 * Keeps what was announced about each offer in three maps keyed by the offer's pointer, which is
 * never dereferenced. Types need a preceding open, while actions are recorded for whatever offer
 * is named; erase clears all three.
 */
#include "platform/wayland/DataOfferBook.h"

#include <cstring>

namespace {

template <typename Value>
const Value* find(const std::map<wl_data_offer*, Value>& values, wl_data_offer* offer) {
    const auto found = values.find(offer);
    // The pointer leads into the map itself and holds until that offer's entry is erased; adding
    // other offers does not move it.
    return found == values.end() ? nullptr : &found->second;
}

} // namespace

void DataOfferBook::open(wl_data_offer* offer) {
    types_[offer].clear();
}

bool DataOfferBook::addType(wl_data_offer* offer, const char* mimeType) {
    const auto found = types_.find(offer);
    // With 128 types stored the next is refused; a type of 255 bytes is kept, one of 256 is not.
    if (found == types_.end() || mimeType == nullptr || found->second.size() >= maxTypes ||
        std::strlen(mimeType) > maxTypeBytes) {
        return false;
    }
    found->second.emplace_back(mimeType);
    return true;
}

void DataOfferBook::setSourceActions(wl_data_offer* offer, uint32_t actions) {
    sourceActions_[offer] = actions;
}

void DataOfferBook::setAction(wl_data_offer* offer, uint32_t action) {
    actions_[offer] = action;
}

void DataOfferBook::erase(wl_data_offer* offer) {
    types_.erase(offer);
    sourceActions_.erase(offer);
    actions_.erase(offer);
}

const std::vector<std::string>* DataOfferBook::types(wl_data_offer* offer) const {
    return find(types_, offer);
}

const uint32_t* DataOfferBook::sourceActions(wl_data_offer* offer) const {
    return find(sourceActions_, offer);
}

const uint32_t* DataOfferBook::action(wl_data_offer* offer) const {
    return find(actions_, offer);
}
