#pragma once

#include "compositor/tesk_compositor.h"
#include "renderer/PostFxConfig.h"

#include <cstdint>

namespace TeskInternal {

// The engine's value of a C parameter; an unknown type is the float 0.
Vorel::PostFxParamValue cParamToEngine(const TeskPostFxParam& param);
// The named entries of count parameters in order (a later name wins);
// none for a count of 0 or less.
Vorel::PostFxParams cParamsToEngine(const TeskPostFxParam* params, std::int32_t count);
Vorel::PostFxConfig cConfigToEngine(const TeskPostFxConfig& config);

} // namespace TeskInternal
