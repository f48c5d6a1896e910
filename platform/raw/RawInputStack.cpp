#include "platform/raw/RawInputStack.h"

#include "platform/raw/RawInputRules.h"

#include <cstdlib>

namespace Tesk {

namespace {

template <typename Handle, typename Release>
void releaseHandle(Handle*& handle, Release release) {
    if (handle != nullptr) {
        release(handle);
    }
    handle = nullptr;
}

} // namespace

RawInputStack::~RawInputStack() {
    release();
}

std::uint32_t RawInputStack::modifierMask() const {
    if (keyboardState_ == nullptr) {
        return 0;
    }
    const struct {
        const char* name;
        std::uint32_t bit;
    } modifiers[] = {{XKB_MOD_NAME_SHIFT, 1}, {XKB_MOD_NAME_CTRL, 2}, {XKB_MOD_NAME_ALT, 4},
                     {XKB_MOD_NAME_LOGO, 8}};
    std::uint32_t mask = 0;
    for (const auto& modifier : modifiers) {
        if (xkb_state_mod_name_is_active(keyboardState_, modifier.name, XKB_STATE_MODS_EFFECTIVE) > 0) {
            mask |= modifier.bit;
        }
    }
    return mask;
}

void RawInputStack::release() {
    releaseHandle(input_, libinput_unref);
    releaseHandle(composeState_, xkb_compose_state_unref);
    releaseHandle(composeTable_, xkb_compose_table_unref);
    releaseHandle(keyboardState_, xkb_state_unref);
    releaseHandle(keymap_, xkb_keymap_unref);
    releaseHandle(xkb_, xkb_context_unref);
    releaseHandle(monitor_, udev_monitor_unref);
    releaseHandle(udev_, udev_unref);
}

bool RawInputStack::setup(const libinput_interface& access, void* userData, std::string& error) {
    if (keyboardState_ != nullptr) {
        return true;
    }
    if (!setupUdev(error) || !setupMonitor(error) || !setupLibinput(access, userData, error) ||
        !setupKeymap(error)) {
        return false;
    }
    setupCompose();
    return true;
}

bool RawInputStack::setupUdev(std::string& error) {
    udev_ = udev_ != nullptr ? udev_ : udev_new();
    if (udev_ == nullptr) {
        error = "Could not initialize udev";
        return false;
    }
    return true;
}

bool RawInputStack::setupMonitor(std::string& error) {
    if (monitor_ == nullptr) {
        monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
        if (monitor_ == nullptr ||
            udev_monitor_filter_add_match_subsystem_devtype(monitor_, "drm", nullptr) < 0 ||
            udev_monitor_enable_receiving(monitor_) < 0) {
            error = "Could not monitor DRM hotplug";
            return false;
        }
    }
    return true;
}

bool RawInputStack::setupLibinput(const libinput_interface& access, void* userData,
                                  std::string& error) {
    if (input_ == nullptr) {
        input_ = libinput_udev_create_context(&access, userData, udev_);
        // A context without its seat serves nothing: made anew next time.
        if (input_ != nullptr && libinput_udev_assign_seat(input_, "seat0") != 0) {
            releaseHandle(input_, libinput_unref);
        }
    }
    if (input_ == nullptr) {
        error = "Could not open seat0 input devices";
        return false;
    }
    return true;
}

bool RawInputStack::setupKeymap(std::string& error) {
    xkb_ = xkb_ != nullptr ? xkb_ : xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (xkb_ != nullptr && keymap_ == nullptr) {
        // No names: libxkbcommon's default rules, model, layout, variant and
        // options, which XKB_DEFAULT_* can change.
        keymap_ = xkb_keymap_new_from_names(xkb_, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    if (keymap_ != nullptr && keyboardState_ == nullptr) {
        keyboardState_ = xkb_state_new(keymap_);
    }
    if (keyboardState_ == nullptr) {
        error = "Could not compile the raw keyboard keymap; include xkeyboard-config";
        return false;
    }
    return true;
}

void RawInputStack::setupCompose() {
    const std::string locale =
        composeLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    composeTable_ =
        xkb_compose_table_new_from_locale(xkb_, locale.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    // Without a table, keys give text without composition.
    if (composeTable_ != nullptr) {
        composeState_ = xkb_compose_state_new(composeTable_, XKB_COMPOSE_STATE_NO_FLAGS);
    }
}

} // namespace Tesk
