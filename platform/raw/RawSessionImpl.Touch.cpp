/*
 * Turns libinput touch events into input samples for outputs. A touch going down picks the output
 * mapped to its device and ties the contact to it; motion and lift then follow that tie through
 * the contacts map. Frame and cancel events concern the whole device and go to every live output
 * instead. contactPositions runs beside contacts, because a lift has to be reported at a place
 * libinput no longer gives.
 */
#include "platform/raw/RawSessionImpl.h"

#include "app/FloatNarrowing.h"
#include "platform/raw/RawInputRules.h"
#include "platform/raw/RawOutput.h"

namespace Tesk {

namespace {

// Microseconds become milliseconds with the fraction kept: 1500 gives 1.5.
Vorel::InputSample touchSample(const std::string& deviceId, libinput_event_touch* touch) {
    Vorel::InputSample sample;
    sample.device = std::string(deviceId).append(":touch");
    sample.source = "touch";
    sample.timestamp = static_cast<double>(libinput_event_touch_get_time_usec(touch)) / 1000.0;
    return sample;
}

// libinput scales the touch to the output's size, and the output's origin then moves it into
// layout coordinates. Halfway across a 1920 wide output placed at x 1920 gives 960 + 1920 = 2880.
Point touchPosition(libinput_event_touch* touch, const OutputMetadata& place) {
    return Point(narrowToFloat(libinput_event_touch_get_x_transformed(
                                   touch, static_cast<std::uint32_t>(place.width)) + place.x),
                 narrowToFloat(libinput_event_touch_get_y_transformed(
                                   touch, static_cast<std::uint32_t>(place.height)) + place.y));
}

} // namespace

void RawSession::Impl::touchEvent(Device& device, libinput_event* event) {
    libinput_event_touch* touch = libinput_event_get_touch_event(event);
    const libinput_event_type type = libinput_event_get_type(event);
    if (type == LIBINPUT_EVENT_TOUCH_FRAME || type == LIBINPUT_EVENT_TOUCH_CANCEL) {
        touchToEveryOutput(device, touch, type == LIBINPUT_EVENT_TOUCH_CANCEL);
        return;
    }
    const ContactKey contact{device.id, libinput_event_touch_get_seat_slot(touch)};
    std::shared_ptr<Output> output;
    if (type == LIBINPUT_EVENT_TOUCH_DOWN) {
        output = mapped(device);
        if (!output) {
            return;
        }
        // Overwrites any entry left under the same slot, as slots are used again. The map holds a
        // weak pointer, so a contact does not keep its output alive.
        contacts.insert_or_assign(contact, output);
        focus(output);
        cursorVisible = false;
        dirtyCursors();
    } else {
        const auto found = contacts.find(contact);
        // Motion or a lift without a known contact, or whose output is gone, is dropped.
        output = found != contacts.end() ? found->second.lock() : nullptr;
        if (!output) {
            return;
        }
    }
    Vorel::InputSample sample = touchSample(device.id, touch);
    sample.pointerId = std::to_string(contact.second);
    sample.framed = true;
    // A lift event carries no coordinates, so the last stored position stands in, or a default
    // Point when there is none.
    if (type == LIBINPUT_EVENT_TOUCH_UP) {
        sample.kind = Vorel::InputSample::Release;
        const auto last = contactPositions.find(contact);
        sample.position = last != contactPositions.end() ? last->second : Point();
    } else {
        sample.kind = type == LIBINPUT_EVENT_TOUCH_DOWN ? Vorel::InputSample::Press
                                                        : Vorel::InputSample::Move;
        sample.position = touchPosition(touch, output->metadata_);
        contactPositions.insert_or_assign(contact, sample.position);
    }
    // The local variable hides the method of the same name, hence the explicit this.
    this->sample(output, std::move(sample));
    if (type == LIBINPUT_EVENT_TOUCH_UP) {
        contacts.erase(contact);
        contactPositions.erase(contact);
    }
}

void RawSession::Impl::touchToEveryOutput(const Device& device, libinput_event_touch* touch,
                                          bool canceled) {
    Vorel::InputSample sample = touchSample(device.id, touch);
    sample.hasPosition = false;
    sample.kind = Vorel::InputSample::FrameEnd;
    if (canceled) {
        // The arguments are read from the old sample before the result replaces it whole.
        sample = rawCancelSample(sample.device, sample.source, "device-canceled");
    }
    // Frames and cancels skip the filter: every output hears of them.
    for (const auto& output : live()) {
        if (output->bundle().input) {
            output->bundle().input(sample);
        }
    }
    if (canceled) {
        eraseContacts(device.id);
    }
}

} // namespace Tesk
