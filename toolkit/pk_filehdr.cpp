// pk_filehdr.cpp - file handlers: a procedure called from the event loop
// whenever a file descriptor has something to read.
//
// A handler watches one descriptor through a socket notifier while it
// runs. The descriptor stays its owner's: the toolkit never reads, writes
// or closes it, and a handler must be stopped (or given another
// descriptor) before its descriptor is closed.
#include <QSocketNotifier>

#include "pk_object.h"

struct G_UI_filehdr_rec {
  int fd = -1;
  QSocketNotifier *notifier = nullptr;  // while running
  G_UI_filehdr_proc proc = nullptr;
  void *client_data = nullptr;
};

namespace {

// The notifier goes at once from the event loop's watch list; the object
// itself later, as its own signal may be what is being delivered.
void unwatch(G_UI_filehdr h) {
  if (!h->notifier) return;
  h->notifier->setEnabled(false);
  h->notifier->deleteLater();
  h->notifier = nullptr;
}

void watch(G_UI_filehdr h) {
  h->notifier = new QSocketNotifier(h->fd, QSocketNotifier::Read);
  QObject::connect(h->notifier, &QSocketNotifier::activated, [h]() {
    if (h->proc && h->notifier) h->proc(h, h->client_data);
  });
}

}  // namespace

G_UI_filehdr G_UI_create_filehdr(void) {
  pk_app();
  return new G_UI_filehdr_rec;
}

int G_UI_set_filehdrproc(G_UI_filehdr handler, G_UI_filehdr_proc proc, void *client_data) {
  if (!handler) return 0;
  handler->proc = proc;
  handler->client_data = client_data;
  return 1;
}

int G_UI_set_filehdr_fd(G_UI_filehdr handler, int fd) {
  if (!handler || fd < -1) return 0;
  bool running = handler->notifier != nullptr;
  unwatch(handler);
  handler->fd = fd;
  if (running && fd >= 0) watch(handler);
  return 1;
}

int G_UI_start_filehdr(G_UI_filehdr handler) {
  if (!handler || handler->fd < 0 || !handler->proc) return 0;
  if (!handler->notifier) watch(handler);
  return 1;
}

int G_UI_stop_filehdr(G_UI_filehdr handler) {
  if (!handler) return 0;
  unwatch(handler);
  return 1;
}

int G_UI_filehdr_running(G_UI_filehdr handler) { return handler && handler->notifier ? 1 : 0; }
