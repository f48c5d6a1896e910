#include "platform/wayland/OutgoingRequests.h"

#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>

namespace {

struct WireCase {
    const char* name;
    const wl_interface* interface;
    uint32_t opcode;
    std::initializer_list<std::size_t> lengths;
    std::size_t bytes;
};

// Sizes as libwayland marshals them: an 8-byte header, a word per number or
// object, strings and arrays length-prefixed and padded to words, file
// descriptors beside the data.
TEST(OutgoingRequests, WireSizesAreWhatLibwaylandWrites) {
    const WireCase cases[] = {
        {"ack_configure", &xdg_surface_interface, XDG_SURFACE_ACK_CONFIGURE, {}, 12},
        {"set_destination", &wp_viewport_interface, WP_VIEWPORT_SET_DESTINATION, {}, 16},
        {"set_cursor", &wl_pointer_interface, WL_POINTER_SET_CURSOR, {}, 24},
        {"accept text/plain", &wl_data_offer_interface, WL_DATA_OFFER_ACCEPT, {10}, 28},
        {"accept text/plain;a", &wl_data_offer_interface, WL_DATA_OFFER_ACCEPT, {12}, 32},
        {"receive with a descriptor", &wl_data_offer_interface, WL_DATA_OFFER_RECEIVE, {3}, 16},
        {"bind wl_output", &wl_registry_interface, WL_REGISTRY_BIND, {9}, 36},
        {"commit", &wl_surface_interface, WL_SURFACE_COMMIT, {}, 8},
    };
    for (const WireCase& wire : cases) {
        EXPECT_EQ(OutgoingRequests::wireSize(*wire.interface, wire.opcode, wire.lengths), wire.bytes)
            << wire.name;
    }
}

// A socket that takes nothing: answers that no longer fit the output buffer
// wait, only the latest per owner and kind, and go in the order they were
// first held once the socket drains.
TEST(OutgoingRequests, AnswersThatDoNotFitWaitTheLatestPerKindInOrder) {
    bool drains = false;
    int flushes = 0;
    OutgoingRequests requests([&] {
        ++flushes;
        return drains;
    });
    std::string written;
    const auto write = [&](const char* what) { return [&written, what] { written += what; }; };
    const int window = 0;
    const int offer = 0;
    using Key = OutgoingRequests::Key;
    const Key configure{&window, OutgoingRequests::configure};
    EXPECT_TRUE(requests.send(configure, 3000, write("a")));
    EXPECT_TRUE(requests.send(configure, 1000, write("b")));
    EXPECT_FALSE(requests.send(configure, 200, write("c")));
    EXPECT_FALSE(requests.send(Key{&offer, OutgoingRequests::offerDestroy}, 200, write("d")));
    EXPECT_FALSE(requests.send(configure, 200, write("e")));
    EXPECT_GT(flushes, 0);
    EXPECT_EQ(written, "ab");
    requests.sendHeld();
    EXPECT_EQ(written, "ab");
    drains = true;
    requests.sendHeld();
    EXPECT_EQ(written, "abed");
    EXPECT_FALSE(requests.holding());
}

TEST(OutgoingRequests, AnOwnerThatGoesTakesItsHeldAnswersWithIt) {
    OutgoingRequests requests([] { return false; });
    const int window = 0;
    const int other = 0;
    std::string written;
    requests.wrote(OutgoingRequests::bufferBytes);
    requests.send({&window, OutgoingRequests::configure}, 12, [&] { written += "w"; });
    requests.send({&other, OutgoingRequests::cursor}, 12, [&] { written += "o"; });
    requests.forget(&window);
    requests.emptied();
    requests.sendHeld();
    EXPECT_EQ(written, "o");
}

} // namespace
