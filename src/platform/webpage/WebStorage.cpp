/*
 * Calls the page's wildkinFlush hook, or does nothing without one.
 */
#include "platform/webpage/WebStorage.h"

#include <emscripten/emscripten.h>

namespace wk {

void WebStorage::Flush() {
  EM_ASM({
    if (Module.wildkinFlush) Module.wildkinFlush();
  });
}

}  // namespace wk
