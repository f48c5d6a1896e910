/*
 * Checks how applyModules turns a script object into a TeskUiParticleConfig that starts from
 * startingParticleConfig. The first test goes through a table of accepted spellings, from single
 * numbers to ranges, key lists and gradients, and asks a predicate per row about the resulting
 * fields. The second throws from a getter halfway through and checks what has been written by
 * then. Colour parsing is handed in as readColour.
 */
#include "modules/ui/ParticleScriptConfig.h"
#include "modules/ui/StagedNode.h"
#include "modules/ui/ValueReaders.h"
#include "scripting/ScriptTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace ParticleScriptConfigTest {

using Module::UserInterfaceInternal::readColour;
using Module::UserInterfaceInternal::startingParticleConfig;

// Pairs a script with a predicate over the record, so a row can look at just the fields it
// concerns. A failed row reports its script, not which condition was false.
struct ReaderCase {
    // The configuration object, as a script expression.
    const char* configuration;
    std::function<bool(const TeskUiParticleConfig&)> read;
};

// Exact comparison works here because the rows use small whole numbers, which a float holds
// exactly.
bool pointIs(TeskUiPoint point, float x, float y) {
    return point.x == x && point.y == y;
}

// Compares just the first times.size() keys, so times must hold at most four entries and an empty
// list matches anything. The tolerance is there for thirds, which a float cannot hold exactly.
bool curveTimes(const TeskUiParticleCurveKey (&keys)[4], std::vector<float> times) {
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (std::abs(keys[i].time - times[i]) > 1e-6f) {
            return false;
        }
    }
    return true;
}

