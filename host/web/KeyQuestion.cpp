// What the page asks about a key before it gives it to the program
// (host/web/index.html). Like smiapp_keydown, a plain call that never waits.
#include <emscripten.h>

#include "host/web/BrowserKeys.h"

extern "C" {

// 1 when the keydown is Ctrl-C: once an answer is typed, the page asks before
// it gives that key, which would stop the run.
EMSCRIPTEN_KEEPALIVE int smiapp_is_ctrl_c(const char* key, const char* code, int shift, int ctrl, int alt, int meta,
                                          int altGraph) {
    return web::IsCtrlC({key, code, shift != 0, ctrl != 0, alt != 0, meta != 0, altGraph != 0}) ? 1 : 0;
}

}
