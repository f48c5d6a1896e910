// "particles" descriptions of every shape read as createElement reads them,
// converted as the C functions convert the record and validated as the
// emitter validates a configuration. Two readings give the same record;
// only the script's own exceptions escape the lenient reader; every field
// of a validated configuration is finite and within its bounds, and
// validating it again changes nothing.

#include "FuzzCheck.h"
#include "ScriptObjectSource.h"
#include "ScriptReaderRuntime.h"
#include "modules/ui/ElementDescriptionReader.h"
#include "native/UiRecords.h"
#include "scene/ParticleEmitter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Module::UserInterfaceInternal;
using Vorel::ParticleEmitterConfig;

using Keys = std::vector<const char*>;

// The description's modules and the keys the reader knows in each.
const std::pair<const char*, Keys> modules[] = {
    {"main", {"seed", "lifetime"}},
    {"emission", {"rate"}},
    {"shape",
     {"type", "edge", "direction", "vector", "coneAngle", "offset", "size", "radius",
      "positionJitter", "innerRadius", "arc"}},
    {"motion", {"speed", "acceleration", "force", "velocityJitter", "drag", "noise"}},
    {"appearance", {"size", "colour", "color", "initialRotation", "angularVelocity"}},
};
// Drawn from only when object() picks the key "noise" and a further bit asks for a nested object.
// The list has no "noise" entry itself, so that nesting stops after one level.
const Keys noiseKeys = {"enabled",        "seed",           "strength",      "frequency",
                        "scrollSpeed",    "octaves",        "strengthOverLifetime",
                        "positionAmount", "rotationAmount", "sizeAmount"};

constexpr const char* particleNumbers[] = {"0",      "-0",    "0.5",       "1",    "2",  "-3",
                                   "7",      "6.3",   "1e-7",      "1e39", "-1e39", "3.4e38",
                                   "NaN",    "Infinity", "-Infinity", "2 ** 32 - 1", "'1e39'",
                                   "'2'",    "'x'"};
// The inner quotes belong to the text, so that the script sees string literals. Shape names,
// direction modes and colours share one table, so a word often lands on a key it does not suit.
constexpr const char* particleWords[] = {"'circle'",  "'disc'",     "'box'",       "'box-edge'",
                                 "'ring'",    "'line'",     "'outward'",   "'inward'",
                                 "'clockwise'", "'tangent-ccw'", "'#ff000080'", "'#00f'",
                                 "'point'",   "''"};

// Writes the source text of one description, choosing each part from the fuzzer's input. Once the
// input is used up, FuzzedDataProvider returns the lowest value of a range and false for a bool,
// which makes the recursive methods here come to an end.
class ParticleSource {
public:
    ParticleSource(FuzzedDataProvider& input, ScriptObjectSource& values)
        : input(input)
        , values(values) {}

    // Places the same module members either under "config" or directly beside "type", so both
    // layouts are read. The comma left after the last member is legal in a script object: with no
    // input left the result is {type: 'particles', }.
    std::string renderable() {
        std::string text = "{type: 'particles', ";
        if (input.ConsumeBool()) {
            text += "running: " + item() + ", ";
        }
        const std::string body = moduleMembers();
        return text + (input.ConsumeBool() ? "config: {" + body + "}" : body) + "}";
    }

private:
    // Works for anything std::size accepts. The table must not be empty, because size - 1 would
    // then wrap round to a huge index.
    template <typename Table>
    const char* choose(const Table& table) {
        return table[input.ConsumeIntegralInRange<size_t>(0, std::size(table) - 1)];
    }

    // Walks the modules in table order, so a module appears at most once. A draw of 0 out of 0..3
    // leaves it out; for one that stays, a draw of 0 out of 0..7 replaces its object with an
    // arbitrary value.
    std::string moduleMembers() {
        std::string text;
        for (const auto& [module, keys] : modules) {
            if (input.ConsumeIntegralInRange(0, 3) == 0) {
                continue;
            }
            text += std::string(module) + ": " + (input.ConsumeIntegralInRange(0, 7) == 0
                                                      ? values.value()
                                                      : object(keys)) +
                    ", ";
        }
        return text;
    }