TEST(ParticleScriptConfig, ReadsEachFormLenientlyIntoTheRecord) {
    // For lifetime, a lone max of 5 keeps min at 1, while a lone min of 3 sets both ends to 3.
    // Seed -1 wraps to 4294967295. An unknown shape name such as 'Ring' leaves type 0, radius wins
    // over size, and a jitter of 4 spans -4 to 4. In the last row, groups that are not objects
    // change nothing.
    const std::vector<ReaderCase> cases{
        {"({})", [](const auto& c) { return c.lifetime.min == 1 && c.running == 1 && c.noiseEnabled == 0; }},
        {"({main: {lifetime: {}}})", [](const auto& c) { return c.lifetime.min == 1 && c.lifetime.max == 1; }},
        {"({main: {lifetime: {max: 5}, seed: -1}})",
         [](const auto& c) { return c.lifetime.min == 1 && c.lifetime.max == 5 && c.seed == 4294967295u; }},
        {"({main: {lifetime: 2}})", [](const auto& c) { return c.lifetime.min == 2 && c.lifetime.max == 2; }},
        {"({main: {lifetime: {min: 3}}})", [](const auto& c) { return c.lifetime.min == 3 && c.lifetime.max == 3; }},
        {"({shape: {type: 'circle', edge: true}})", [](const auto& c) { return c.shapeType == 5; }},
        {"({shape: {type: 'box', edge: 1}})", [](const auto& c) { return c.shapeType == 3; }},
        {"({shape: {edge: true}})", [](const auto& c) { return c.shapeType == 0; }},
        {"({shape: {type: 'Ring', direction: 'counter-clockwise'}})",
         [](const auto& c) { return c.shapeType == 0 && c.directionMode == 4; }},
        {"({shape: {size: {x: 4, y: 5}, radius: 3}})", [](const auto& c) { return pointIs(c.shapeSize, 3, 3); }},
        {"({shape: {size: {x: 4}, vector: {y: 1}, arc: {angle: 1}}})",
         [](const auto& c) {
             // A coordinate left out of a point reads as 0, so {x: 4} becomes (4, 0).
             return pointIs(c.shapeSize, 4, 0) && pointIs(c.direction, 0, 1) && c.arcAngle == 1 && c.arcStart == 0;
         }},
        {"({shape: {arc: 2, innerRadius: 'x'}})", [](const auto& c) { return c.arcAngle == 2 && std::isnan(c.innerRadius); }},
        {"({motion: {velocityJitter: 4}})",
         [](const auto& c) { return pointIs(c.velocityJitterMin, -4, -4) && pointIs(c.velocityJitterMax, 4, 4); }},
        {"({motion: {velocityJitter: {min: {x: 1}}}})",
         [](const auto& c) { return pointIs(c.velocityJitterMin, 1, 0) && pointIs(c.velocityJitterMax, 1, 0); }},
        {"({motion: {force: 2, acceleration: null}})", [](const auto& c) { return pointIs(c.acceleration, 2, 2); }},
        {"({motion: {force: 2, acceleration: {x: 1}}})", [](const auto& c) { return pointIs(c.acceleration, 1, 0); }},
        {"({motion: {noise: false}})", [](const auto& c) { return c.noiseEnabled == 1 && c.noiseOctaves == 1; }},
        {"({motion: {noise: {enabled: false, octaves: 2.7, strength: 3}}})",
         [](const auto& c) { return c.noiseEnabled == 0 && c.noiseOctaves == 2 && pointIs(c.noiseStrength, 3, 3); }},
        {"({motion: {drag: [{value: 1}, {value: 2}, {value: 3}, {value: 4}, {value: 5}, {value: 6}]}})",
         [](const auto& c) {
             // Of six keys the first four are kept. Default times are spread over the kept keys,
             // index / 3, and not over the six that were given.
             const auto& d = c.dragOverLifetime;
             return d.enabled == 1 && d.minimumKeyCount == 4 && d.maximumKeys[3].value == 4 &&
                    curveTimes(d.minimumKeys, {0, 1.0f / 3, 2.0f / 3, 1});
         }},
        {"({motion: {drag: {keys: [{time: 0.5, value: 7}]}}})",
         [](const auto& c) {
             // A key's own time wins over the default spacing.
             const auto& d = c.dragOverLifetime;
             return d.enabled == 1 && d.minimumKeyCount == 1 && d.minimumKeys[0].time == 0.5f && d.minimumKeys[0].value == 7;
         }},
        {"({motion: {drag: [null, 5]}})",
         [](const auto& c) {
             // Entries that are not objects still count as keys, with value 0: the 5 is not taken
             // as a value, and as the last of two keys it gets time 1.
             const auto& d = c.dragOverLifetime;
             return d.minimumKeyCount == 2 && d.minimumKeys[1].time == 1 && d.minimumKeys[1].value == 0;
         }},
        {"({appearance: {size: 2}})",
         [](const auto& c) {
             // A plain number becomes a flat curve: the same value at times 0 and 1, on both the
             // minimum and the maximum side.
             const auto& s = c.sizeOverLifetime;
             return s.enabled == 1 && s.minimumKeyCount == 2 && s.maximumKeyCount == 2 && s.maximumKeys[1].value == 2 &&
                    s.maximumKeys[1].time == 1;
         }},
        {"({appearance: {size: []}})", [](const auto& c) { return c.sizeOverLifetime.enabled == 0; }},
        {"({appearance: {size: {}}})", [](const auto& c) { return c.sizeOverLifetime.enabled == 0; }},
        {"({appearance: {size: {minCurve: 1}}})",
         [](const auto& c) {
             // The minimum side alone fills its two keys but does not enable the curve, as the
             // maximum side has none.
             return c.sizeOverLifetime.enabled == 0 && c.sizeOverLifetime.minimumKeyCount == 2 &&
                    c.sizeOverLifetime.maximumKeyCount == 0;
         }},
        {"({appearance: {size: {min: 1, max: [{value: 3}]}}})",
         [](const auto& c) {
             // The two sides may use different forms, here a number and a key list.
             return c.sizeOverLifetime.enabled == 1 && c.sizeOverLifetime.maximumKeyCount == 1 &&
                    c.sizeOverLifetime.maximumKeys[0].value == 3;
         }},
        {"({appearance: {size: [], colour: []}})",
         [](const auto& c) { return c.sizeOverLifetime.enabled == 0 && c.colourOverLifetime.enabled == 0; }},
        // Lengths that ToInt32 makes negative count as empty.
        {"(() => { const a = []; a.length = 2 ** 31; return {appearance: {size: a, colour: a}}; })()",
         [](const auto& c) {
             // 2 ** 31 becomes -2147483648. Setting the length creates no elements, so the array
             // costs nothing to build.
             return c.sizeOverLifetime.minimumKeyCount == 0 && c.colourOverLifetime.minimumKeyCount == 0;
         }},
        {"({appearance: {colour: [1, 0, 0]}})", [](const auto& c) { return c.colourOverLifetime.enabled == 0; }},
        {"({appearance: {colour: '#ff0000'}})",
         [](const auto& c) {
             // One colour becomes two equal keys. The bare [1, 0, 0] in the row before is off
             // because an array here is a list of keys, not a colour.
             const auto& g = c.colourOverLifetime;
             return g.enabled == 1 && g.minimumKeyCount == 2 && g.maximumKeys[1].time == 1 && g.maximumKeys[1].colour.x == 1 &&
                    g.maximumKeys[1].colour.y == 0;
         }},
        {"({appearance: {color: {r: 1, g: 0, b: 0}, colour: null}})",
         [](const auto& c) { return c.colourOverLifetime.enabled == 1 && c.colourOverLifetime.minimumKeys[0].colour.w == 1; }},
        {"({appearance: {colour: [{colour: [1, 0, 0]}, {colour: 'nonsense'}, {color: [0, 0, 1]}]}})",
         [](const auto& c) {
             // A key with an unreadable colour is dropped, so blue moves up to index 1. Curves
             // differ: there a null entry stays as a key.
             const auto& g = c.colourOverLifetime;
             return g.minimumKeyCount == 2 && g.minimumKeys[0].time == 0 && g.minimumKeys[1].time == 1 &&
                    g.minimumKeys[1].colour.z == 1;
         }},
        {"({appearance: {colour: {minGradient: '#fff', gradient: [{value: '#000', time: 0.5}]}}})",
         [](const auto& c) {
             // The single minimum colour gives two keys, while the list under gradient fills the
             // maximum side with one key at its own time.
             const auto& g = c.colourOverLifetime;
             return g.enabled == 1 && g.minimumKeyCount == 2 && g.maximumKeyCount == 1 && g.maximumKeys[0].time == 0.5f;
         }},
        {"({appearance: {initialRotation: 1, angularVelocity: {max: 2}}})",
         [](const auto& c) {
             // A single number sets both ends of the range; a lone max leaves min at 0.
             return c.initialRotation.min == 1 && c.initialRotation.max == 1 && c.angularVelocity.min == 0 &&
                    c.angularVelocity.max == 2;
         }},
        {"({emission: 5, shape: 'box', main: true})", [](const auto& c) { return c.rate == 0 && c.shapeType == 0; }},
    };
    ScriptTestContext script;
    for (const ReaderCase& each : cases) {
        // Each row needs a fresh record, because options that are not given leave their fields as
        // they were and values would carry over.
        TeskUiParticleConfig config = startingParticleConfig();
        // The evaluated object is a temporary that lives until this statement ends, which covers
        // the whole read.
        Vorel::ParticleScriptConfig::applyModules(script.ctx(), config, script.eval(each.configuration), readColour);
        EXPECT_TRUE(each.read(config)) << each.configuration;
    }
}

TEST(ParticleScriptConfig, AnEngineExceptionStopsTheReaderWithItPending) {
    ScriptTestContext script;
    TeskUiParticleConfig config = startingParticleConfig();
    // The throwing getter sits in shape, between a group that is read before it and one that is
    // read after it.
    const qjs::Value object = script.eval(
        "({emission: {rate: 9}, shape: {get type() { throw new RangeError('no shape'); }}, motion: {speed: 4}})");
    EXPECT_THROW(Vorel::ParticleScriptConfig::applyModules(script.ctx(), config, object, readColour), qjs::exception);
    // The C++ exception just signals the failure; the script's error is still in the context and
    // is taken from there.
    EXPECT_EQ(script.takeException(), "RangeError: no shape");
    // Nothing is rolled back: emission was already written, while motion was never reached, so
    // speed is not 4.
    EXPECT_EQ(config.rate, 9.0f);
    EXPECT_EQ(config.speed.min, 0.0f);
}

} // namespace ParticleScriptConfigTest
