#pragma once

#include "RawSessionFixture.h"
#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "compositor/Compositor.h"
#include "compositor/tesk_compositor.h"
#include "tests/support/vulkan/DisplayAcquisitionRules.h"
#include "tests/support/vulkan/ScanoutPicture.h"
#include "tests/support/vulkan/ValidationLog.h"
#include "ui/UiRegistry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace TeskTest {

// The process's compositor making real raw sessions on the stand-in seat,
// under each of the layer's display acquisition rules (the parameter).
// card0 carries HDMI-A-1 (64x48 at 60 Hz, connector 41) and HDMI-A-2 (32x48
// at 59.94 Hz, connector 42); validation stays silent throughout, and no
// direct-display call is made on a closed descriptor.
class RawWindowsFixture : public RawSessionFixture,
                          public ::testing::WithParamInterface<std::string> {
protected:
    RawWindowsFixture();
    ~RawWindowsFixture() override;
    void TearDown() override;

    // A raw window on the connector named (empty: the session's choice), at
    // the position when one is given; 0 on failure.
    uint32_t openRawWindow(const std::string& connector = {},
                           std::optional<std::array<int, 2>> position = std::nullopt);
    // Why the window's first phase fails.
    std::string preparationError(const std::string& connector);
    // The id the session gives a connector of card0.
    std::string connectorId(const char* name) const;
    Vorel::Window& window(uint32_t id);
    // The window clears in the colour, with a box of `box` colour at
    // (x0, y0)-(x1, y1) in its UI unless that is empty.
    void paint(uint32_t id, std::uint32_t clearRgb, std::array<float, 4> box, std::uint32_t boxRgb);
    // Presents the window's next frame and reads what the connector of the
    // card then shows; empty when no frame reached it.
    std::optional<ScanoutPicture> nextScanout(uint32_t id, std::uint32_t connector,
                                              const std::string& card = "card0");
    // Pumps and waits for the compositor's events until done() holds; false
    // after a generous limit.
    bool pumpUntil(const std::function<bool()>& done);
    // Captures the compositor channel until tracedLines().
    static void traceCompositor();
    static std::vector<std::string> tracedLines();

    static const char* const twoConnectorCard;

    EmulatedCards& cards_;
    ValidationLog validation_;
    Vorel::Assets assets_;
    Tesk::Compositor compositor_{assets_};
    Vorel::UiRegistry uiRegistry_;
    TeskGlobal::ScopedServices services_{{&assets_, nullptr, nullptr, &compositor_, &uiRegistry_}};
};

} // namespace TeskTest
