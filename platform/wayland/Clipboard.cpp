/*
 * Offers this process's text to other clients as the Wayland selection and reads the current
 * selection back as text. setText creates a data source whose events arrive through
 * DataDevice::sourceListener, which routes paste requests to send and the loss of the selection to
 * cancelled. getText answers from text_ while source_ is set, and otherwise pulls the bytes of
 * selection_ through a pipe.
 */
#include "platform/wayland/Clipboard.h"

#include "platform/wayland/DataDevice.h"
#include "platform/wayland/Pipe.h"
#include "platform/wayland/PipeReader.h"
#include "platform/wayland/PipeWriter.h"
#include "platform/wayland/TextMimeTypes.h"
#include "platform/wayland/WaylandSession.h"

#include <wayland-client.h>

#include <unistd.h>

bool Clipboard::setText(const std::string& text) {
    WaylandSession& session = device_.session();
    const WaylandGlobals& globals = session.globals();
    if (globals.display == nullptr || globals.data_device_manager == nullptr ||
        device_.device() == nullptr || session.lastInputSerial() == 0) {
        return false;
    }
    // The old source is given up only here, so a call refused by the checks above leaves the
    // earlier selection being served.
    destroySource();
    source_ = wl_data_device_manager_create_data_source(globals.data_device_manager);
    if (source_ == nullptr) {
        return false;
    }
    text_ = text;
    // The user data must be the DataDevice, not this object, because the shared handlers cast it
    // back to that type.
    wl_data_source_add_listener(source_, &DataDevice::sourceListener, &device_);
    for (const auto& type : TextMimeTypes::all()) {
        wl_data_source_offer(source_, type.c_str());
    }
    wl_data_device_set_selection(device_.device(), source_, session.lastInputSerial());
    wl_display_flush(globals.display);
    return true;
}

bool Clipboard::getText(std::string& out) {
    out.clear();
    // The compositor's offer may still be the one before this client's own
    // selection, whose source is gone: what this client set is the answer.
    if (source_ != nullptr) {
        out = text_;
        return true;
    }
    wl_display* display = device_.session().globals().display;
    const auto* types = device_.offers().types(selection_);
    if (display == nullptr || device_.device() == nullptr || selection_ == nullptr ||
        types == nullptr) {
        return false;
    }
    const auto type = TextMimeTypes::best(*types);
    auto pipe = Pipe::open();
    if (!type || !pipe) {
        return false;
    }
    wl_data_offer_receive(selection_, type->c_str(), pipe->writeEnd());
    wl_display_flush(display);
    // While this process keeps its own copy of the write end open, the read end cannot report end
    // of file, even after the other client has finished writing.
    pipe->closeWriteEnd();
    // Serves a paste from this process's own selection.
    wl_display_roundtrip(display);
    const auto result = PipeReader(PipeReader::clipboard).read(pipe->readEnd());
    // A read that ended as paused also counts as success, with the bytes it gathered; after other
    // endings out stays empty.
    if (result.end != PipeReader::End::complete && result.end != PipeReader::End::paused) {
        return false;
    }
    out.assign(result.bytes.begin(), result.bytes.end());
    return true;
}

void Clipboard::select(wl_data_offer* offer) {
    // A replaced offer is this client's to destroy, but the same pointer announced again stays in
    // use and must survive.
    if (selection_ != nullptr && selection_ != offer) {
        device_.destroyOffer(selection_);
    }
    selection_ = offer;
}

void Clipboard::send(const char* mimeType, int fd) const {
    if (!TextMimeTypes::isText(mimeType)) {
        close(fd);
        return;
    }
    PipeWriter::send(fd, std::vector<uint8_t>(text_.begin(), text_.end()));
}

void Clipboard::cancelled() {
    destroySource();
}

void Clipboard::release() {
    destroySource();
    select(nullptr);
}

void Clipboard::destroySource() {
    if (source_ != nullptr) {
        wl_data_source_destroy(source_);
        source_ = nullptr;
    }
}
