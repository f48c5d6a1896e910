/*
 * Keeps the name and logical size of one output, as its xdg-output events report them.
 * Construction only sends the request and sets the listener, so the name is empty and the size 0
 * by 0 until the connection dispatches events. A later event overwrites the stored value at once,
 * without waiting for done.
 */
#include "tools/input-injector/InjectorOutput.h"

#include "xdg-output-unstable-v1-client-protocol.h"

namespace TeskTest {

InjectorOutput::InjectorOutput(wl_output* output, zxdg_output_manager_v1* manager)
    : output_(output)
    , xdgOutput_(zxdg_output_manager_v1_get_xdg_output(manager, output)) {
    static const zxdg_output_v1_listener listener = {
        .logical_position = &InjectorOutput::onLogicalPosition,
        .logical_size = &InjectorOutput::onLogicalSize,
        .done = &InjectorOutput::onDone,
        .name = &InjectorOutput::onName,
        .description = &InjectorOutput::onDescription,
    };
    // The callbacks get this pointer back as data, so the object must stay at its address until
    // the proxy is destroyed.
    zxdg_output_v1_add_listener(xdgOutput_, &listener, this);
}

InjectorOutput::~InjectorOutput() {
    zxdg_output_v1_destroy(xdgOutput_);
    wl_output_destroy(output_);
}

void InjectorOutput::onLogicalPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}

void InjectorOutput::onLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    auto* self = static_cast<InjectorOutput*>(data);
    self->width_ = width;
    self->height_ = height;
}

void InjectorOutput::onDone(void*, zxdg_output_v1*) {}

void InjectorOutput::onName(void* data, zxdg_output_v1*, const char* name) {
    static_cast<InjectorOutput*>(data)->name_ = name;
}

void InjectorOutput::onDescription(void*, zxdg_output_v1*, const char*) {}

} // namespace TeskTest
