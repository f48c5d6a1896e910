#pragma once

#include <string>

class DataDevice;
struct wl_data_offer;
struct wl_data_source;

// The session's clipboard: the text this process offers as the selection,
// served to other clients' pastes, and the reading of the current
// selection as text.
class Clipboard {
public:
    explicit Clipboard(DataDevice& device) : device_(device) {}
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    // Offers text as the selection; false without a data device or before
    // any input gave a serial.
    bool setText(const std::string& text);
    // Reads the selection as text, bounded in size and time; false (out
    // empty) without a text selection or when the read fails. While this
    // client owns the selection, that is the text it set.
    bool getText(std::string& out);

    // The compositor announced a new selection (null: cleared).
    void select(wl_data_offer* offer);
    bool owns(const wl_data_source* source) const { return source != nullptr && source == source_; }
    // Another client pastes: text types get the text, others nothing.
    void send(const char* mimeType, int fd) const;
    // Another client took the selection; the text stays stored.
    void cancelled();
    void release();

    const std::string& text() const { return text_; }

private:
    void destroySource();

    DataDevice& device_;
    wl_data_source* source_ = nullptr;
    std::string text_;
    wl_data_offer* selection_ = nullptr;
};
