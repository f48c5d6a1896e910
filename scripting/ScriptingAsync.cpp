#include "scripting/Scripting.h"

#include <stdexcept>

// Placeholder bodies, replaced as this area is built.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace Vorel {

qjs::Value Scripting::enqueueAsyncProcessTask(Work work, Converter converter) { throw std::logic_error("not implemented"); }
qjs::Value Scripting::enqueueAsyncResourceTask(Work first, Work second, Work third, Converter converter) { throw std::logic_error("not implemented"); }
void Scripting::enqueueAsyncFor(uint64_t id, Work work, Converter converter, Completion completion) { throw std::logic_error("not implemented"); }
void Scripting::enqueueAsyncForPostSync(uint64_t id, Work work, Converter converter, Completion completion) { throw std::logic_error("not implemented"); }
void Scripting::enqueueAsyncForProcess(uint64_t id, Work work, Converter converter, Completion completion) { throw std::logic_error("not implemented"); }

} // namespace Vorel
