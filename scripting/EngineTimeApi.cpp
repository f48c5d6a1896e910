/*
 * Gives the script clock in seconds, or 0 without a script runtime.
 */
#include "app/TeskGlobal.h"
#include "app/tesk_engine.h"
#include "scripting/Scripting.h"

double tesk_engine_get_time(void) {
    const auto* runtime = TeskGlobal::services().scripting;
    return runtime ? runtime->scriptTimeNowMs() / 1000.0 : 0.0;
}
