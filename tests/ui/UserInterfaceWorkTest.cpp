#include "ui/UserInterface.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vorel::ContainerLayout;
using Vorel::UserInterface;

constexpr std::array<int32_t, 3> sizes{1000, 10000, 100000};

// A column of wrapping rows of a hundred items each, laid out once.
std::shared_ptr<UserInterface> rowsOfItems(int32_t count) {
    auto ui = std::make_shared<UserInterface>(Point(1920, 1080));
    const int32_t root = ui->createElement();
    ui->attach(root);
    ui->findElement(root)->layout.type = ContainerLayout::Column;
    int32_t row = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (row < 0 || ui->findElement(row)->children.size() == 100) {
            row = ui->createElement();
            ui->attach(root, static_cast<uint64_t>(row));
            ui->findElement(row)->layout.type = ContainerLayout::Row;
            ui->findElement(row)->layout.wrap = true;
        }
        const int32_t item = ui->createElement();
        ui->attach(row, static_cast<uint64_t>(item));
        ui->findElement(item)->item.size = Point(16, 16);
    }
    ui->performLayout();
    return ui;
}

struct Measure {
    std::string name;
    // Builds a tree of `count` elements, then does the work, and returns the
    // units of work per element the work was asked for.
    std::function<double(int32_t count)> workPerElement;
};

// The work per element asked for, at the smallest and the largest size,
// may differ by at most twice: the cost grows with the work, not faster.
TEST(UserInterfaceWorkTest, CostPerElementStaysFlatFromAThousandToAHundredThousand) {
    const std::vector<Measure> measures = {
        {"destroying a parent of every element",
         [](int32_t count) {
             auto ui = std::make_shared<UserInterface>(Point(1920, 1080));
             const int32_t root = ui->createElement();
             ui->attach(root);
             for (int32_t i = 0; i < count; ++i) {
                 ui->attach(root, static_cast<uint64_t>(ui->createElement()));
             }
             const uint64_t before = ui->workDone();
             ui->destroyElement(root);
             return static_cast<double>(ui->workDone() - before) / count;
         }},
        {"laying out after one item changed size",
         [](int32_t count) {
             const auto ui = rowsOfItems(count);
             Vorel::UiElement& changed = *ui->findElement(count / 2);
             const uint64_t before = ui->workDone();
             changed.item.size.x = 17;
             ui->markLayoutDirty(changed);
             ui->performLayout();
             return static_cast<double>(ui->workDone() - before);
         }},
    };
    for (const Measure& measure : measures) {
        std::vector<double> perElement;
        for (const int32_t count : sizes) {
            perElement.push_back(measure.workPerElement(count));
        }
        EXPECT_LE(perElement.back(), 2.0 * perElement.front())
            << measure.name << ": " << perElement.front() << " units per element at " << sizes.front()
            << ", " << perElement.back() << " at " << sizes.back();
    }
}

} // namespace