    // Keys are drawn with repetition, so a member can occur twice, as in {rate: 1, rate: 2, }; in
    // a script object the later one wins. Zero members give an empty object. The key list must not
    // be empty.
    std::string object(const Keys& keys) {
        std::string text = "{";
        const int members = input.ConsumeIntegralInRange(0, 6);
        for (int member = 0; member < members; ++member) {
            const char* key = keys[input.ConsumeIntegralInRange<size_t>(0, keys.size() - 1)];
            const bool noise = std::string(key) == "noise" && input.ConsumeBool();
            text += std::string(key) + ": " + (noise ? object(noiseKeys) : item()) + ", ";
        }
        return text + "}";
    }

    // A number of the table, or any fraction.
    std::string number() {
        if (input.ConsumeBool()) {
            return choose(particleNumbers);
        }
        // The script does the division, so 100 / 8 reaches the reader as 12.5. The divisor starts
        // at 1, which keeps the quotient finite; with no input left the text is -32768 / 1.
        return std::to_string(input.ConsumeIntegral<int16_t>()) + " / " +
               std::to_string(input.ConsumeIntegralInRange(1, 1000));
    }

    // One member's value in any of the forms below, whether or not its key expects that form.
    // Plain numbers take two of the twelve cases. Case 8 calls item() twice more, and this ends
    // because exhausted input selects case 0.
    std::string item() {
        switch (input.ConsumeIntegralInRange(0, 11)) {
        case 0:
        case 1:
            return number();
        case 2:
            return choose(particleWords);
        case 3:
            return "{x: " + number() + ", y: " + number() + "}";
        case 4:
            return "{min: " + number() + ", max: " + number() + "}";
        case 5:
            return keyList("value", [this] { return number(); });
        case 6:
            return "{keys: " + keyList("value", [this] { return number(); }) + "}";
        case 7:
            return keyList("colour", [this] { return colour(); });
        case 8:
            // The two key names are drawn separately, so minCurve may be paired with max. Either
            // side is a full item and can be a number, a key list or another such pair.
            return "{" + std::string(input.ConsumeBool() ? "minCurve" : "min") + ": " + item() +
                   ", " + (input.ConsumeBool() ? "maxCurve" : "max") + ": " + item() + "}";
        case 9:
            return colour();
        case 10:
            return input.ConsumeBool() ? "true" : "false";
        default:
            return values.value();
        }
    }

    // A word, an array of four numbers or an object with r, g, b and a. The words come from the
    // shared table, so 'circle' can turn up as a colour, and the numbers may be negative, infinite
    // or strings.
    std::string colour() {
        switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0:
            return choose(particleWords);
        case 1:
            return "[" + number() + ", " + number() + ", " + number() + ", " + number() + "]";
        default:
            return "{r: " + number() + ", g: " + number() + ", b: " + number() + ", a: " +
                   number() + "}";
        }
    }

    // Writes a list of 0 to 6 keys, calling value once for each. A validated curve holds 1 to 4,
    // so 0, 5 and 6 lie outside that range. Times may be absent, out of order or beyond 0..1,
    // since number() supplies them unsorted.
    template <typename Value>
    std::string keyList(const char* valueKey, Value value) {
        std::string text = "[";
        const int count = input.ConsumeIntegralInRange(0, 6);
        for (int key = 0; key < count; ++key) {
            text += "{" + (input.ConsumeBool() ? "time: " + number() + ", " : std::string()) +
                    valueKey + ": " + value() + "}, ";
        }
        return text + "]";
    }

    // Held by reference and shared with values in the entry point, so both draw from one stream of
    // bytes. Both objects must outlive this one.
    FuzzedDataProvider& input;
    ScriptObjectSource& values;
};

