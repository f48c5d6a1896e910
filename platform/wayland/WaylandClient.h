#pragma once

#include "app/InputSample.h"
#include "platform/wayland/DragItems.h"
#include "platform/wayland/InputFrame.h"
#include "platform/wayland/MotionCoalescer.h"
#include "platform/wayland/KeyRepeat.h"
#include "platform/wayland/ScreencopyCapture.h"
#include "platform/wayland/TeskDrag.h"
#include "platform/wayland/TextInputEdit.h"
#include "app/TextInputState.h"
#include "platform/wayland/WaylandGlobals.h"
#include "platform/wayland/WaylandOutputInfo.h"

#include <array>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class WaylandSession;
struct ext_session_lock_surface_v1;
struct wl_callback;
struct wl_output;
struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_surface_v1;

// One window's surface on the Wayland compositor, in one role: a layer
// surface (bars, overlays, backgrounds), an xdg toplevel, or a session-lock
// surface. Main thread only; hooks fire synchronously inside the session's
// dispatch.
class WaylandClient {
public:
    using OutputInfo = WaylandOutputInfo;
    // Standard cursor shapes; each is a cursor of the theme.
    enum class CursorShape : uint32_t {
        Default,
        Arrow,
        Text,
        Hand,
        Crosshair,
        ResizeEW,
        ResizeNS,
        ResizeNWSE,
        ResizeNESW,
        Wait,
    };

    // Without a session the client makes its own.
    explicit WaylandClient(std::shared_ptr<WaylandSession> session);
    WaylandClient();
    ~WaylandClient();
    WaylandClient(const WaylandClient&) = delete;
    WaylandClient& operator=(const WaylandClient&) = delete;
    void cleanup();

    // Process-wide: whether clients theme the pointer cursor themselves.
    static void setCursorThemingEnabled(bool enabled);
    static bool cursorThemingEnabled();

    // Role initialisers: false with a reason in last_error() (some failures
    // only write to standard error). An exclusive zone of INT32_MIN is none.
    bool initialize_with_location(const std::string& location, int marginX, int marginY, int width,
                                  int height, const std::string& anchor,
                                  const std::string& keyboardInteractivity, bool pointerEvents,
                                  const std::string& display, int exclusiveZone = INT32_MIN,
                                  const std::string& nameSpace = {});
    bool initialize();
    bool initialize_xdg_window(int width, int height, const std::string& title,
                               const std::string& appId, const std::string& display);
    bool initialize_lock_surface(const std::string& display);
    bool initialize_headless();

    // The role a window's surface holds; a surface keeps it for life, and may
    // be given the same role again once its role object is gone.
    enum class SurfaceRole { None, Toplevel, Layer, Lock };
    SurfaceRole surface_role() const;
    // Before a role initialiser: the window takes this surface, which another
    // window of this session with the same role left (release_reusable_surface),
    // instead of a new one. An unused one is destroyed with the client.
    void adopt_surface(wl_surface* surface) { adoptedSurface_ = surface; }
    // Whether the surface can be given its role again without risking a
    // protocol error: not a lock surface, which may never be committed
    // without a buffer, while a surface with a buffer cannot take a role.
    bool surface_reusable() const;
    // Ends this client as cleanup does but keeps its surface, unmapped and
    // with a new surface's state, for a later window of the same role; the
    // caller owns it then. Null, after an ordinary cleanup, when the surface
    // is not reusable.
    wl_surface* release_reusable_surface();

    wl_display* get_display() const;
    // Dispatches with blocking reads until dispatch fails; returns -1.
    int run();
    void pump();

    // Surface changes. State setters end in the commit gate: they commit
    // only once a frame was presented and no configure or scale change
    // waits for the next one.
    // Whether a resize to this size can be asked for: not for negative
    // sizes, nor 0 on an axis the compositor does not stretch, nor for a
    // surface without a layer or toplevel role.
    bool accepts_size(int width, int height) const;
    // Asks for an accepted size, cut to what the output shows; false (and
    // nothing sent) for a size that is not accepted.
    bool request_resize(int width, int height);
    void request_frame();
    void commit_surface_state();
    void set_force_opaque_surface(bool on);
    void apply_opaque_region();
    void update_viewport();
    void update_buffer_scale();
    void handle_scale_change();
    void setKeyboardInteractivity(uint32_t mode);
    void setPointerEvents(bool on);
    void set_window_title(const std::string& title);
    void set_window_app_id(const std::string& appId);
    void set_maximized(bool on);
    void set_fullscreen(bool on);
    void minimize();
    bool start_interactive_move();
    bool start_interactive_resize(uint32_t edges);
    void hide_offscreen();
    void show_onscreen();
    void map_surface();
    void unmap_surface();
    // Called by the window's output after each presented frame.
    void frame_presented();
    static uint32_t monotonic_ms();

