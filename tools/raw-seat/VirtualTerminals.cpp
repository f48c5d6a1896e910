/*
 * Answers console requests from memory: a request is turned into log text, answered against the
 * addressed terminal's record and logged with the result. When the active terminal is in
 * VT_PROCESS mode a switch takes two steps: its owner is signalled while the target waits in
 * pending_, and a later VT_RELDISP completes or drops it. In other cases the switch completes at
 * once. The terminal records, active_ and pending_ are the state shared by these steps, and number
 * 0 is resolved to whichever terminal is active at the time.
 */
#include "tools/raw-seat/VirtualTerminals.h"

#include <linux/kd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace TeskRawSeat {
namespace {

std::string hexRequest(unsigned long request) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", request);
    return text;
}

std::string modeText(const vt_mode& mode) {
    // Modes other than the two known ones are logged by number, so a request about to be refused
    // can still be read in the log: a mode of 7 becomes "mode7".
    if (mode.mode != VT_PROCESS)
        return mode.mode == VT_AUTO ? "auto" : "mode" + std::to_string(mode.mode);
    return "process rel=" + std::to_string(mode.relsig) + " acq=" + std::to_string(mode.acqsig);
}

std::string requestText(int number, unsigned long request, void* argument) {
    const std::string tty = " tty" + std::to_string(number);
    // The third ioctl argument is a pointer for some requests and a plain integer for others; this
    // is the integer reading, used only in the cases that pass a value.
    const auto value = std::to_string(reinterpret_cast<unsigned long>(argument));
    switch (request) {
    case VT_GETSTATE: return "VT_GETSTATE" + tty;
    case VT_GETMODE: return "VT_GETMODE" + tty;
    case VT_SETMODE:
        return std::string("VT_SETMODE").append(tty).append(" ").append(
            argument ? modeText(*static_cast<const vt_mode*>(argument)) : "null");
    case VT_RELDISP: return std::string("VT_RELDISP").append(tty).append(" ").append(value);
    case VT_ACTIVATE: return std::string("VT_ACTIVATE").append(tty).append(" ").append(value);
    case KDGETMODE: return "KDGETMODE" + tty;
    case KDSETMODE: return std::string("KDSETMODE").append(tty).append(" ").append(value);
    case KDGKBMODE: return "KDGKBMODE" + tty;
    case KDSKBMODE: return std::string("KDSKBMODE").append(tty).append(" ").append(value);
    default: return std::string("ioctl").append(tty).append(" ").append(hexRequest(request));
    }
}

bool validKeyboardMode(unsigned long mode) {
    return mode == K_RAW || mode == K_XLATE || mode == K_MEDIUMRAW || mode == K_UNICODE ||
           mode == K_OFF;
}

// Writes an int result through the caller's pointer.
int store(void* argument, int value) {
    if (!argument)
        return -EFAULT;
    *static_cast<int*>(argument) = value;
    return 0;
}

// The kernel signals the VT's owner; a VT whose owner is gone falls back
// to VT_AUTO. False when the signal could not be sent.
bool signalOwner(VirtualTerminals::Terminal& terminal, int signal) {
    // An owner of 0 would make kill signal the caller's whole process group, and signal 0 would
    // only probe, so both count as failure and take the fallback below.
    if (terminal.owner > 0 && signal > 0 && kill(terminal.owner, signal) == 0)
        return true;
    terminal.mode = vt_mode{};
    terminal.owner = 0;
    return false;
}

} // namespace

int VirtualTerminals::request(int number, unsigned long request, void* argument,
                              RequestLog& log) {
    // The text is made before the request is answered and keeps the number as given, so a request
    // on tty0 is logged as tty0, not as the terminal it resolves to.
    const std::string what = requestText(number, request, argument);
    const int result = answer(number, request, argument);
    log.add(what, result);
    return result;
}

VirtualTerminals::Terminal& VirtualTerminals::resolve(int number) {
    // The array has 13 entries, so the number must lie between 0 and 12; nothing checks it here.
    return terminals_[static_cast<size_t>(number == 0 ? active_ : number)];
}

const VirtualTerminals::Terminal& VirtualTerminals::terminal(int number) const {
    return terminals_[static_cast<size_t>(number == 0 ? active_ : number)];
}

