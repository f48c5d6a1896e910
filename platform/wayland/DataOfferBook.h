#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct wl_data_offer;

// What the compositor announced about each data offer: its MIME types (in
// arrival order, capped so that no peer can grow them without end) and the
// source's and the compositor's drag-and-drop actions.
class DataOfferBook {
public:
    static constexpr std::size_t maxTypes = 128;
    static constexpr std::size_t maxTypeBytes = 255;

    // Starts (or empties) the offer's type list.
    void open(wl_data_offer* offer);
    // Appends the type unless the list is full, the type too long or the
    // offer unknown; false when it was not kept.
    bool addType(wl_data_offer* offer, const char* mimeType);
    void setSourceActions(wl_data_offer* offer, uint32_t actions);
    void setAction(wl_data_offer* offer, uint32_t action);
    void erase(wl_data_offer* offer);

    // Null when the offer has no type list.
    const std::vector<std::string>* types(wl_data_offer* offer) const;
    // The value recorded for the offer, or none.
    const uint32_t* sourceActions(wl_data_offer* offer) const;
    const uint32_t* action(wl_data_offer* offer) const;

private:
    std::map<wl_data_offer*, std::vector<std::string>> types_;
    std::map<wl_data_offer*, uint32_t> sourceActions_;
    std::map<wl_data_offer*, uint32_t> actions_;
};