// The record's bytes: every member is a 32-bit word, so equal records are
// equal bytes, NaNs included.
std::string recordText(const TeskUiParticleConfig& config) {
    // The length is passed explicitly because the bytes may contain zeros, which would cut a C
    // string short.
    return std::string(reinterpret_cast<const char*>(&config), sizeof config);
}

// Collects a configuration field by field rather than copying the whole struct, so padding bytes
// cannot make two equal configurations differ.
class ConfigBits {
public:
    // Raw bytes instead of a comparison by value: a NaN then equals itself, and 0 and -0 count as
    // different.
    void add(float value) { text.append(reinterpret_cast<const char*>(&value), sizeof value); }
    // The space separates neighbouring numbers: 1 then 23 gives "1 23 " and 12 then 3 gives "12 3
    // ", which would otherwise both read 123.
    void add(std::uint32_t value) { text += std::to_string(value) + " "; }
    void add(bool value) { text += value ? "t" : "f"; }
    void add(const Point& point) { add(point.x); add(point.y); }
    void add(const glm::vec4& colour) { add(colour.r); add(colour.g); add(colour.b); add(colour.a); }
    void add(const Vorel::ParticleRange& range) { add(range.min); add(range.max); }
    // Adds all key slots, including those past the key counts, so a second validation may not
    // alter the unused slots either.
    void add(const Vorel::ParticleValue& value) {
        add(value.enabled); add(value.minimumKeyCount); add(value.maximumKeyCount);
        for (const auto* keys : {&value.minimumKeys, &value.maximumKeys}) {
            for (const auto& key : *keys) {
                add(key.time); add(key.value);
            }
        }
    }
    void add(const Vorel::ParticleGradient& gradient) {
        add(gradient.enabled); add(gradient.minimumKeyCount); add(gradient.maximumKeyCount);
        for (const auto* keys : {&gradient.minimumKeys, &gradient.maximumKeys}) {
            for (const auto& key : *keys) {
                add(key.time); add(key.colour);
            }
        }
    }

    std::string text;
};

// Every field's bits, so that two configurations compare exactly.
std::string configText(const ParticleEmitterConfig& c) {
    // The fields are listed by hand. A field added to ParticleEmitterConfig has to be added here
    // too, or a change to it between two validations goes unnoticed.
    ConfigBits bits;
    bits.add(static_cast<std::uint32_t>(c.channel)); bits.add(c.rate); bits.add(c.seed);
    bits.add(c.direction); bits.add(c.coneAngle); bits.add(c.lifetime); bits.add(c.speed);
    bits.add(c.startSize); bits.add(c.endSize); bits.add(c.startColourMin);
    bits.add(c.startColourMax); bits.add(c.endColourMin); bits.add(c.endColourMax);
    bits.add(c.initialRotation); bits.add(c.angularVelocity); bits.add(c.acceleration);
    bits.add(c.shape.type); bits.add(c.shape.directionMode); bits.add(c.shape.offset);
    bits.add(c.shape.size); bits.add(c.shape.innerRadius); bits.add(c.shape.arcStart);
    bits.add(c.shape.arcAngle); bits.add(c.shape.positionJitter); bits.add(c.velocityJitterMin);
    bits.add(c.velocityJitterMax); bits.add(c.sizeOverLifetime); bits.add(c.colourOverLifetime);
    bits.add(c.dragOverLifetime); bits.add(c.noiseEnabled); bits.add(c.noiseSeed);
    bits.add(c.noiseStrength); bits.add(c.noiseFrequency); bits.add(c.noiseScrollSpeed);
    bits.add(c.noiseOctaves); bits.add(c.noiseStrengthOverLifetime);
    bits.add(c.noisePositionAmount); bits.add(c.noiseRotationAmount); bits.add(c.noiseSizeAmount);
    return bits.text;
}

// Two pi rounded to float, which is slightly more than the exact value. A full turn stored as a
// float thus equals the limit; a double constant of 6.283185307 would reject it.
constexpr float fullTurn = 6.2831855f;

