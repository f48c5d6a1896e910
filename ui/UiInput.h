#pragma once

#include "app/Point.h"
#include "ui/InputEvent.h"
#include "ui/InputOptions.h"
#include "app/InputSample.h"
#include "ui/InputTarget.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Vorel {

class UserInterface;

// The gesture recogniser of one window's UI: raw samples in, press, activate,
// long press, drag, hover, scroll and two-pointer transform events out.
// Handlers run synchronously; cancellations they ask for wait until the
// outermost entry point returns.
class UiInput {
public:
    // The state of one pressed pointer.
    struct Contact {
        InputSample sample;
        std::string interactionId;
        std::string key;
        int32_t targetId = -1;
        InputTarget owner;
        std::optional<InputTarget> activateTarget;
        std::optional<InputTarget> longPressTarget;
        // Possible owners of a drag, innermost first.
        std::vector<InputTarget> candidates;
        // Further window-level targets that see what the owner sees.
        std::vector<InputTarget> coTargets;
        Point startPosition;
        Point lastPosition;
        double pressTime = 0.0;
        float maxTravel = 0.0f;
        bool activatable = true;
        bool longPressArmed = true;
        bool longPressed = false;
        bool dragging = false;
        // Takes no part in single-pointer gestures any more.
        bool ended = false;
        bool insideOverride = false;
        bool hasInsideOverride = false;
    };

    // The last Activate of one activation key, for double-activate matching.
    struct LastActivation {
        double time = 0.0;
        double expires = 0.0;
        Point position;
        int32_t targetId = -1;
        const void* ownerKey = nullptr;
        std::string device;
        std::string source;
    };

    struct CancelRequest {
        std::string reason;
        // -1 everything, 0 window-level targets, else the element and its subtree.
        int32_t elementId = -1;
        // Null: any owner.
        const void* ownerKey = nullptr;
    };

    // The scrolling of one element by wheel, axis or touch-drag input.
    struct ScrollSession {
        InputEvent event;
        InputHandler handler;
        Point velocity;
        double lastStepTime = 0.0;
        double stopDeadline = 0.0;
        double lastChangeX = 0.0;
        double lastChangeY = 0.0;
        bool held = false;
        bool coasting = false;
        bool kinetic = false;
        uint32_t movedAxes = 0;
    };

    // A pinch-and-rotate gesture of two touch contacts.
    struct Transform {
        std::string firstKey;
        std::string secondKey;
        std::string interactionId;
        InputTarget target;
        std::vector<InputTarget> targets;
        Point startCentre;
        Point centre;
        float startDistance = 0.001f;
        float rotation = 0.0f;
        float lastAngle = 0.0f;
    };

    // Most passes of one cancellation flush; beyond it handlers that keep
    // cancelling are cut off with an error.
    static constexpr int maxCancelPasses = 64;

    // One sample in. True when an element owns the matched or new contact,
    // or consumed or blocked a wheel sample, or an axis stop released a session.
    bool dispatch(UserInterface& ui, const InputSample& sample);
    // Timer step at that steady time in milliseconds (long presses, vanished
    // owners, scroll coasting, expiry of activation records).
    void advance(UserInterface& ui, double nowMs);
    // The steady time in milliseconds at which advance has work; none while
    // nothing is pending.
    std::optional<double> deadline() const;
    // Ends the interactions of one element (-1 for all, 0 the window) and owner
    // key (null for any), giving them the reason. Waits while a dispatch runs.
    void cancel(UserInterface& ui, const std::string& reason, int32_t elementId, const void* owner);

    // Element ids under a surface position, innermost first.
    std::vector<int32_t> path(const UserInterface& ui, Point surfacePosition) const;
    // Whether the contact's position lies over the element (0: the window).
    bool inside(const UserInterface& ui, const Contact& contact, int32_t elementId) const;
    // The event a handler would get for the contact; calls nothing.
    InputEvent event(const UserInterface& ui, const Contact& contact, InputKind kind, const std::string& phase) const;
    void hover(UserInterface& ui, const InputSample& sample);

    std::function<std::vector<InputTarget>()> windowTargets;
    InputOptions windowOptions;
    std::map<int32_t, ScrollSession> scrollSessions;
    std::map<std::string, Contact> contacts;
    std::map<std::string, std::vector<int32_t>> hoverPaths;
    std::map<std::string, InputSample> hoverSamples;
    std::map<std::string, std::vector<InputTarget>> windowHoverTargets;
    std::map<std::string, std::vector<InputTarget>> hoverTargets;
    std::map<std::string, LastActivation> lastActivations;
    std::optional<Transform> transform;
    std::vector<CancelRequest> pendingCancels;
    int32_t depth = 0;
    bool transformChangePending = false;

private:
    class Depth;

    // Gestures.
    bool press(UserInterface& ui, const InputSample& sample);
    bool pointerSample(UserInterface& ui, const InputSample& sample);
    void move(UserInterface& ui, const std::string& key);
    void release(UserInterface& ui, const std::string& key);
    bool searchDrag(UserInterface& ui, const std::string& key);
    void activate(UserInterface& ui, const Contact& contact);
    bool cancelDevice(UserInterface& ui, const InputSample& sample);
    bool wheel(UserInterface& ui, const InputSample& sample);
    bool axisStop(UserInterface& ui, const InputSample& sample);
    void leaveAll(UserInterface& ui, const InputSample& sample, const std::string& device);
    void emit(UserInterface& ui, const Contact& contact, InputKind kind, const std::string& phase);
    void finish(UserInterface& ui, const std::string& key, const std::string& phase, const std::string& reason);
    void finishContact(UserInterface& ui, Contact& contact, const std::string& phase, const std::string& reason);
    void takeover(UserInterface& ui, const std::string& key, const InputTarget& target);
    bool ownerAvailable(const UserInterface& ui, const Contact& contact) const;
    void dropTransform();
    bool isTransformContact(const std::string& key) const;
    InputTarget elementTarget(const UserInterface& ui, int32_t elementId, bool touch) const;
    std::vector<InputTarget> eligibleWindowTargets(InputKind kind, const InputSample* pressSample) const;

    // Hover.
    void notifyHover(UserInterface& ui, Contact& scratch, const InputTarget& target, const std::string& phase);

    // Cancellation.
    void flushCancels(UserInterface& ui);
    // Whether no contact, hover, scroll session, transform or activation
    // record is held that a cancellation could end.
    bool idle() const;
    void performCancel(UserInterface& ui, const CancelRequest& request);
    bool matches(const UserInterface& ui, const CancelRequest& request, int32_t elementId, const void* ownerKey) const;
    bool matchesTarget(const UserInterface& ui, const CancelRequest& request, const InputTarget& target) const;
    void cancelHover(UserInterface& ui, const CancelRequest& request);

    // Scrolling.
    bool scrollBy(UserInterface& ui, int32_t elementId, const InputEvent& templ, Point amount, bool drag,
                  double startTime);
    void scrollRelease(UserInterface& ui, int32_t elementId, double time, bool cancelled);
    void advanceScroll(UserInterface& ui, double now);
    void coast(UserInterface& ui, int32_t elementId, double now);
    void scrollNotify(UserInterface& ui, int32_t elementId, const std::string& phase, Point amount,
                      const std::string& reason);

    // Two-pointer transform.
    void tryTransform(UserInterface& ui);
    void emitTransform(UserInterface& ui, const std::string& phase, const std::string& reason);
};

// The next interaction id of the process, as decimal text.
std::string nextInteractionId();
// Drops the fallback targets unless every target is one.
void keepPlainTargets(std::vector<InputTarget>& targets);

} // namespace Vorel
