#pragma once

#include "app/Point.h"

namespace Vorel {

class UserInterface;
struct UiElement;

// Lays out the children of one container from its bounds. Keeps no state:
// results go into the elements.
class UiLayout {
public:
    // The content rectangle of a container: its bounds less its padding.
    struct InnerArea {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };

    // Places the element's children in its bounds and applies its scroll
    // offset to them; their own children are left as they are.
    static void layoutChildren(UserInterface& ui, UiElement& element);
    // Preferred size per axis: the size, raised to the minimum, then lowered
    // to the maximum (so a maximum below the minimum wins).
    static Point getChildSize(const UiElement& element);

private:
    static InnerArea innerArea(const UiElement& element);
    static void layoutNone(UserInterface& ui, const UiElement& container, const InnerArea& inner);
    static void layoutFlow(UserInterface& ui, const UiElement& container, const InnerArea& inner);
    static void layoutGrid(UserInterface& ui, const UiElement& container, const InnerArea& inner);
    static void applyScroll(UserInterface& ui, UiElement& container, const InnerArea& inner);
};

} // namespace Vorel