int VirtualTerminals::answer(int number, unsigned long request, void* argument) {
    Terminal& terminal = resolve(number);
    const auto value = reinterpret_cast<unsigned long>(argument);
    switch (request) {
    case VT_GETSTATE: {
        if (!argument)
            return -EFAULT;
        auto& state = *static_cast<vt_stat*>(argument);
        state.v_active = static_cast<unsigned short>(active_);
        state.v_signal = 0;
        // One bit for each number from 0 to 12: (1 << 13) - 1 is 0x1fff, so all the consoles are
        // reported as in use.
        state.v_state = static_cast<unsigned short>((1u << (count + 1)) - 1);
        return 0;
    }
    case VT_GETMODE:
        if (!argument)
            return -EFAULT;
        *static_cast<vt_mode*>(argument) = terminal.mode;
        return 0;
    case VT_SETMODE:
        return argument ? setMode(terminal, *static_cast<const vt_mode*>(argument)) : -EFAULT;
    // The number is passed instead of the record, since releaseDisplay has to compare it with
    // active_.
    case VT_RELDISP: return releaseDisplay(number == 0 ? active_ : number, value);
    case VT_ACTIVATE: return activate(static_cast<int>(value));
    case KDGETMODE: return store(argument, terminal.display);
    case KDSETMODE:
        if (value != KD_TEXT && value != KD_GRAPHICS)
            return -EINVAL;
        terminal.display = static_cast<int>(value);
        return 0;
    case KDGKBMODE: return store(argument, terminal.keyboard);
    case KDSKBMODE:
        if (!validKeyboardMode(value))
            return -EINVAL;
        terminal.keyboard = static_cast<int>(value);
        return 0;
    default: return -ENOTTY;
    }
}

int VirtualTerminals::setMode(Terminal& terminal, const vt_mode& mode) {
    if (mode.mode != VT_AUTO && mode.mode != VT_PROCESS)
        return -EINVAL;
    // The owner is recorded with either mode, but it is signalled only while the mode is
    // VT_PROCESS. The frsig field is cleared, so VT_GETMODE reads it back as 0 whatever was passed
    // in.
    terminal.mode = mode;
    terminal.mode.frsig = 0;
    terminal.owner = getpid();
    // A switch waiting for the active terminal's old arrangement is dropped, since the new mode
    // starts without a question open.
    if (&terminal == &terminals_[static_cast<size_t>(active_)])
        pending_.reset();
    return 0;
}

int VirtualTerminals::releaseDisplay(int number, unsigned long value) {
    Terminal& terminal = terminals_[static_cast<size_t>(number)];
    if (terminal.mode.mode != VT_PROCESS)
        return -EINVAL;
    // With a switch pending, 0 refuses it and other values allow it. With terminal 1 active and 3
    // pending, a value of 1 makes 3 active, while 0 leaves 1 active and forgets the request. With
    // nothing pending, only the acknowledgement VT_ACKACQ is accepted.
    if (number == active_ && pending_) {
        const int target = *pending_;
        pending_.reset();
        if (value != 0)
            completeSwitch(target);
        return 0;
    }
    return value == VT_ACKACQ ? 0 : -EINVAL;
}

// Targets outside 1 to 12 give -ENXIO. Asking for the active terminal succeeds without signalling
// anyone and leaves a pending switch as it was.
int VirtualTerminals::activate(int target) {
    if (target < 1 || target > count)
        return -ENXIO;
    if (target == active_)
        return 0;
    Terminal& current = terminals_[static_cast<size_t>(active_)];
    // If the owner cannot be signalled, signalOwner has already put the terminal back to VT_AUTO,
    // and the switch goes ahead instead of waiting for an answer that cannot come. A second
    // request while one is pending replaces the target.
    if (current.mode.mode == VT_PROCESS && signalOwner(current, current.mode.relsig)) {
        pending_ = target;
        return 0;
    }
    completeSwitch(target);
    return 0;
}

void VirtualTerminals::completeSwitch(int target) {
    // The new terminal is active before its acquire signal goes out, so an owner reacting to the
    // signal finds the switch done.
    active_ = target;
    pending_.reset();
    Terminal& next = terminals_[static_cast<size_t>(target)];
    if (next.mode.mode == VT_PROCESS)
        signalOwner(next, next.mode.acqsig);
}

// Gives 13 lines without a final newline. Untouched, they begin "vt active=1 switch=none" and
// "tty1 mode=auto display=0 keyboard=3".
std::string VirtualTerminals::describe() const {
    std::string text = "vt active=" + std::to_string(active_) + " switch=" +
                       (pending_ ? std::to_string(*pending_) : std::string("none"));
    for (int number = 1; number <= count; ++number) {
        const Terminal& terminal = terminals_[static_cast<size_t>(number)];
        text.append("\ntty").append(std::to_string(number)).append(" mode=")
            .append(terminal.mode.mode == VT_PROCESS ? "process" : "auto")
            .append(" display=").append(std::to_string(terminal.display))
            .append(" keyboard=").append(std::to_string(terminal.keyboard));
    }
    return text;
}

} // namespace TeskRawSeat
