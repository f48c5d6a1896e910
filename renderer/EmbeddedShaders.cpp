/*
 * Compiles each shader's words into a constant array and exposes it as a span of bytes, which
 * views the array without copying it.
 */
#include "renderer/EmbeddedShaders.h"

namespace Vorel::EmbeddedShaders {
namespace {

const std::uint32_t vertexWords[] =
#include "vertex.spv.inc"
    ;
const std::uint32_t drawVertexWords[] =
#include "draw_vertex.spv.inc"
    ;
const std::uint32_t fragmentWords[] =
#include "fragment.spv.inc"
    ;
const std::uint32_t maskFragmentWords[] =
#include "mask_fragment.spv.inc"
    ;
const std::uint32_t particleComputeWords[] =
#include "particle_compute.spv.inc"
    ;
const std::uint32_t particleVertexWords[] =
#include "particle_vertex.spv.inc"
    ;
const std::uint32_t particleFragmentWords[] =
#include "particle_fragment.spv.inc"
    ;

// N is deduced from the array, so sizeof gives the size of the whole program: 300 words make a
// span of 1200 bytes. Taken as a pointer, the array would lose its length. Storing words rather
// than bytes is what gives the data its four-byte alignment.
template <std::size_t N>
std::span<const std::uint8_t> bytesOf(const std::uint32_t (&words)[N]) {
    return {reinterpret_cast<const std::uint8_t*>(words), sizeof(words)};
}

} // namespace

const std::span<const std::uint8_t> vertex_spv = bytesOf(vertexWords);
const std::span<const std::uint8_t> draw_vertex_spv = bytesOf(drawVertexWords);
const std::span<const std::uint8_t> fragment_spv = bytesOf(fragmentWords);
const std::span<const std::uint8_t> mask_fragment_spv = bytesOf(maskFragmentWords);
const std::span<const std::uint8_t> particle_compute_spv = bytesOf(particleComputeWords);
const std::span<const std::uint8_t> particle_vertex_spv = bytesOf(particleVertexWords);
const std::span<const std::uint8_t> particle_fragment_spv = bytesOf(particleFragmentWords);

} // namespace Vorel::EmbeddedShaders
