/* tesk-test-compositor: a headless wlroots compositor for the project's
 * Wayland tests, driven through a control socket (see README.md). */
#include "control.h"
#include "drag.h"
#include "fractional.h"
#include "layer.h"
#include "lock.h"
#include "options.h"
#include "output.h"
#include "screencopy_dmabuf.h"
#include "seat.h"
#include "server.h"
#include "view.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <wlr/backend/headless.h>
#include <wlr/render/pixman.h>
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_data_control_v1.h>
#include <wlr/types/wlr_data_device.h>
#include <wlr/types/wlr_presentation_time.h>
#include <wlr/types/wlr_primary_selection_v1.h>
#include <wlr/types/wlr_screencopy_v1.h>
#include <wlr/types/wlr_viewporter.h>
#include <wlr/types/wlr_xdg_output_v1.h>
#include <wlr/util/log.h>

/* One slot each for SIGTERM, SIGINT, SIGCHLD and stdin. The stdin slot stays NULL without
   --exit-with-stdin. */
enum { MAX_SOURCES = 4 };

struct tc_process {
    struct tc_server server;
    struct tc_options options;
    /* Above zero only while the command runs and has not been reaped; main relies on this to
       decide whether to kill it. */
    pid_t command_pid;
    /* The command's result in shell form, set by handle_child. It stays 0 when a signal or stdin
       stops the compositor first. */
    int exit_status;
    struct wl_event_source *sources[MAX_SOURCES]; /* signals and stdin */
};

/* wlroots defers destroying globals by a timer that never fires once the
 * display is gone: not ours to free. */
const char *__lsan_default_suppressions(void);
const char *__lsan_default_suppressions(void) {
    return "leak:wlr_global_destroy_safe\n";
}

/* Monotonic milliseconds cut to 32 bits: 12 s and 345678901 ns give 12345. The value wraps after
   2^32 ms, about 49.7 days, so compare two of them by unsigned subtraction. */
uint32_t tc_now_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

/* Same clock as tc_now_ms but neither wrapped nor rounded to whole milliseconds: 12 s and
   345678901 ns give 12345.678901. */
double tc_monotonic_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

static int run_changed(void *data) {
    struct tc_server *server = data;
    /* Cleared before the work, so a change reported while it runs books another pass instead of
       being lost. An idle source fires once and libwayland frees it, so the pointer would be stale
       afterwards anyway. */
    server->changed_idle = NULL;
    tc_fractional_refresh(server);
    tc_control_check(server);
    return 0;
}

static void changed_idle(void *data) {
    run_changed(data);
}

/* Gathers any number of changes in one turn of the event loop into a single run of run_changed.
   Callers can report a change halfway through an update, since nothing is looked at until the loop
   is idle. */
void tc_server_changed(struct tc_server *server) {
    if (!server->changed_idle)
        server->changed_idle = wl_event_loop_add_idle(server->loop, changed_idle, server);
}

/* The result is the reverse of the name: libwayland shows the global when this returns true. Only
   whole entries of the comma-separated list count. With "wl_seat_x,wl_seat" and the global
   wl_seat, the hit at 0 is followed by '_' and skipped, while the hit at 10 has a comma before it
   and the end of the string after it, so the global is hidden. */
static bool global_hidden(const struct wl_client *client, const struct wl_global *global,
                          void *data) {
    (void)client;
    const char *without = data;
    const char *name = wl_global_get_interface(global)->name;
    const size_t length = strlen(name);
    for (const char *p = without; (p = strstr(p, name)); p += length) {
        const bool starts = p == without || p[-1] == ',';
        const bool ends = p[length] == '\0' || p[length] == ',';
        if (starts && ends)
            return false;
    }
    return true;
}

static void create_scene(struct tc_server *server) {
    server->layout = wlr_output_layout_create();
    server->scene = wlr_scene_create();
    /* Ties the scene to the layout: an output added to the layout gets its scene output from this,
       which the output code then looks up. */
    wlr_scene_attach_output_layout(server->scene, server->layout);
    /* Later siblings are drawn above earlier ones, so the order of the TC_STACK values is the
       stacking order on screen. */
    for (int i = 0; i < TC_STACK_COUNT; ++i)
        server->stack[i] = &wlr_scene_tree_create(&server->scene->node)->node;
    wlr_scene_node_set_enabled(server->stack[TC_STACK_LOCK], false);
}