    // Outputs, from this client's copy of the session's list.
    bool select_display(const std::string& display);
    std::vector<std::string> get_available_displays() const;
    std::vector<std::map<std::string, std::string>> get_available_displays_objects() const;
    std::string get_scale_status() const;

    // One still RGBA image of an output (empty name: the selected output,
    // else the first), top row first; outputs untouched on failure, also
    // when the compositor has not delivered it within the limit.
    bool capture_output_rgba(std::vector<uint8_t>& rgba, int& width, int& height,
                             const std::string& display, bool overlayCursor,
                             std::chrono::milliseconds limit = ScreencopyCapture::timeLimit);

    // The session's clipboard (any client may act for it): false without
    // a data device, before any input (setting), or without a text
    // selection (reading; out is then empty).
    bool set_clipboard_text(const std::string& text);
    bool get_clipboard_text(std::string& out);

    // Starts a drag carrying items from the press held on this window
    // (copy 1, move 2 or both); false when no press is held here, the
    // actions or items are not allowed, or a drag already runs.
    bool start_drag(DragItems items, uint32_t actions);
    // Ends this window's own drag; false when it has none.
    bool cancel_drag();

    // The text input this window asks for: false for a state that cannot be
    // sent (nothing changes then) or without a session; otherwise whether
    // the session has a text input. Sent at once when the window has
    // text-input focus, else at the next focus.
    bool set_text_input(TextInputState state, bool newFocus);
    const TextInputState& text_input_state() const { return textInputState_; }
    void disable_text_input() { textInputState_.enabled = false; }

    // What lies under a drag at (x, y), surface-local; none: nothing takes it.
    std::function<TeskDrag::Target(float x, float y)> on_drop_target;
    std::function<void(const TeskDrag::Event& event)> on_drag_event;
    std::function<void(const TextInputEdit& edit, uint32_t inputId)> on_text_input_edit;
    std::function<void(int width, int height)> on_configure;
    std::function<void(int bufferScale, float fractionalScale)> on_scale;
    std::function<void()> on_close;
    std::function<void()> on_frame_done;
    // Pointer and touch samples, each protocol frame closed by a FrameEnd.
    std::function<void(const Vorel::InputSample&)> on_input;
    // Keys of the focused window: evdev code, 1 pressed / 0 released, the
    // event's time; focus changes give key 0, state 0 and their serial.
    std::function<void(uint32_t key, uint32_t state, uint32_t time)> on_key;
    std::function<void(const std::string& text)> on_text;
    // A held key repeats; time is steady milliseconds, truncated.
    std::function<void(uint32_t key, uint32_t time)> on_key_repeat;
    std::function<void(const std::string& text)> on_text_repeat;
    std::function<void(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group)>
        on_modifiers;

    // Pointer and touch input of this window (the seat's listeners feed it).
    // queue_input stamps the keyboard's modifiers; deferred samples wait for
    // flush_input of their pointer type ("mouse", "touch"; empty: all).
    void queue_input(Vorel::InputSample sample, bool defer);
    // A mouse move to the last pointer position (see MotionCoalescer).
    void queue_motion(bool defer);
    void flush_input(const std::string& pointerType);
    // The end of a dispatch pass: the latest of the moves that piled up
    // goes out (see MotionCoalescer).
    void release_held_motion() { motion_.release(); }
    // Delivers what waits, then cancels the pointers of a type (empty: every
    // device) with a reason.
    void cancel_input(const std::string& reason, const std::string& pointerType,
                      const std::string& pointerId);
    InputFrame& input_frame() { return input_; }
    void pointer_entered(uint32_t serial, Point position);
    void pointer_moved(Point position) { lastPointerPosition_ = position; }
    void pointer_left() { pointerFocused_ = false; }
    Point last_pointer_position() const { return lastPointerPosition_; }
    bool pointer_focused() const { return pointerFocused_; }
    uint32_t pointer_enter_serial() const { return pointerEnterSerial_; }

    // Keyboard: hooks fired by the seat, and the repeat the pump drives.
    void key_event(uint32_t key, uint32_t state, uint32_t time);
    void text_event(const std::string& text);
    KeyRepeat& key_repeat() { return repeat_; }
    const KeyRepeat& key_repeat() const { return repeat_; }
    void stop_keyboard_repeat() { repeat_.stop(); }
    // Fires the repeats that are due on the session's clock.
    void update_keyboard_repeat();

    // Cursors: true when shown now; a request while the pointer is elsewhere
    // is kept and shown when it enters.
    bool set_cursor(CursorShape shape);
    bool set_cursor_from_name(const std::string& name);
    const std::string& cursor_name() const { return cursorName_; }

