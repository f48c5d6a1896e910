// Element trees with layout settings of any value, NaN, infinities and huge
// counts included, laid out twice. Every laid-out box is free of NaN and of
// negative sizes, and the second pass changes nothing: a layout depends on
// the settings alone, never on the pass before it.

#include "FuzzCheck.h"
#include "ui/UserInterface.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Vorel::UiElement;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float largest = std::numeric_limits<float>::max();
constexpr float tiniest = std::numeric_limits<float>::denorm_min();
constexpr int32_t most = std::numeric_limits<int32_t>::max();
constexpr int32_t least = std::numeric_limits<int32_t>::min();

// Reads the input front to back, one selector byte per value, so that a seed
// is a plain list of settings; an exhausted input reads as zeros.
class SettingsReader {
public:
    SettingsReader(const uint8_t* data, size_t size)
        : data(data)
        , size(size) {}

    bool exhausted() const { return offset >= size; }

    uint8_t byte() { return offset < size ? data[offset++] : 0; }

    // Below 16: a value that breaks arithmetic; up to 239: a plain size
    // from -100 to 796; above: the bits of the next four bytes.
    float number() {
        static constexpr float special[16] = {
            nan, infinity, -infinity, 0.0f, -0.0f, largest, -largest, 1e30f,
            -1e30f, tiniest, 1.0f, 0.5f, 1e9f, -1e9f, 3e38f, 16777217.0f};
        const uint8_t selector = byte();
        if (selector < 16) {
            return special[selector];
        }
        if (selector < 240) {
            return static_cast<float>(selector - 16) * 4.0f - 100.0f;
        }
        uint32_t bits = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            bits |= static_cast<uint32_t>(byte()) << shift;
        }
        return std::bit_cast<float>(bits);
    }

    // Below 8: an extreme count; otherwise a small number from -4 up.
    int32_t count() {
        static constexpr int32_t special[8] = {0, 1, 2, 3, -1, most, least, 65537};
        const uint8_t selector = byte();
        return selector < 8 ? special[selector] : static_cast<int32_t>(selector) - 12;
    }

    // Both components as read: a NaN component stays in, unlike through
    // the constructor, as a plain write of the field would leave it.
    void point(Point& target) {
        target.x = number();
        target.y = number();
    }

    void edges(Vorel::Edges& target) {
        target.top = number();
        target.right = number();
        target.bottom = number();
        target.left = number();
    }

private:
    const uint8_t* data;
    size_t size;
    size_t offset = 0;
};

void readContainer(SettingsReader& in, Vorel::ContainerLayout& layout) {
    layout.type = in.count();
    in.edges(layout.padding);
    layout.gap = in.number();
    layout.columnGap = in.number();
    layout.rowGap = in.number();
    layout.wrap = in.byte() & 1;
    layout.wrapLimit = in.count();
    layout.justifyContent = in.count();
    layout.alignItems = in.count();
    layout.gridColumns = in.count();
    layout.gridRows = in.count();
    layout.gridAlignItems = in.count();
    layout.gridJustifyItems = in.count();
}

void readItem(SettingsReader& in, Vorel::ItemLayout& item) {
    in.point(item.size);
    in.point(item.minSize);
    in.point(item.maxSize);
    in.edges(item.margin);
    item.flexGrow = in.number();
    item.alignSelf = in.count();
    item.gridColumn = in.count();
    item.gridRow = in.count();
    item.gridColumnSpan = in.count();
    item.gridRowSpan = in.count();
    const uint8_t flags = in.byte();
    item.hasPosition = flags & 1;
    item.hasAabb = flags & 2;
    item.autoWidth = flags & 4;
    item.autoHeight = flags & 8;
    in.point(item.position);
    in.point(item.aabb.min);
    in.point(item.aabb.max);
}

void readElement(SettingsReader& in, UiElement& element) {
    readContainer(in, element.layout);
    readItem(in, element.item);
    const uint8_t flags = in.byte();
    element.enabled = !(flags & 1);
    element.scrollEnabled = flags & 2;
    element.scrollAxis = static_cast<char>(in.byte());
    // Scrolling writes whole points, which never hold NaN.
    const float x = in.number();
    const float y = in.number();
    element.scrollOffset = Point(x, y);
}

