/*
 * Builds the module's tables last, with this context's address as their ctx.
 */
#include "native/PluginContext.h"

#include <utility>

namespace Vorel {

PluginContext::PluginContext(NativeModuleHost::Impl& host, std::string name)
    : host_(host)
    , name_(std::move(name))
    , tables_(capabilityTablesFor(*this)) {}

} // namespace Vorel
