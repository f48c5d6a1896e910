#pragma once

#include "tests/ui/UiTreeFixture.h"
#include "app/InputSample.h"

#include <memory>
#include <string>
#include <vector>

namespace UiTest {

// A UI whose handlers write one line per event, "<owner>:<Kind>:<phase>" with
// ":<reason>" when the event has one, so that tests compare whole sequences.
struct InputUi : UiTree {
    std::vector<std::string> log;
    std::vector<Vorel::InputEvent> events;

    explicit InputUi(Point size = Point(200.0f, 200.0f))
        : UiTree(size)
        , top(root()) {}

    // A root covering the canvas, no hit target itself.
    int32_t top;

    Vorel::InputHandler recorder(const std::string& name) {
        return [this, name](const Vorel::InputEvent& e) {
            std::string line = name + ":" + Vorel::inputNames[e.kind] + ":" + e.phase;
            if (!e.reason.empty()) {
                line += ":" + e.reason;
            }
            log.push_back(line);
            events.push_back(e);
        };
    }
    void handle(int32_t id, std::initializer_list<Vorel::InputKind> kinds, const std::string& name) {
        for (const Vorel::InputKind kind : kinds) {
            at(id).handlers[Vorel::kindIndex(kind)] = recorder(name);
        }
    }
    // Installs a window-level handler set under the key.
    std::shared_ptr<Vorel::InputHandlers> windowHandlers(const void* key, std::initializer_list<Vorel::InputKind> kinds,
                                                         const std::string& name) {
        auto handlers = std::make_shared<Vorel::InputHandlers>();
        for (const Vorel::InputKind kind : kinds) {
            (*handlers)[Vorel::kindIndex(kind)] = recorder(name);
        }
        ui->windowHandlers[key] = handlers;
        return handlers;
    }
    // A hit target placed at a box inside its parent (-1: the top root).
    int32_t box(int32_t parent, Point min, Point max) {
        const int32_t id = child(parent < 0 ? top : parent);
        at(id).item.hasAabb = true;
        at(id).item.aabb = AABB(min, max);
        at(id).hitTarget = true;
        return id;
    }

    static Vorel::InputSample sample(int32_t kind, Point at, double time, const std::string& source = "mouse",
                                     const std::string& pointer = "mouse") {
        Vorel::InputSample s;
        s.kind = kind;
        s.position = at;
        s.timestamp = time;
        s.source = source;
        s.pointerId = pointer;
        s.device = source == "touch" ? "wayland-touch" : "mouse";
        return s;
    }
    void send(int32_t kind, Point at, double time, const std::string& source = "mouse",
              const std::string& pointer = "mouse") {
        ui->input.dispatch(*ui, sample(kind, at, time, source, pointer));
    }
    void press(Point at, double time, const std::string& source = "mouse", const std::string& pointer = "mouse") {
        send(Vorel::InputSample::Press, at, time, source, pointer);
    }
    void move(Point at, double time, const std::string& source = "mouse", const std::string& pointer = "mouse") {
        send(Vorel::InputSample::Move, at, time, source, pointer);
    }
    void release(Point at, double time, const std::string& source = "mouse", const std::string& pointer = "mouse") {
        send(Vorel::InputSample::Release, at, time, source, pointer);
    }
    // The lines since the last take; their events stay readable in `seen`.
    std::vector<std::string> take() {
        seen = std::exchange(events, {});
        return std::exchange(log, {});
    }
    std::vector<Vorel::InputEvent> seen;
};

using Log = std::vector<std::string>;

} // namespace UiTest
