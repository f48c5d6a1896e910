// What is kept about data offers, and which text type a paste asks for.
#include "platform/wayland/DataOfferBook.h"
#include "platform/wayland/TextMimeTypes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The book is given the address of an int as an offer. This works as long as it uses the pointer
// only as a key and never passes it to libwayland.
wl_data_offer* fakeOffer(int& storage) {
    return reinterpret_cast<wl_data_offer*>(&storage);
}

TEST(TextMimeTypes, PasteAsksForTheBestTextTypeOffered) {
    using Types = std::vector<std::string>;
    // The preference is fixed and does not follow the order offered: the UTF-8 MIME type, then
    // text/plain, then UTF8_STRING. Matching is exact, so "TEXT/PLAIN" and "charset=UTF-8" find
    // nothing.
    const struct {
        Types offered;
        std::optional<std::string> best;
    } cases[] = {
        {{"UTF8_STRING", "text/plain", "text/plain;charset=utf-8"}, "text/plain;charset=utf-8"},
        {{"image/png", "UTF8_STRING", "text/plain"}, "text/plain"},
        {{"UTF8_STRING"}, "UTF8_STRING"},
        {{"TEXT/PLAIN", "text/plain;charset=UTF-8", "STRING", "image/png"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextMimeTypes::best(c.offered), c.best) << c.offered.size();
    }
    EXPECT_TRUE(TextMimeTypes::isText("text/plain"));
    EXPECT_FALSE(TextMimeTypes::isText("image/png"));
    EXPECT_FALSE(TextMimeTypes::isText(nullptr));
}

TEST(DataOfferBook, KeepsTheFirst128ShortTypesOfAnOffer) {
    int storage = 0;
    wl_data_offer* offer = fakeOffer(storage);
    DataOfferBook book;
    EXPECT_FALSE(book.addType(offer, "text/plain")) << "before the offer was announced";
    book.open(offer);
    // The longest type kept has 255 characters. A refused one takes no place among the 128.
    EXPECT_FALSE(book.addType(offer, std::string(256, 't').c_str()));
    EXPECT_TRUE(book.addType(offer, std::string(255, 't').c_str()));
    EXPECT_FALSE(book.addType(offer, nullptr));
    // The long type above holds the first place, so type/1 to type/127 fill the other 127, and
    // type/128 to type/199 are dropped. That makes type/127 the last one kept.
    for (int i = 1; i < 200; ++i) {
        book.addType(offer, ("type/" + std::to_string(i)).c_str());
    }
    ASSERT_NE(book.types(offer), nullptr);
    ASSERT_EQ(book.types(offer)->size(), 128u);
    EXPECT_EQ(book.types(offer)->back(), "type/127");
}

TEST(DataOfferBook, ActionsArePerOfferAndErasedWithIt) {
    int storage[2] = {};
    wl_data_offer* first = fakeOffer(storage[0]);
    wl_data_offer* second = fakeOffer(storage[1]);
    DataOfferBook book;
    book.open(first);
    book.addType(first, "text/plain");
    book.setSourceActions(first, 3);
    book.setAction(first, 2);
    // The second offer was never opened, yet its action is kept: unlike addType(), setAction()
    // does not need the announcement.
    book.setAction(second, 1);
    ASSERT_NE(book.sourceActions(first), nullptr);
    EXPECT_EQ(*book.sourceActions(first), 3u);
    EXPECT_EQ(*book.action(first), 2u);
    EXPECT_EQ(*book.action(second), 1u);
    EXPECT_EQ(book.sourceActions(second), nullptr);

    // Opening the same pointer again empties its types, which matters because a freed offer's
    // address can be used for a new one.
    book.open(first);
    EXPECT_TRUE(book.types(first)->empty()) << "a new announcement starts over";
    book.erase(first);
    EXPECT_EQ(book.types(first), nullptr);
    EXPECT_EQ(book.sourceActions(first), nullptr);
    EXPECT_EQ(book.action(first), nullptr);
    // Erasing the first offer leaves the other's entry alone.
    EXPECT_NE(book.action(second), nullptr);
}

} // namespace
