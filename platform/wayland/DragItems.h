#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// What an outgoing drag carries: the bytes served for each MIME type.
using DragItems = std::unordered_map<std::string, std::vector<uint8_t>>;
