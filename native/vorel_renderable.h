#pragma once

/* Renderable C API: the calling thread's renderable scope. */

#include "app/TeskExport.h"

/* Renderable handles registered or resolved on a thread belong to its scope. */
TESK_API void* vorel_renderable_get_thread_scope(void);
TESK_API void vorel_renderable_set_thread_scope(void* scope);
TESK_API void vorel_renderable_clear_thread_scope(void);
/* Drops every renderable handle registered under the scope; null does nothing. */
TESK_API void vorel_renderable_clear_scope(void* scope);
