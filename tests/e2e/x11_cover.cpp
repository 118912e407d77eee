// Covers a part of the screen for a while, as another program's window does,
// then uncovers it (what is under it is exposed and must be drawn again).
//   x11_cover <x> <y> <width> <height> <milliseconds>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: x11_cover <x> <y> <width> <height> <milliseconds>\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x11_cover: no display\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // placed as asked, over everything
    attributes.background_pixel = WhitePixel(display, screen);
    Window cover = XCreateWindow(display, RootWindow(display, screen), std::atoi(argv[1]), std::atoi(argv[2]),
                                 unsigned(std::atoi(argv[3])), unsigned(std::atoi(argv[4])), 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    usleep(useconds_t(std::atoi(argv[5])) * 1000);
    XDestroyWindow(display, cover);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
