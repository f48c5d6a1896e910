// Reading a full "particles" renderable description, as createElement does
// on the script thread: every module and key, four-key curves and
// gradients, texture frames. Goal: under 50 us.

#include "modules/ui/ElementDescriptionReader.h"
#include "scripting/qjs/Context.h"

#include <benchmark/benchmark.h>

namespace {

// Times the conversion of one script object into native settings. The text below is evaluated once
// into a live object, and the timed loop then reads that same object again and again, so parsing
// the script stays outside the figure. The outer parentheses make the braces an object literal;
// without them a script would take the opening brace as the start of a block. Equivalent data is
// spelled in different ways on purpose of coverage: curve keys as time and value pairs or bare
// numbers, colours as hex strings, arrays or objects.
constexpr const char* fullDescription = R"(({
  type: 'particles', texture: '/textures/sparks.png', frame: 1, frameMode: 'over-lifetime',
  frames: [{min: {x: 0, y: 0}, max: {x: 8, y: 8}}, {aabb: {min: {x: 8, y: 0}, max: {x: 16, y: 8}}},
           {min: {x: 16, y: 0}, max: {x: 24, y: 8}}, {min: {x: 24, y: 0}, max: {x: 32, y: 8}}],
  config: {
    running: true,
    main: {seed: 7, lifetime: {min: 1, max: 3}},
    emission: {rate: 250},
    shape: {type: 'ellipse', edge: true, direction: 'outward', vector: {x: 0, y: -1},
            coneAngle: 0.5, offset: {x: 4, y: 2}, size: {x: 30, y: 20}, radius: 25,
            positionJitter: 2, innerRadius: 0.25, arc: {start: 0.1, angle: 3}},
    motion: {speed: {min: 20, max: 60}, acceleration: {x: 0, y: 98}, force: 3,
             velocityJitter: {min: {x: -2, y: -1}, max: {x: 2, y: 1}},
             drag: {minCurve: [{time: 0, value: 0}, {time: 0.3, value: 0.1},
                               {time: 0.6, value: 0.4}, {time: 1, value: 1}],
                    maxCurve: {keys: [0, 0.2, 0.5, 1]}},
             noise: {enabled: true, seed: 3, strength: {x: 10, y: 5}, frequency: 0.02,
                     scrollSpeed: 0.5, octaves: 3, strengthOverLifetime: [1, 0.5, 0.25, 0],
                     positionAmount: 2, rotationAmount: 0.3, sizeAmount: 0.1}},
    appearance: {
      size: {min: [{time: 0, value: 1}, {time: 0.5, value: 4}, {time: 0.8, value: 3}, {time: 1, value: 0}],
             max: [{time: 0, value: 2}, {time: 0.5, value: 6}, {time: 0.8, value: 4}, {time: 1, value: 0}]},
      colour: {minGradient: [{time: 0, colour: '#ffffff'}, {time: 0.3, colour: '#ffcc00'},
                             {time: 0.7, colour: [1, 0.3, 0, 1]}, {time: 1, colour: {r: 0.2, g: 0, b: 0, a: 0}}],
               maxGradient: [{time: 0, colour: '#ffffffff'}, {time: 0.4, colour: '#ff8800'},
                             {time: 0.8, color: [0.8, 0.1, 0]}, {time: 1, value: {r: 0, g: 0, b: 0, a: 0}}]},
      initialRotation: {min: 0, max: 6.28}, angularVelocity: {min: -1, max: 1}}
  }
}))";

void readFullParticleDescription(benchmark::State& state) {
    // Locals are destroyed in reverse order: the value goes first, then the context, then the
    // runtime, as QuickJS needs. Keep the declarations in this order.
    qjs::Runtime runtime;
    qjs::Context context(runtime);
    const qjs::Value description = context.eval(fullDescription, "<bench>");
    for (auto _ : state) {
        // Built anew for every iteration, so no read starts from what the last one filled in; its
        // construction and destruction are part of the measured time.
        Module::UserInterfaceInternal::RenderableSettings settings;
        Module::UserInterfaceInternal::readRenderableDescription(context.get(), description.get(),
                                                                 settings);
        // Makes the result count as used, so the compiler can't drop the work that filled it.
        benchmark::DoNotOptimize(settings);
    }
}
BENCHMARK(readFullParticleDescription)->Unit(benchmark::kMicrosecond);

} // namespace
