#pragma once

#include "ui/UserInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace UiTest {

// A UI owned as the registry owns it, with helpers that build small trees.
struct UiTree {
    std::shared_ptr<Vorel::UserInterface> ui;

    explicit UiTree(Point size = Point(200.0f, 100.0f))
        : ui(std::make_shared<Vorel::UserInterface>(size)) {}

    Vorel::UiElement& at(int32_t id) {
        Vorel::UiElement* element = ui->findElement(id);
        EXPECT_NE(element, nullptr) << "element " << id;
        return *element;
    }
    int32_t root() {
        const int32_t id = ui->createElement();
        ui->attach(id);
        return id;
    }
    int32_t child(int32_t parent) {
        const int32_t id = ui->createElement();
        ui->attach(parent, static_cast<uint64_t>(id));
        return id;
    }
    std::vector<uint64_t> childrenOf(int32_t id) { return at(id).children; }
};

// Starts an animation that holds the renderable's opacity at 0.5.
inline void fadeToHalf(Vorel::Renderable& renderable) {
    Vorel::KeyFrame key;
    key.flags = Vorel::KeyFrame::Opacity;
    key.opacity = 0.5f;
    Vorel::Animation fade;
    fade.define({{0.0, key}, {10.0, key}});
    renderable.addAnimation(std::move(fade));
    renderable.startAnimation(0, 0.0, false);
}

} // namespace UiTest
