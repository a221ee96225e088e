// Watches the X display and prints a line for every map of a top-level window:
// "map <CLOCK_MONOTONIC ns> <its _NET_WM_PID, 0 when unset> <window id>", after a first line
// "ready" once it listens. The whole-program benchmarks read it to time a program's first
// window map without polling (a window manager's frames show up too, with no pid).
#include <cstdio>
#include <ctime>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

long long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

unsigned long pid_of(Display* display, Window window, Atom pid_atom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != Success ||
        !data) {
        return 0;
    }
    // Format-32 properties come back as longs.
    const unsigned long pid = count == 1 ? *reinterpret_cast<unsigned long*>(data) : 0;
    XFree(data);
    return pid;
}

void report(Display* display, Window window, Atom pid_atom, long long when) {
    std::printf("map %lld %lu %lu\n", when, pid_of(display, window, pid_atom), window);
    std::fflush(stdout);
}

// Windows come and go while we look at them; a request about one that is gone is no fault.
int ignore_error(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("map_watch: cannot open the display\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignore_error);
    const Window root = DefaultRootWindow(display);
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        const long long when = monotonic_ns();
        if (event.type == CreateNotify && event.xcreatewindow.parent == root &&
            !event.xcreatewindow.override_redirect) {
            // Listen to the new window itself: its own map is reported to it even after a
            // window manager has moved it into a frame.
            const Window window = event.xcreatewindow.window;
            XSelectInput(display, window, StructureNotifyMask);
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, window, &attributes) &&
                attributes.map_state != IsUnmapped) {
                report(display, window, pid_atom, when);  // mapped before we listened
            }
        } else if (event.type == MapNotify && event.xmap.event == event.xmap.window) {
            report(display, event.xmap.window, pid_atom, when);
        }
    }
}
