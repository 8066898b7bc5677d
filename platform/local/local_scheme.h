// The local page scheme: serves the AppContext's EmbeddedPages at velmora://localhost/.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "platform/runtime/app.h"

namespace platform {

// Registers the scheme, as a secure one, on context; pages come from the app's context.
void register_local_scheme(WebKitWebContext* context, std::weak_ptr<App::State> app);

}  // namespace platform