    // What a renderer and the window compositor read.
    wl_surface* surface() const { return surface_; }
    wl_output* output() const { return output_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int buffer_scale() const { return bufferScale_; }
    float fractional_scale() const { return fractionalScale_; }
    bool scale_detected() const { return scaleDetected_; }
    bool configured() const { return configured_; }
    // Configured, and the socket takes requests: a frame may be presented
    // (its commit would not fit a full output buffer).
    bool presentable() const;
    bool awaiting_next_frame() const { return awaitingNextFrame_; }
    bool is_frame_presented() const { return framePresented_; }
    const std::string& location() const { return location_; }
    const std::string& anchor() const { return anchor_; }
    int margin_x() const { return marginX_; }
    int margin_y() const { return marginY_; }
    const std::string& last_error() const { return lastError_; }
    uint64_t client_id() const { return clientId_; }
    int output_width() const { return outputWidth_; }
    int output_height() const { return outputHeight_; }
    int output_logical_x() const { return outputLogicalX_; }
    int output_logical_y() const { return outputLogicalY_; }
    // Top, right, bottom, left: the bar size of an edge location.
    const std::array<int, 4>& edge_sizes() const { return edgeSizes_; }
    const std::vector<OutputInfo>& outputs() const { return outputs_; }
    const std::shared_ptr<WaylandSession>& session() const { return session_; }

    // Written by the session.
    void receive(const WaylandGlobals& globals, const std::vector<OutputInfo>& outputs);
    void setSelectedOutput(wl_output* output) { output_ = output; }
    void setOutputSize(int width, int height);
    void setOutputLogicalPosition(int x, int y);
    bool hasLockSurface() const { return lockSurface_ != nullptr; }
    // The session is closing: destroy this client's protocol objects while
    // the connection still exists, and forget the globals.
    void releaseConnection();

private:
    friend class LayerSurfaceRole;
    friend class ToplevelRole;
    friend class LockSurfaceRole;
    friend class SurfaceScale;

    bool connectSession();
    bool createSurface();
    // Back to a new surface's state, the role object still holding it.
    void unmapForReuse();
    void createFractionalScale(const char* debugLine);
    // A configure was acknowledged: presentable, and the next frame carries it.
    void acknowledged();
    // Answers a configure of the role (the acknowledgement and what goes
    // with it, then the configure hook) at once where its bytes fit the
    // output buffer; else the latest configure is answered when the socket
    // drains, and until then nothing is committed.
    void answerConfigure(std::size_t bytes, std::function<void()> answer);
    // The most that update_viewport, the forced opaque region and
    // handle_scale_change write.
    std::size_t viewportBytes() const;
    std::size_t opaqueRegionBytes() const;
    std::size_t scaleChangeBytes() const;
    // Shows the cursor asked for while the pointer is over this window.
    bool showCursor();
    void sendInputRegion(bool pointerEvents);
    uint32_t modifierMask() const;
    void joinFrameMotion();
    const OutputInfo* selectedOutputInfo() const;
    bool hasRole() const;
    void flush();
    bool roundtrip();
    static void frameDone(void* data, wl_callback* callback, uint32_t time);

    WaylandGlobals globals_;
    zwlr_layer_surface_v1* layerSurface_ = nullptr;
    wl_surface* surface_ = nullptr;
    wl_surface* adoptedSurface_ = nullptr;
    // The surface outlives the client (release_reusable_surface).
    bool surfaceKept_ = false;
    wl_output* output_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* xdgToplevel_ = nullptr;
    wp_fractional_scale_v1* fractionalScaleObject_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::string location_;
    int marginX_ = 0;
    int marginY_ = 0;
    std::string anchor_ = "top-left";
    std::string keyboardInteractivity_ = "none";
    bool pointerEvents_ = true;
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    int outputLogicalX_ = 0;
    int outputLogicalY_ = 0;
    int bufferScale_ = 1;
    float fractionalScale_ = 1.0f;
    bool scaleDetected_ = false;
    // The compositor's last preferred scale, kept while it does not fit the
    // surface's outputs: a toplevel's enter may come after it.
    std::optional<float> reportedScale_;
    // The outputs the compositor says the surface is on.
    std::vector<wl_output*> enteredOutputs_;
    ext_session_lock_surface_v1* lockSurface_ = nullptr;
    bool configured_ = false;
    bool framePresented_ = false;
    bool awaitingNextFrame_ = false;
    bool offscreen_ = false;
    bool exclusiveZoneApplied_ = false;
    bool forceOpaque_ = false;
    std::array<int, 4> savedMargins_{};
    std::array<int, 4> edgeSizes_{};
    std::vector<OutputInfo> outputs_;
    std::string displayName_;
    wl_callback* frameCallback_ = nullptr;
    std::string lastError_;
    std::shared_ptr<WaylandSession> session_;
    TextInputState textInputState_;
    uint64_t clientId_ = 0;
    bool cleanedUp_ = false;
    MotionCoalescer motion_{on_input};
    InputFrame::Hook toMotion_ = [this](const Vorel::InputSample& sample) { motion_.take(sample); };
    InputFrame input_{toMotion_};
    KeyRepeat repeat_;
    bool pointerFocused_ = false;
    uint32_t pointerEnterSerial_ = 0;
    Point lastPointerPosition_;
    std::string cursorName_;
    bool cursorShown_ = false;
};
