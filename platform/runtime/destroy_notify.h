// Frees the data of a GLib callback, a T made with new, when GLib lets go of it: as the
// GDestroyNotify of a source or a scheme, or the GClosureNotify of g_signal_connect_data.
#pragma once

#include <glib-object.h>

namespace platform {

template <class T>
void delete_on_destroy(gpointer data) {
  delete static_cast<T*>(data);
}

template <class T>
void delete_on_destroy(gpointer data, GClosure*) {
  delete static_cast<T*>(data);
}

}  // namespace platform
