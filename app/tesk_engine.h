#pragma once

/* Engine C API: run state, quit, script time and the engine version. */

#include "app/TeskExport.h"

#include <stdint.h>

/* Run states in the public numbering: 6 is quit requested, 7 script restart. */
TESK_API int32_t tesk_engine_set_run_state(int32_t state);
TESK_API int32_t tesk_engine_get_run_state(void);
TESK_API void tesk_engine_quit(void);
/* Seconds of script time; 0.0 without a script runtime. */
TESK_API double tesk_engine_get_time(void);

TESK_API int32_t tesk_engine_get_version_major(void);
TESK_API int32_t tesk_engine_get_version_minor(void);
TESK_API int32_t tesk_engine_get_version_patch(void);
TESK_API const char* tesk_engine_get_version_semver(void);
TESK_API int32_t tesk_engine_get_version_build(void);
TESK_API const char* tesk_engine_get_version_git_commit(void);
TESK_API int32_t tesk_engine_get_version_git_dirty(void);
/* 1 when the engine version satisfies a constraint such as ">=0.5.0", else 0. */
TESK_API int32_t tesk_engine_validate_version(const char* constraint);