bool finite(const Point& point) {
    return std::isfinite(point.x) && std::isfinite(point.y);
}

// Both ends are included. Because the value must be finite, a high of INFINITY means no upper
// limit but still refuses infinity itself, and NaN fails too.
bool within(float value, float low, float high) {
    return std::isfinite(value) && value >= low && value <= high;
}

// Equal ends pass. A floor of -INFINITY removes the lower limit, yet infinite ends are still
// refused.
bool ordered(const Vorel::ParticleRange& range, float floor) {
    return std::isfinite(range.min) && std::isfinite(range.max) && range.min >= floor &&
           range.max >= range.min;
}

// Only alpha is capped at 1: (2, 0, 0, 1) passes, while an alpha of 1.5 does not.
bool validColour(const glm::vec4& colour) {
    return within(colour.r, 0.0f, INFINITY) && within(colour.g, 0.0f, INFINITY) &&
           within(colour.b, 0.0f, INFINITY) && within(colour.a, 0.0f, 1.0f);
}

// A count of 1 to 4 keys with times in 0..1, in time order, each valid.
template <typename KeyArray, typename ValidKey>
bool validKeys(const KeyArray& keys, std::uint32_t count, ValidKey validKey) {
    // Tested before any key is read, so a wrong count fails the check instead of being used as an
    // index.
    if (count < 1 || count > 4) {
        return false;
    }
    for (std::uint32_t index = 0; index < count; ++index) {
        // Equal times are allowed: 0, 0.5, 0.5, 1 passes, whereas 0.5, 0.2 fails at index 1. The
        // first key has no predecessor to compare with.
        if (!within(keys[index].time, 0.0f, 1.0f) || !validKey(keys[index]) ||
            (index > 0 && keys[index].time < keys[index - 1].time)) {
            return false;
        }
    }
    return true;
}

// The enabled flag is not consulted, so even a disabled curve must hold one valid key or more in
// both lists. Values may be negative.
bool validValue(const Vorel::ParticleValue& value) {
    const auto finiteValue = [](const Vorel::ParticleCurveKey& key) {
        return std::isfinite(key.value);
    };
    return validKeys(value.minimumKeys, value.minimumKeyCount, finiteValue) &&
           validKeys(value.maximumKeys, value.maximumKeyCount, finiteValue);
}

bool validGradient(const Vorel::ParticleGradient& gradient) {
    const auto colourKey = [](const Vorel::ParticleGradientKey& key) {
        return validColour(key.colour);
    };
    return validKeys(gradient.minimumKeys, gradient.minimumKeyCount, colourKey) &&
           validKeys(gradient.maximumKeys, gradient.maximumKeyCount, colourKey);
}