static bool create_globals(struct tc_server *server, const struct tc_options *options) {
    struct wl_display *display = server->display;
    if (!wlr_compositor_create(display, server->renderer))
        return false;
    wlr_data_device_manager_create(display);
    wlr_primary_selection_v1_device_manager_create(display);
    wlr_data_control_manager_v1_create(display);
    wlr_xdg_output_manager_v1_create(display, server->layout);
    wlr_viewporter_create(display);
    /* Exactly one screencopy implementation is created. If several of the options are given, the
       first in this chain wins. */
    if (options->screencopy_dmabuf_only)
        tc_screencopy_fake_init(server, TC_SCREENCOPY_DMABUF_ONLY);
    else if (options->screencopy_redescribed)
        tc_screencopy_fake_init(server, TC_SCREENCOPY_REDESCRIBED);
    else if (options->screencopy_picture)
        tc_screencopy_fake_init(server, TC_SCREENCOPY_PICTURE);
    else
        wlr_screencopy_manager_v1_create(display);
    struct wlr_presentation *presentation = wlr_presentation_create(display, server->backend);
    if (presentation)
        wlr_scene_set_presentation(server->scene, presentation);
    tc_view_init(server);
    tc_layer_init(server);
    tc_lock_init(server);
    tc_fractional_init(server);
    tc_drag_init(server);
    return tc_seat_init(server);
}

/* May return false with the server half set up; main's teardown checks the display and the backend
   before it destroys them. */
static bool create_server(struct tc_server *server, const struct tc_options *options) {
    server->display = wl_display_create();
    if (!server->display)
        return false;
    server->loop = wl_display_get_event_loop(server->display);
    memcpy(server->background, options->background, sizeof server->background);
    server->backend = wlr_headless_backend_create(server->display);
    server->renderer = wlr_pixman_renderer_create();
    if (!server->backend || !server->renderer ||
        !wlr_renderer_init_wl_display(server->renderer, server->display))
        return false;
    server->allocator = wlr_allocator_autocreate(server->backend, server->renderer);
    if (!server->allocator)
        return false;
    create_scene(server);
    /* The new_output handler uses the layout, the scene and the allocator, so it is connected
       after them and before start() starts the backend and adds the first output. */
    tc_output_init(server);
    if (!create_globals(server, options))
        return false;
    /* Set before the socket exists, so no client can see the unfiltered list. The string is kept
       by pointer and comes from argv, which lasts as long as the process. */
    if (options->without)
        wl_display_set_global_filter(server->display, global_hidden, (void *)options->without);
    return true;
}

static int handle_stop_signal(int signal, void *data) {
    (void)signal;
    struct tc_process *process = data;
    wl_display_terminate(process->server.display);
    return 0;
}

static int handle_child(int signal, void *data) {
    (void)signal;
    struct tc_process *process = data;
    int status = 0;
    /* WNOHANG keeps the event loop from blocking if the signal came without an exit, as when the
       command is merely stopped. */
    if (process->command_pid > 0 && waitpid(process->command_pid, &status, WNOHANG) > 0) {
        process->command_pid = 0;
        /* Follows the shell: exit code 3 gives 3, death by SIGTERM (15) gives 128 + 15 = 143. */
        process->exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        wl_display_terminate(process->server.display);
    }
    return 0;
}

/* The harness holds the other end: when it goes, so does the compositor. */
static int handle_stdin(int fd, uint32_t mask, void *data) {
    char buffer[256];
    /* Input itself is read and dropped; end of file, a read error or a hang-up with nothing to
       read stops the compositor. */
    if (!(mask & WL_EVENT_READABLE) || read(fd, buffer, sizeof buffer) <= 0)
        handle_stop_signal(0, data);
    return 0;
}

static bool start_command(struct tc_process *process) {
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        /* The event loop blocks the signals it takes through signalfd, and
         * a blocked mask survives exec: the command would ignore Ctrl-C and
         * SIGTERM, and the compositor would wait for it for ever. */
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, NULL);
        /* main ignores SIGPIPE, and an ignored signal stays ignored across exec, so the command
           would inherit that. */
        signal(SIGPIPE, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGCHLD, SIG_DFL);
        execvp(process->options.command[0], process->options.command);
        fprintf(stderr, "tesk-test-compositor: cannot run %s\n", process->options.command[0]);
        /* _exit skips the exit handlers and stdio buffers copied from the parent. 127 is the
           shell's code for a command that cannot be run, and it reaches handle_child like any
           other status. */
        _exit(127);
    }
    /* SIGCHLD is delivered through the event loop, which is not running yet. Even a command that
       exits at once is therefore handled after its pid is stored. */
    process->command_pid = pid;
    return true;
}

