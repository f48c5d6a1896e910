#pragma once

#include "renderer/PostFxConfig.h"

#include <string>

// Post-processing settings as text that two equal readings share: floats by
// their bits (NaN included), parameters by name in order.
std::string postFxText(const Vorel::PostFxParamValue& value);
std::string postFxText(const Vorel::PostFxParams& params);
std::string postFxText(const Vorel::PostFxConfig& config);