// Expects a configuration that validateConfig has returned. The limits are written out here as
// numbers, so changing one in the validator means changing it here as well.
void checkBounds(const ParticleEmitterConfig& c) {
    fuzzCheck(within(c.rate, 0.0f, INFINITY), "the rate is finite and not negative");
    fuzzCheck(within(c.coneAngle, 0.0f, fullTurn), "the cone angle lies in 0..2pi");
    // Measured in double so that the measurement adds no float rounding of its own. The 1e-6
    // leaves room for the rounding of the stored components; a zero vector has length 0 and fails.
    const double length = std::hypot(double(c.direction.x), double(c.direction.y));
    fuzzCheck(finite(c.direction) && std::abs(length - 1.0) < 1e-6, "the direction is a unit vector");
    fuzzCheck(ordered(c.lifetime, 0.0001f), "the lifetime is ordered from 0.0001 up");
    fuzzCheck(ordered(c.speed, 0.0f) && ordered(c.startSize, 0.0f) && ordered(c.endSize, 0.0f),
              "speeds and sizes are ordered from 0 up");
    fuzzCheck(ordered(c.initialRotation, -INFINITY) && ordered(c.angularVelocity, -INFINITY),
              "rotations are finite and ordered");
    fuzzCheck(validColour(c.startColourMin) && validColour(c.startColourMax) &&
                  validColour(c.endColourMin) && validColour(c.endColourMax),
              "colours are finite, not negative, alpha at most 1");
    fuzzCheck(finite(c.acceleration), "the acceleration is finite");
    const Vorel::ParticleShapeConfig& shape = c.shape;
    fuzzCheck(shape.type <= 5 && shape.directionMode <= 4, "shape and direction mode are known");
    fuzzCheck(finite(shape.offset) && within(shape.size.x, 0.0f, INFINITY) &&
                  within(shape.size.y, 0.0f, INFINITY) && within(shape.innerRadius, 0.0f, 1.0f) &&
                  std::isfinite(shape.arcStart) && within(shape.arcAngle, 0.0f, fullTurn) &&
                  within(shape.positionJitter.x, 0.0f, INFINITY) &&
                  within(shape.positionJitter.y, 0.0f, INFINITY),
              "the shape's fields are finite and within their bounds");
    // The order is checked for each axis on its own: x and y must both satisfy minimum <= maximum.
    fuzzCheck(finite(c.velocityJitterMin) && finite(c.velocityJitterMax) &&
                  c.velocityJitterMin.x <= c.velocityJitterMax.x &&
                  c.velocityJitterMin.y <= c.velocityJitterMax.y,
              "the velocity jitter is finite and ordered");
    fuzzCheck(validValue(c.sizeOverLifetime) && validValue(c.dragOverLifetime) &&
                  validValue(c.noiseStrengthOverLifetime),
              "curves hold 1 to 4 finite keys in time order");
    fuzzCheck(validGradient(c.colourOverLifetime), "gradients hold 1 to 4 valid keys in time order");
    fuzzCheck(finite(c.noiseStrength) && std::isfinite(c.noiseScrollSpeed) &&
                  within(c.noiseFrequency, 1e-6f, INFINITY) && c.noiseOctaves >= 1 &&
                  c.noiseOctaves <= 4 && finite(c.noisePositionAmount) &&
                  std::isfinite(c.noiseRotationAmount) && std::isfinite(c.noiseSizeAmount),
              "the noise settings are finite and within their bounds");
}

} // namespace

// Builds one description, reads it twice, then converts and validates the record and checks the
// result. The runtime is static, so it is set up once and serves all later inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptReaderRuntime runtime;
    FuzzedDataProvider input(data, size);
    ScriptObjectSource values(input);
    ParticleSource source(input, values);
    const qjs::Value description = runtime.evaluate("{renderable: " + source.renderable() + "}");
    // Filled by the lambda below and declared outside it, so that the record is still there after
    // the readings. It stays empty if both readings throw before the assignment.
    std::optional<TeskUiParticleConfig> record;
    // The particles pointer refers into staged, which is gone when the lambda returns, so the
    // configuration is copied into record first.
    const auto read = [&]() -> std::string {
        const StagedList staged = readElementDescription(runtime.ctx(), description.get());
        const auto* particles =
            std::get_if<ParticleSettings>(&staged.at(0).settings.renderable.kind);
        fuzzCheck(particles != nullptr, "a particles description stages particles");
        record = particles->config;
        return recordText(*record);
    };
    const std::string first = runtime.outcome(read);
    fuzzCheck(runtime.outcome(read) == first, "two readings give the same record");
    // Both readings ended without a record, so there is nothing to convert or validate.
    if (!record) {
        return 0;
    }
    const ParticleEmitterConfig converted = Vorel::UiRecords::toParticleConfig(*record);
    const ParticleEmitterConfig valid = Vorel::ParticleEmitter::validateConfig(converted);
    checkBounds(valid);
    // Validation has to settle in one pass. Normalising the direction again and changing its last
    // bit would fail here, although the 1e-6 tolerance in checkBounds accepts it.
    fuzzCheck(configText(Vorel::ParticleEmitter::validateConfig(valid)) == configText(valid),
              "validating a valid configuration changes nothing");
    return 0;
}
