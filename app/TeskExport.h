#pragma once

// Marks a function of the exported C API: C linkage, visible to native modules.
#ifdef __cplusplus
#define TESK_EXTERN_C extern "C"
#else
#define TESK_EXTERN_C
#endif

#define TESK_API TESK_EXTERN_C __attribute__((visibility("default")))
