// One WebKitWebContext per web data folder; windows without a folder share an ephemeral one. A
// folder that a file in its path keeps from being made gets an ephemeral context of its own.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/runtime/gobject_ptr.h"

namespace platform {

class WebContexts {
 public:
  using Prepare = std::function<void(WebKitWebContext*)>;

  // The context of data_folder, made on first use and then handed prepare (for what every
  // context needs, such as the local page scheme) before any web view uses it.
  WebKitWebContext* get(const std::optional<std::string>& data_folder, const Prepare& prepare);
  void clear();

 private:
  std::map<std::string, GObjectPtr<WebKitWebContext>> by_folder_;
  GObjectPtr<WebKitWebContext> ephemeral_;
};

}  // namespace platform