/* The order matters: the backend must run before an output is added, and the control socket must
   listen before its path is printed, because a reader may connect as soon as it sees the lines.
   The command comes last and inherits both variables. */
static bool start(struct tc_process *process) {
    struct tc_server *server = &process->server;
    const struct tc_options *options = &process->options;
    const char *runtime_dir = getenv("XDG_RUNTIME_DIR");
    if (!runtime_dir) {
        fprintf(stderr, "tesk-test-compositor: XDG_RUNTIME_DIR is not set\n");
        return false;
    }
    const char *socket = wl_display_add_socket_auto(server->display);
    if (!socket || !wlr_backend_start(server->backend))
        return false;
    /* A new output gets no refresh rate here, so a mode is set only when the requested rate
       differs from the default of 60000 mHz. */
    struct tc_output *output = tc_output_add(server, options->width, options->height,
                                             options->scale, NULL);
    if (!output || (options->refresh_mhz != 60000 &&
                    !tc_output_set_mode(output, options->width, options->height,
                                        options->refresh_mhz)))
        return false;
    char control_path[4096];
    if (options->control_path)
        snprintf(control_path, sizeof control_path, "%s", options->control_path);
    else
        snprintf(control_path, sizeof control_path, "%s/tesk-compositor-%s", runtime_dir, socket);
    if (!tc_control_start(server, control_path)) {
        fprintf(stderr, "tesk-test-compositor: cannot listen on %s\n", control_path);
        return false;
    }
    setenv("WAYLAND_DISPLAY", socket, 1);
    setenv("TESK_COMPOSITOR_CONTROL", control_path, 1);
    printf("WAYLAND_DISPLAY=%s\nTESK_COMPOSITOR_CONTROL=%s\n", socket, control_path);
    /* stdout is usually a pipe here and then fully buffered; without the flush the reader would
       wait for the lines. */
    fflush(stdout);
    return !options->command || start_command(process);
}

int main(int argc, char **argv) {
    /* Static storage starts zeroed, so after a failed setup the teardown below finds NULL pointers
       and a zero pid for whatever was not reached. */
    static struct tc_process process;
    if (!tc_options_parse(argc, argv, &process.options))
        return 2;
    wlr_log_init(WLR_ERROR, NULL);
    signal(SIGPIPE, SIG_IGN);
    struct tc_server *server = &process.server;
    /* 1 stands for any setup failure and is replaced only after the loop has run; bad options
       return 2 above. */
    int status = 1;
    if (create_server(server, &process.options)) {
        struct wl_event_loop *loop = server->loop;
        process.sources[0] = wl_event_loop_add_signal(loop, SIGTERM, handle_stop_signal, &process);
        process.sources[1] = wl_event_loop_add_signal(loop, SIGINT, handle_stop_signal, &process);
        process.sources[2] = wl_event_loop_add_signal(loop, SIGCHLD, handle_child, &process);
        if (process.options.exit_with_stdin)
            process.sources[3] =
                wl_event_loop_add_fd(loop, STDIN_FILENO, WL_EVENT_READABLE, handle_stdin, &process);
        if (start(&process)) {
            wl_display_run(server->display);
            status = process.options.command ? process.exit_status : 0;
        }
    } else {
        fprintf(stderr, "tesk-test-compositor: could not set up the compositor\n");
    }
    /* Still set only if the compositor was stopped before the command ended. The wait has no time
       limit, so a command that ignores SIGTERM delays the exit. */
    if (process.command_pid > 0) {
        kill(process.command_pid, SIGTERM);
        waitpid(process.command_pid, NULL, 0);
    }
    tc_control_stop(server);
    /* The sources belong to the display's event loop and have to go before the display does. */
    for (int i = 0; i < MAX_SOURCES; ++i) {
        if (process.sources[i])
            wl_event_source_remove(process.sources[i]);
    }
    if (server->display) {
        /* Clients go first, while the state their resource destructors touch still exists. The
           backend goes before the display because destroying its outputs runs the output code's
           destroy handler, which may still add an idle source to the loop. */
        wl_display_destroy_clients(server->display);
        tc_seat_finish(server);
        tc_drag_finish(server);
        if (server->backend)
            wlr_backend_destroy(server->backend);
        wl_display_destroy(server->display);
    }
    return status;
}
