/*
 * Carries a debugger's session over one TCP socket and keeps the machine's run state in step with
 * it. Bytes that arrive pass through received into gdb_receive, the reply goes back, and a change
 * of `session.running` across that call starts or holds the machine. In the other direction,
 * gdb_server_machine_stopped sends a stop reply while the client's continue is in effect.
 * Everything shares `srv`, where a null `client` or `listener` means there is none.
 */
#include "gdb_server.h"

#include <QHostAddress>
#include <QMainWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "commands.h"
#include "debugger.h"
#include "desktop.h"
#include "dialogs.h"
#include "gdb_remote.h"
#include "host.h"
#include "menu.h"
#include "monitor.h"
#include "status.h"
#include "window.h"

namespace {

// A client stepping draws the monitor once it pauses, not at every packet.
constexpr int kRedrawAfterMs = 20;

// The listener is a child of the main window and `redraw` a child of the listener, so both
// pointers have to be cleared when the listener is deleted.
struct Server {
    QTcpServer* listener = nullptr;
    QTcpSocket* client = nullptr;
    QTimer* redraw = nullptr;  // the monitor drawn once a client's burst of packets is over
    GdbSession session;
    std::string place = kGdbDefaultPlace;
};
Server srv;

void log_line(const std::string& text) {
    host_log("zilvart: --gdb: " + text);
}

void send(const std::string& bytes) {
    if (srv.client && !bytes.empty())
        srv.client->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The machine waits while the client looks, with the monitor showing where it stands.
void hold_machine() {
    // The same command enters and leaves the monitor, here and in release_machine, so g_bDebug is
    // tested first: a repeated call must not undo the first.
    if (!g_bDebug) window_command(cmd::Monitor);
}

void release_machine() {
    if (g_bDebug) window_command(cmd::Monitor);
}

void drop_client(const std::string& why) {
    if (!srv.client) return;
    log_line("connection closed: " + why);
    QTcpSocket* gone = srv.client;
    // Cleared before the socket is closed, so that a nested call finds no client and returns.
    srv.client = nullptr;
    gone->disconnect();
    gone->flush();  // the last reply (a detach's OK) goes out first
    gone->disconnectFromHost();
    // Deletion is deferred because this can run inside one of the socket's own signals.
    gone->deleteLater();
    // A client that goes leaves the machine running, as it would have without it.
    srv.session = GdbSession{};
    release_machine();
}

void received() {
    if (!srv.client) return;
    const QByteArray bytes = srv.client->readAll();
    // Only the net change over the whole buffer counts, so the state is noted before gdb_receive
    // can alter it.
    const bool was_running = srv.session.running;
    std::string out;
    gdb_receive(srv.session, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                out);
    // Sent before the `closed` test, so that drop_client still has the last reply to flush.
    send(out);
    if (srv.session.closed) return drop_client(srv.session.why_closed);
    if (srv.session.running && !was_running)
        release_machine();  // the client's continue
    else if (!srv.session.running && was_running)
        hold_machine();  // its interrupt
    else if (g_bDebug)
        srv.redraw->start();  // registers or memory it changed
}

void connected() {
    // One signal may stand for several waiting connections, hence the loop.
    while (QTcpSocket* s = srv.listener->nextPendingConnection()) {
        if (srv.client) {
            // One client at a time: another is told nothing and closed.
            log_line("a second debugger refused: one is being served");
            s->close();
            s->deleteLater();
            continue;
        }
        srv.client = s;
        srv.session = GdbSession{};
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(s, &QTcpSocket::readyRead, s, received);
        QObject::connect(s, &QTcpSocket::disconnected, s, [] { drop_client("the debugger went"); });
        debugger_cancel_target();
        hold_machine();
        log_line("a debugger connected");
    }
}

}  // namespace

bool gdb_server_start(const std::string& where, std::string& error) {
    // A running server stops first, so a failed start leaves nothing listening and the former
    // client gone.
    gdb_server_stop();
    std::string host;
    uint16_t port = 0;
    if (!gdb_parse_place(where, host, port, error)) return false;
    QHostAddress address;
    if (host == "localhost")
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(QString::fromStdString(host))) {
        error = "not a numeric address: " + host;
        return false;
    }
    srv.listener = new QTcpServer(window_widget());
    srv.listener->setMaxPendingConnections(1);
    if (!srv.listener->listen(address, port)) {
        error = "cannot listen on " + where + ": " + srv.listener->errorString().toStdString();
        delete srv.listener;
        srv.listener = nullptr;
        return false;
    }
    QObject::connect(srv.listener, &QTcpServer::newConnection, srv.listener, connected);
    srv.redraw = new QTimer(srv.listener);
    srv.redraw->setSingleShot(true);
    // Each start() begins the wait again: packets at 0, 10 and 15 ms give one drawing at 35 ms.
    srv.redraw->setInterval(kRedrawAfterMs);
    QObject::connect(srv.redraw, &QTimer::timeout, srv.listener, [] {
        // Tested again because the machine may have been released during the wait.
        if (g_bDebug) debug(0);
    });
    window_check(cmd::GdbServer, true);
    // The port is asked of the listener, since port 0 lets the system pick one.
    log_line("waiting for a debugger on " + host + ":" + std::to_string(gdb_server_port()));
    return true;
}

void gdb_server_stop() {
    // The client goes first: its socket is a child of the listener and would be destroyed with it,
    // leaving `srv.client` dangling.
    drop_client("the server was stopped");
    if (!srv.listener) return;
    srv.listener->close();
    delete srv.listener;  // and its timer
    srv.listener = nullptr;
    srv.redraw = nullptr;
    window_check(cmd::GdbServer, false);
}

bool gdb_server_listening() {
    return srv.listener != nullptr && srv.listener->isListening();
}

int gdb_server_port() {
    return gdb_server_listening() ? srv.listener->serverPort() : 0;
}

bool gdb_server_has_client() {
    return srv.client != nullptr;
}

void gdb_server_set_place(const std::string& where) {
    srv.place = where;
}

void gdb_server_machine_stopped() {
    // Without a continue in effect the client is not waiting for a stop reply, so none is sent.
    if (!srv.client || !srv.session.running) return;
    std::string out;
    gdb_machine_stopped(srv.session, out);
    send(out);
}

void gdb_server_toggle() {
    if (gdb_server_listening()) {
        gdb_server_stop();
        status_note("A hibakereső szerver leállt.");
    } else if (std::string why; gdb_server_start(srv.place, why)) {
        status_note("Hibakereső szerver a " + std::to_string(gdb_server_port()) + ". porton");
    } else {
        show_error("A hibakereső szerver nem indult el:\n" + why);
        // With no listener, gdb_server_stop returns before its own uncheck, so a failed start
        // clears the item here.
        window_check(cmd::GdbServer, false);
    }
}
