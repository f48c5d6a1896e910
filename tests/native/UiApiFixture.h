#pragma once

#include "app/TeskGlobal.h"
#include "compositor/Window.h"
#include "compositor/WindowProvider.h"
#include "native/UiProviderRegistry.h"
#include "native/tesk_ui.h"
#include "scripting/RuntimeFixture.h"
#include "ui/UiRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <utility>

namespace UiApiTest {

// Window records by id, as the compositor would give them.
class FakeWindows : public Vorel::WindowProvider {
public:
    Vorel::Window& add(uint32_t id, int32_t width, int32_t height) {
        auto& window = windows_[id];
        window = std::make_unique<Vorel::Window>();
        window->id = id;
        window->width = width;
        window->height = height;
        return *window;
    }
    Vorel::Window* getWindow(uint32_t id) override {
        const auto found = windows_.find(id);
        return found == windows_.end() ? nullptr : found->second.get();
    }

private:
    std::map<uint32_t, std::unique_ptr<Vorel::Window>> windows_;
};

// The UI C functions as a process sees them: windows 1 and 2 behind a fake
// window provider, a real UI registry, the test thread as the process thread
// and the registry in the services record. Rows logged are captured.
class UiApiFixture : public ::testing::Test {
protected:
    static constexpr uint32_t window = 1;
    static constexpr uint32_t otherWindow = 2;
    static constexpr uint32_t unknownWindow = 9;

    UiApiFixture()
        : services(TeskGlobal::Services{.uiRegistry = &registry}) {
        windows.add(window, 200, 100);
        windows.add(otherWindow, 300, 150);
        Vorel::setGlobalUiProvider(Vorel::UiProvider{&windows, &registry, std::this_thread::get_id(), {}});
    }
    ~UiApiFixture() override { Vorel::clearGlobalUiProvider(); }

    // A new element of the window, through the C function.
    int32_t create(uint32_t inWindow = window) {
        uint32_t id = 0;
        EXPECT_EQ(tesk_ui_create_element(inWindow, &id), 1);
        return static_cast<int32_t>(id);
    }
    int32_t createRoot() {
        const int32_t id = create();
        EXPECT_EQ(tesk_ui_attach_root(window, id), 1);
        return id;
    }
    Vorel::UserInterface& ui(uint32_t ofWindow = window) {
        const auto found = registry.get(ofWindow);
        EXPECT_NE(found, nullptr) << "no UI for window " << ofWindow;
        return *found;
    }
    Vorel::UiElement& at(int32_t id) {
        Vorel::UiElement* element = ui().findElement(id);
        EXPECT_NE(element, nullptr) << "element " << id;
        return *element;
    }
    std::vector<std::string> errors() const { return log.errors(); }

    // The call's result on a second thread, which has no provider scope.
    template <typename Call>
    static auto onOtherThread(Call&& call) {
        decltype(call()) result{};
        std::thread([&] { result = call(); }).join();
        return result;
    }

    FakeWindows windows;
    Vorel::UiRegistry registry;
    Vorel::Testing::LogCapture log;
    TeskGlobal::ScopedServices services;
};

inline constexpr const char* wrongThreadRow = "Presentation API called outside the process thread";

} // namespace UiApiTest
