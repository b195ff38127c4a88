/*
 * Asks an X11 window manager to keep a window above the others, or to stop doing so. For a visible
 * window the request goes as a client message to the root window; otherwise the window's own
 * _NET_WM_STATE property is edited, to be read when the window is shown. Where Qt does not run on
 * X11 nothing is sent and the result is false, which lets MainWindow::applyOnTop fall back to Qt's
 * window flag.
 */
#include "window_stacking.h"

#include <QGuiApplication>
#include <QList>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tunova::app {

namespace {

// The caller owns an xcb reply and must release it with free(), here on every return path.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The 0 is only_if_exists: an unknown name is created, so XCB_ATOM_NONE means the request itself
// failed.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// _NET_WM_STATE_REMOVE and _NET_WM_STATE_ADD; the source "an application".
constexpr uint32_t kRemove = 0;
constexpr uint32_t kAdd = 1;
constexpr uint32_t kFromApplication = 1;

void askWindowManager(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state, bool add, xcb_atom_t first,
                      xcb_atom_t second) {
    // The tree reply names the root of the window's own screen, where the message must go.
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
    if (!tree) return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = state;
    event.data.data32[0] = add ? kAdd : kRemove;
    event.data.data32[1] = first;
    event.data.data32[2] = second;
    event.data.data32[3] = kFromApplication;
    // The window manager listens on the root with the redirect mask, so the event reaches it.
    xcb_send_event(connection, 0, tree->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

// Reads the list, edits it and writes it back whole, so unrelated states survive. Removing before
// appending keeps an atom from appearing twice: adding B to [A, B] gives [A, B] again.
void writeOwnState(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state, bool add,
                   const QList<xcb_atom_t>& atoms) {
    const auto cookie = xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024);
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    QList<xcb_atom_t> states;
    // A missing property fails this test, and the list starts empty.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / static_cast<int>(sizeof(xcb_atom_t));
        for (int i = 0; i < count; ++i) states << values[i];
    }
    for (const xcb_atom_t atom : atoms) {
        states.removeAll(atom);
        if (add) states << atom;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.constData());
}

}  // namespace

bool setKeptAboveX11(QWindow* window, bool above) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window) return false;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    // The second name is the older one some window managers still read.
    const xcb_atom_t keptAbove = internAtom(connection, "_NET_WM_STATE_ABOVE");
    const xcb_atom_t staysOnTop = internAtom(connection, "_NET_WM_STATE_STAYS_ON_TOP");
    if (window->isVisible())
        askWindowManager(connection, id, state, above, keptAbove, staysOnTop);
    else
        writeOwnState(connection, id, state, above, {keptAbove, staysOnTop});
    // xcb buffers requests, and no later call here waits for a reply that would push them out.
    xcb_flush(connection);
    // True means the request was issued, not that the window manager obeyed.
    return true;
}

}  // namespace tunova::app
