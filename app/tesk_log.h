#pragma once

/* Log C API: appends a row to the process log. NULL is an empty text. */

#include "app/TeskExport.h"

TESK_API void tesk_log_debug(const char* text);
TESK_API void tesk_log_info(const char* text);
TESK_API void tesk_log_warn(const char* text);
TESK_API void tesk_log_error(const char* text);
