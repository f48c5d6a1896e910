#pragma once

#include <cstdint>
#include <span>

// The built-in shader programs (SPIR-V 1.0, entry point "main"), compiled
// from shaders/ at build time. Word-aligned, so they can go to the driver as
// they are.
namespace Vorel::EmbeddedShaders {

extern const std::span<const std::uint8_t> vertex_spv;
// The main pipeline's: the matrix is a per-draw instance attribute.
extern const std::span<const std::uint8_t> draw_vertex_spv;
extern const std::span<const std::uint8_t> fragment_spv;
extern const std::span<const std::uint8_t> mask_fragment_spv;
// The particle pool's step (phase as specialisation constant 0), and the
// programs that draw one channel's particles (channel as constant 0).
extern const std::span<const std::uint8_t> particle_compute_spv;
extern const std::span<const std::uint8_t> particle_vertex_spv;
extern const std::span<const std::uint8_t> particle_fragment_spv;

} // namespace Vorel::EmbeddedShaders
