#include <emscripten.h>

#include <cstdint>

#include "host/web/PageDisk.h"

namespace {

// The page's side, on the module object (host/web/index.html).
EM_JS(void, web_report, (const char* name, const std::uint8_t* bytes, int size), {
    if (Module.onReport) Module.onReport(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});

}  // namespace

namespace web {

void OfferToThePage(const std::string& name, std::string_view bytes) {
    web_report(name.c_str(), reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()));
}

}  // namespace web
