#include "app/qt/WindowFrame.h"

#include <QWidget>

#ifdef QUORVALE_X11
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <vector>
#include <xcb/xcb.h>
#endif

namespace quorvale {
namespace {

// Qt gives the frame in its own pixels.
QMargins FrameQtKnows(const QWidget& window) {
    const QRect client = window.geometry();
    const QRect outer = window.frameGeometry();
    const qreal ratio = window.devicePixelRatioF();
    const auto device = [ratio](int pixels) { return qRound(pixels * ratio); };
    return {device(client.left() - outer.left()), device(client.top() - outer.top()),
            device(outer.right() - client.right()), device(outer.bottom() - client.bottom())};
}

#ifdef QUORVALE_X11

// How long a window manager that says it tells frames beforehand is given to tell this one.
// Only one that never answers makes the window wait so long; it is then centred without a frame.
constexpr std::chrono::milliseconds kFrameAnswerWait{500};

template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
XcbReply<Reply> Take(Reply* reply) {
    return {reply, &std::free};
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const auto reply = Take(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of the property `name` of `type`, none when it is not set.
template <typename Value>
std::vector<Value> PropertyValues(xcb_connection_t* connection, xcb_window_t window,
                                  xcb_atom_t name, xcb_atom_t type) {
    constexpr std::uint32_t kLongestList = 1024;
    const auto reply = Take(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, kLongestList), nullptr));
    if (!reply || reply->type != type || reply->format != 32)
        return {};
    const auto* values = static_cast<const Value*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window) {
    const auto tree =
        Take(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    return tree ? tree->root : xcb_window_t{XCB_WINDOW_NONE};
}

// Whether the window manager says that it answers _NET_REQUEST_FRAME_EXTENTS. One that has ended
// may have left that said on the root window.
bool TellsFramesBeforehand(xcb_connection_t* connection, xcb_window_t root) {
    const std::vector<xcb_atom_t> supported = PropertyValues<xcb_atom_t>(
        connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return std::ranges::find(supported, Atom(connection, "_NET_REQUEST_FRAME_EXTENTS")) !=
           supported.end();
}

// Waits for `window`'s property `name` to change, up to kFrameAnswerWait.
bool WaitForPropertyChange(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name) {
    const auto deadline = std::chrono::steady_clock::now() + kFrameAnswerWait;
    pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        while (const auto event = Take(xcb_poll_for_event(connection))) {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && change->window == window &&
                change->atom == name)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(connection) != 0 ||
            ::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            return false;
    }
}

// Asks the window manager for the frame it will give `window`, on a connection of its own, so
// that the answer is not taken from Qt's events. Gives nothing when no answer comes.
std::optional<QMargins> AskFrame(xcb_window_t window, xcb_window_t root) {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()) != 0)
        return std::nullopt;
    xcb_connection_t* const x = connection.get();
    const xcb_atom_t extents = Atom(x, "_NET_FRAME_EXTENTS");

    // Watching the window's properties goes first, so that the answer cannot come before it.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x, window, XCB_CW_EVENT_MASK, &events);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = Atom(x, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(x, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(x);
    if (!WaitForPropertyChange(x, window, extents))
        return std::nullopt;

    // Left, right, top and bottom, in device pixels as X measures everything.
    const auto sides = PropertyValues<std::uint32_t>(x, window, extents, XCB_ATOM_CARDINAL);
    if (sides.size() != 4)
        return std::nullopt;
    const auto side = [&](std::size_t k) { return static_cast<int>(sides[k]); };
    return QMargins(side(0), side(2), side(1), side(3));
}

std::optional<QMargins> FrameOnX11(QWidget& window) {
    if (QGuiApplication::platformName() != "xcb")
        return std::nullopt;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return std::nullopt;
    xcb_connection_t* const connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = RootOf(connection, id);
    if (root == XCB_WINDOW_NONE || !TellsFramesBeforehand(connection, root))
        return std::nullopt;
    return AskFrame(id, root);
}

#endif

} // namespace

QMargins WindowFrame(QWidget& window) {
#ifdef QUORVALE_X11
    if (const std::optional<QMargins> frame = FrameOnX11(window))
        return *frame;
#endif
    return FrameQtKnows(window);
}

} // namespace quorvale
