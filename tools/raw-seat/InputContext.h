#pragma once

#include "tools/raw-seat/InputObjects.h"
#include "tools/raw-seat/RequestLog.h"

#include <string>
#include <vector>

namespace TeskRawSeat {

// What libinput does to a context, device and event, as far as the stand-in
// does it; all called with the seat's lock held. Devices are opened and
// closed through the caller's callbacks, and each change queues the events
// libinput would queue.

// The fake devices present: the /dev/input/eventN entries, by number.
std::vector<std::string> presentDevices();

void openPresentDevices(libinput& context, RequestLog& log);
void closeAllDevices(libinput& context, RequestLog& log);
// Moves what the pending happenings produce to the event queue.
void dispatchPending(libinput& context, RequestLog& log);
// The open device of that name; null when there is none.
libinput_device* findOpenDevice(libinput& context, const std::string& sysname);

void referenceDevice(libinput_device* device);
void releaseDevice(libinput_device* device);
void destroyEvent(libinput_event* event);
void destroyContext(libinput* context, RequestLog& log);

} // namespace TeskRawSeat