// Each element's parent is one of the elements before it, or none (a root).
std::shared_ptr<Vorel::UserInterface> buildTree(SettingsReader& in) {
    constexpr size_t mostElements = 24;
    // A canvas, like every size a UI is given, is a validated point.
    const float width = in.number();
    const float height = in.number();
    auto ui = std::make_shared<Vorel::UserInterface>(Point(width, height));
    std::vector<int32_t> ids;
    while (!in.exhausted() && ids.size() < mostElements) {
        const size_t parent = in.byte() % (ids.size() + 1);
        const int32_t id = ui->createElement();
        readElement(in, *ui->findElement(id));
        if (parent == ids.size()) {
            ui->attach(id);
        } else {
            ui->attach(ids[parent], static_cast<uint64_t>(id));
        }
        ids.push_back(id);
    }
    return ui;
}

bool soundPoint(Point point) {
    return !std::isnan(point.x) && !std::isnan(point.y);
}

void checkBounds(const UiElement& element) {
    const AABB& b = element.bounds;
    fuzzCheck(soundPoint(b.min) && soundPoint(b.max) && soundPoint(b.size) &&
                  soundPoint(b.halfSize) && soundPoint(b.centre),
              "bounds hold no NaN");
    fuzzCheck(b.size.x >= 0.0f && b.size.y >= 0.0f, "bounds have no negative size");
    fuzzCheck(soundPoint(element.scrollOffset) && soundPoint(element.scrollLimit),
              "scroll offset and limit hold no NaN");
}

// What a pass writes into one element.
struct LaidOut {
    AABB bounds;
    Point scrollOffset;
    Point scrollLimit;
};

bool same(Point a, Point b) {
    return a.x == b.x && a.y == b.y;
}

bool same(const LaidOut& a, const LaidOut& b) {
    return same(a.bounds.min, b.bounds.min) && same(a.bounds.max, b.bounds.max) &&
           same(a.bounds.size, b.bounds.size) && same(a.scrollOffset, b.scrollOffset) &&
           same(a.scrollLimit, b.scrollLimit);
}

std::vector<LaidOut> laidOut(Vorel::UserInterface& ui) {
    fuzzCheck(!ui.anyLayoutDirty(), "a pass leaves nothing dirty");
    std::vector<LaidOut> result;
    for (int32_t id = 1; id <= ui.nextId; ++id) {
        const UiElement& element = *ui.findElement(id);
        checkBounds(element);
        result.push_back({element.bounds, element.scrollOffset, element.scrollLimit});
    }
    return result;
}

void expectSame(const std::vector<LaidOut>& first, const std::vector<LaidOut>& second, const char* what) {
    for (size_t i = 0; i < first.size(); ++i) {
        fuzzCheck(same(first[i], second[i]), what);
    }
}

std::vector<LaidOut> passOver(Vorel::UserInterface& ui) {
    ui.layoutEverything();
    return laidOut(ui);
}

// One element takes new settings: the pass that lays out only what they
// can move ends where a whole pass over the result ends.
void changeOne(SettingsReader& in, Vorel::UserInterface& ui) {
    const auto id = static_cast<int32_t>(in.byte() % ui.nextId + 1);
    UiElement& changed = *ui.findElement(id);
    readElement(in, changed);
    ui.markLayoutDirty(changed);
    ui.performLayout();
    const std::vector<LaidOut> changedOnly = laidOut(ui);
    expectSame(changedOnly, passOver(ui), "laying out a change ends as a whole pass does");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SettingsReader in(data, size);
    const std::shared_ptr<Vorel::UserInterface> ui = buildTree(in);
    const std::vector<LaidOut> first = passOver(*ui);
    expectSame(first, passOver(*ui), "a second pass changes nothing");
    if (ui->nextId > 0 && !in.exhausted()) {
        changeOne(in, *ui);
    }
    return 0;
}
