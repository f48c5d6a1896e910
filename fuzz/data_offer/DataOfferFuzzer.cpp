// What a peer sends about offered data: MIME types announced for offers, as
// many and as long as it likes, and text bytes read from a clipboard or cut
// for a request. An offer's list keeps at most 128 types of at most 255
// bytes, each kept type is the one announced, the best text type is the
// first of ours among them, and cut texts are prefixes within their bounds
// that stay well-formed UTF-8 when they were.

#include "FuzzCheck.h"
#include "app/TextInputStateCheck.h"
#include "modules/compositor/ClipboardText.h"
#include "platform/wayland/DataOfferBook.h"
#include "platform/wayland/ProtocolText.h"
#include "platform/wayland/TextMimeTypes.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr const char* knownTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING",
                                      "text/uri-list", "image/png", "TEXT/PLAIN", ""};

// Offers are only ever keys of the book, never followed.
wl_data_offer* offerNumber(FuzzedDataProvider& input) {
    return reinterpret_cast<wl_data_offer*>(input.ConsumeIntegralInRange<std::uintptr_t>(1, 3) * 64);
}

std::string mimeType(FuzzedDataProvider& input) {
    if (input.ConsumeBool()) {
        return knownTypes[input.ConsumeIntegralInRange<size_t>(0, std::size(knownTypes) - 1)];
    }
    const size_t length = input.ConsumeBool() ? input.ConsumeIntegralInRange<size_t>(250, 300) : 12;
    return std::string(length, static_cast<char>(input.ConsumeIntegralInRange(1, 255)));
}

void checkBest(const std::vector<std::string>& offered) {
    const auto best = TextMimeTypes::best(offered);
    const auto& ours = TextMimeTypes::all();
    const auto first = std::find_if(ours.begin(), ours.end(), [&](const std::string& type) {
        return std::find(offered.begin(), offered.end(), type) != offered.end();
    });
    fuzzCheck(best.has_value() == (first != ours.end()) && (!best || *best == *first),
              "the best text type is the first of ours that is offered");
    fuzzCheck(!best || TextMimeTypes::isText(best->c_str()), "the best text type is text");
}

void announce(FuzzedDataProvider& input, DataOfferBook& book) {
    wl_data_offer* offer = offerNumber(input);
    switch (input.ConsumeIntegralInRange(0, 4)) {
    case 0:
        book.open(offer);
        fuzzCheck(book.types(offer) && book.types(offer)->empty(), "an opened offer has no type");
        return;
    case 1:
        book.erase(offer);
        fuzzCheck(!book.types(offer) && !book.sourceActions(offer) && !book.action(offer),
                  "an erased offer is forgotten");
        return;
    case 2: {
        const uint32_t actions = input.ConsumeIntegral<uint32_t>();
        book.setSourceActions(offer, actions);
        fuzzCheck(*book.sourceActions(offer) == actions, "source actions are kept as given");
        return;
    }
    default: {
        const std::string type = mimeType(input);
        const auto* before = book.types(offer);
        const size_t count = before ? before->size() : 0;
        const bool kept = book.addType(offer, type.c_str());
        const auto* after = book.types(offer);
        fuzzCheck((after != nullptr) == (before != nullptr), "announcing a type opens no offer");
        fuzzCheck(kept ? after->size() == count + 1 && after->back() == type
                       : !after || after->size() == count,
                  "a kept type is appended as announced, a refused one changes nothing");
        fuzzCheck(!after || after->empty() ||
                      (after->size() <= DataOfferBook::maxTypes &&
                       after->back().size() <= DataOfferBook::maxTypeBytes),
                  "an offer keeps at most 128 types of at most 255 bytes");
        if (after) {
            checkBest(*after);
        }
    }
    }
}

void checkCuts(const std::string& text) {
    const bool wellFormed = TextInputStateCheck::isCleanUtf8(text);
    const std::string_view fitted = ProtocolText::fit(text);
    fuzzCheck(fitted.size() <= ProtocolText::maxBytes && text.starts_with(fitted) &&
                  (text.size() > ProtocolText::maxBytes || fitted.size() == text.size()),
              "a fitted text is a prefix within the message bound, whole when it fits");
    fuzzCheck(!wellFormed || TextInputStateCheck::isCleanUtf8(fitted),
              "a fitted text stays well-formed");
    // A read that filled its buffer may have cut the last character.
    for (const size_t capacity : {text.size() + 1, text.size() + 2}) {
        const std::string read = Module::clipboardTextFrom(text.data(), text.size(), capacity);
        fuzzCheck(text.starts_with(read) && text.size() - read.size() <= 3 &&
                      (capacity > text.size() + 1 ? read.size() == text.size() : true),
                  "clipboard text drops at most a cut last character, and only from a full read");
        fuzzCheck(!wellFormed || read.size() == text.size(), "whole characters are kept whole");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    DataOfferBook book;
    const int announcements = input.ConsumeIntegralInRange(0, 300);
    for (int step = 0; step < announcements && input.remaining_bytes() > 0; ++step) {
        announce(input, book);
    }
    const std::string text = input.ConsumeRemainingBytesAsString();
    checkCuts(text);
    // A well-formed text cut anywhere is what a full read may give.
    for (size_t cut = text.size() > 8 ? text.size() - 8 : 0; cut < text.size(); ++cut) {
        const std::string prefix = text.substr(0, cut);
        if (TextInputStateCheck::isCleanUtf8(text)) {
            const std::string read = Module::clipboardTextFrom(prefix.data(), prefix.size(),
                                                               prefix.size() + 1);
            fuzzCheck(TextInputStateCheck::isCleanUtf8(read),
                      "a cut well-formed text reads as whole characters");
        }
    }
    return 0;
}
