#pragma once

/* Asset C API: reads the live asset store. Paths are virtual paths such as
 * /rom/index.js, absolute host paths, or paths relative to the host search
 * list. Every function fails while no asset store is installed. */

#include "app/TeskExport.h"

#include <stddef.h>
#include <stdint.h>

/* 1 when the asset was read: *data receives a new buffer of exactly *size
 * bytes (no terminating NUL; non-NULL also for an empty asset), released with
 * tesk_assets_free_read_buffer. 0 otherwise, with nothing stored. */
TESK_API int32_t tesk_assets_read_all(const char* path, const uint8_t** data, size_t* size);
/* The same as tesk_assets_read_all. */
TESK_API int32_t tesk_assets_get_binary(const char* path, const uint8_t** data, size_t* size);
/* NULL is ignored. */
TESK_API void tesk_assets_free_read_buffer(const uint8_t* data);

TESK_API int32_t tesk_assets_exists(const char* path);

/* 1 when the asset's text and a NUL were copied into out (a missing asset is
 * the empty text); 0, out untouched, when it does not fit whole. */
TESK_API int32_t tesk_assets_get_text(const char* path, char* out, size_t capacity);

/* The number of assets below the virtual directory, at any depth; *out then
 * holds that many full virtual paths (NULL when there are none), released
 * with tesk_assets_free_string_list. -1 on failure, *out NULL. */
TESK_API int32_t tesk_assets_list_dir(const char* path, char*** out);
/* Frees the first count entries that are not NULL, then the list; NULL is ignored. */
TESK_API void tesk_assets_free_string_list(char** list, int count);

/* 1 when the asset was copied into a new owner-only temporary file whose path
 * (with its NUL) fits in out; the caller removes the file. 0 otherwise, with
 * no file left behind and out untouched. */
TESK_API int32_t tesk_assets_resolve_to_tempfile(const char* path, char* out, size_t capacity);
