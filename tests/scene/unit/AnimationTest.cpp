/*
 * Checks how keyframe animations are defined, sampled and played, first on an Animation alone and
 * then through a Renderable. Sampling reads the definition at a given time, while apply() counts
 * from the start time and also steps completion and looping. A Renderable holds its animations by
 * index: one is added, then started or pinned to a time, and animate() puts its result into the
 * transform and opacity read back here.
 */
#include "scene/Animation.h"
#include "scene/Easing.h"
#include "scene/Renderable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace Vorel {
namespace {

// Flags only the position, so the other properties count as not carried. The easing shapes the
// stretch that ends at this key, not the one that begins there.
KeyFrame positionKey(float x, float y, std::int32_t easing = 0) {
    KeyFrame key;
    key.flags = KeyFrame::Position;
    key.position = Point(x, y);
    key.ease = easing;
    return key;
}

// Moves x from 0 to 100 in one second, so that a sampled x reads as the eased progress in percent.
Animation twoKeys(std::int32_t easing) {
    Animation animation;
    animation.define({{0.0, positionKey(0, 0)}, {1.0, positionKey(100, 0, easing)}});
    return animation;
}

// The animation of the keys, added to the renderable and started at `now`
// with its state as the dynamic zero key.
const Animation& startedFrom(Renderable& renderable, AnimationKeys keys, double now) {
    Animation animation;
    animation.define(std::move(keys));
    const std::size_t index = renderable.addAnimation(std::move(animation));
    renderable.startAnimation(static_cast<int>(index), now, true);
    return *renderable.getAnimation(index);
}

TEST(EasingTest, EveryCurveMatchesItsFormulaAtSamplePoints) {
    struct Row {
        std::int32_t easing;
        double t;
        double expected;
    };
    // Curves 1 to 12 go in threes, slow start, slow end and both, for the powers 2 to 5; 0 and
    // numbers outside, such as -1 and 13, return t. Curve 3 at 0.25 is 2 * 0.25 * 0.25 = 0.125,
    // and at 0.75 the mirrored half gives 1 - 0.125 = 0.875.
    const std::vector<Row> rows{
        {0, 0.3, 0.3},       {13, 0.3, 0.3},     {-1, 0.3, 0.3},         {1, 0.5, 0.25},
        {2, 0.5, 0.75},      {3, 0.25, 0.125},   {3, 0.75, 0.875},       {4, 0.5, 0.125},
        {5, 0.5, 0.875},     {6, 0.25, 0.0625},  {6, 0.75, 0.9375},      {7, 0.5, 0.0625},
        {8, 0.5, 0.9375},    {9, 0.25, 0.03125}, {9, 0.75, 0.96875},     {10, 0.5, 0.03125},
        {11, 0.5, 0.96875},  {12, 0.25, 0.015625}, {12, 0.75, 0.984375}, {12, 1.0, 1.0},
    };
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(ease(row.easing, row.t), row.expected)
            << "easing " << row.easing << " at " << row.t;
    }
}

// Curve 2 at 0.5 gives 0.75, hence x 75. Times before the first key or after the last hold that
// key, and an animation without keys returns one that carries nothing.
TEST(AnimationTest, SamplesEaseWithTheLaterKeysCurve) {
    EXPECT_EQ(twoKeys(2).sample(0.5).position, Point(75, 0));
    EXPECT_FLOAT_EQ(twoKeys(6).sample(0.25).position.x, 6.25f);
    EXPECT_FLOAT_EQ(twoKeys(6).sample(0.75).position.x, 93.75f);
    EXPECT_EQ(twoKeys(0).sample(-1.0).position, Point(0, 0));
    EXPECT_EQ(twoKeys(0).sample(5.0).position, Point(100, 0));
    EXPECT_EQ(Animation().sample(1.0).flags, 0);
}

// The early key has no opacity, so the default of 1 stands in: halfway to 0.5 is 0.75, and the
// result carries the flag although only one key did.
TEST(AnimationTest, APropertyOfOneKeyInterpolatesFromTheOthersDefault) {
    KeyFrame early = positionKey(0, 0);
    KeyFrame late = positionKey(0, 0);
    late.flags |= KeyFrame::Opacity;
    late.opacity = 0.5f;
    Animation animation;
    animation.define({{0.0, early}, {1.0, late}});
    const KeyFrame halfway = animation.sample(0.5);
    EXPECT_FLOAT_EQ(halfway.opacity, 0.75f);
    EXPECT_TRUE(halfway.carries(KeyFrame::Opacity));
    EXPECT_EQ(halfway.noiseType, 3);
    EXPECT_EQ(halfway.noiseSeed, 1337);
}

TEST(AnimationTest, DynamicZeroKeyStartsFromTheRenderablesState) {
    Renderable renderable(Renderable::Type::None);
    // The first key comes at 2.0, so the renderable's state becomes a key at 0. Frame time 6.0 is
    // one second after the start at 5.0, halfway to x 10, hence 5.
    const Animation& started = startedFrom(renderable, {{2.0, positionKey(10, 0)}}, 5.0);
    EXPECT_TRUE(started.needsDynamicZero());
    ASSERT_EQ(started.effectiveCount(), 2u);
    EXPECT_EQ(started.effectiveEntry(0).first, 0.0);
    EXPECT_EQ(started.effectiveEntry(0).second.position, Point(0, 0));
    renderable.animate(6.0);
    const glm::mat4& transform = renderable.getAnimationTransform();
    EXPECT_FLOAT_EQ(transform[3][0], 5.0f);

    // A key at 1e-9 is near enough to 0 to serve as the zero key.
    Animation nearZero;
    nearZero.define({{1e-9, positionKey(1, 0)}, {1.0, positionKey(2, 0)}});
    EXPECT_FALSE(nearZero.needsDynamicZero());
}

// Keys given out of order, some at one time: held in the animation or, past
// a few, in an array of their own, they read the same.
TEST(AnimationTest, KeysAreSortedWithOneKeyPerTime) {
    // -0.0 and 0.0 compare equal and so are one time; only the sign bit tells which of them was
    // kept.
    const AnimationKeys few{{1.0, positionKey(1, 0)}, {-0.0, positionKey(2, 0)},
                            {0.0, positionKey(3, 0)}};
    ASSERT_EQ(few.size(), 2u);
    EXPECT_TRUE(std::signbit(few[0].first)) << "the first time of equal ones stays";
    EXPECT_EQ(few[0].second.position, Point(3, 0)) << "the last key of equal times wins";
    EXPECT_EQ(few[1].second.position, Point(1, 0));

    // Six keys make five, as 3.0 comes twice. Its later key must win, or x would not equal the
    // time as the loop expects.
    const AnimationKeys many{{4.0, positionKey(4, 0)}, {1.0, positionKey(1, 0)},
                             {3.0, positionKey(0, 0)}, {2.0, positionKey(2, 0)},
                             {3.0, positionKey(3, 0)}, {0.0, positionKey(0, 0)}};
    ASSERT_EQ(many.size(), 5u);
    for (std::size_t index = 0; index < many.size(); ++index) {
        EXPECT_EQ(many[index].first, static_cast<double>(index));
        EXPECT_EQ(many[index].second.position, Point(static_cast<float>(index), 0));
    }
    Animation animation;
    animation.define(many);
    EXPECT_FLOAT_EQ(animation.sample(3.5).position.x, 3.5f);
    EXPECT_FLOAT_EQ(animation.apply(2.25).position.x, 2.25f);
}

// The dynamic zero key goes between the keys before and after time 0.
TEST(AnimationTest, DynamicZeroKeyRunsBetweenEarlierAndLaterKeys) {
    Renderable renderable(Renderable::Type::None);
    const Animation& started =
        startedFrom(renderable, {{1.0, positionKey(10, 0)}, {-1.0, positionKey(-30, 0)}}, 0.0);
    ASSERT_EQ(started.effectiveCount(), 3u);
    EXPECT_EQ(started.effectiveEntry(1).first, 0.0);
    EXPECT_EQ(started.effectiveEntry(2).second.position, Point(10, 0));
    renderable.animate(0.5);
    EXPECT_FLOAT_EQ(renderable.getAnimationTransform()[3][0], 5.0f);
    // From -30 at -1 to 10 at 1, time 0.5 is three quarters of the way: -30 + 0.75 * 40 = 0.
    EXPECT_EQ(started.sample(0.5).position, Point(0, 0)) << "the definition has no zero key";
}

TEST(AnimationTest, CompletionRunsOnceAndLoopingRestartsAtTheFrameTime) {
    std::vector<double> calls;
    Animation once = twoKeys(0);
    once.complete = [&calls](const double& now) { calls.push_back(now); };
    once.restart(0.0);
    // The time of the last key already completes the animation; the step at 2.0 holds the end
    // without a second call.
    once.apply(1.0);
    EXPECT_EQ(once.apply(2.0).position, Point(100, 0));
    EXPECT_EQ(calls, std::vector<double>{1.0});

    calls.clear();
    Animation looping = twoKeys(0);
    looping.looping = true;
    looping.complete = [&calls](const double& now) { calls.push_back(now); };
    looping.restart(0.0);
    // The frame that passes the end still shows the last key, and the next round starts at that
    // frame's 1.25, not at 1.0 where the keys ended. So 1.5 is 0.25 into the round, x 25.
    EXPECT_EQ(looping.apply(1.25).position, Point(100, 0));
    EXPECT_EQ(calls, std::vector<double>{1.25});
    EXPECT_DOUBLE_EQ(looping.startTime, 1.25);
    EXPECT_FLOAT_EQ(looping.apply(1.5).position.x, 25.0f);

    calls.clear();
    Animation single;
    single.define({{1.0, positionKey(3, 0)}});
    single.complete = [&calls](const double& now) { calls.push_back(now); };
    // A single key leaves no stretch to run through, so completion is not called however late the
    // frame.
    single.apply(10.0);
    EXPECT_TRUE(calls.empty());
}

// A frame between the same two keys as the one before reuses where they
// are: whatever the order of the frames, each step must be the one an
// animation that never stepped before gives.
TEST(AnimationTest, EveryStepIsTheOneOfAFreshAnimation) {
    // Each key carries more than the one before: a key returned itself and
    // an interpolation at its time differ in what they carry.
    KeyFrame fading = positionKey(10, 4, 2);
    fading.flags |= KeyFrame::Opacity;
    fading.opacity = 0.25f;
    KeyFrame turned = positionKey(40, -8, 3);
    turned.flags |= KeyFrame::Opacity | KeyFrame::Rotation;
    turned.rotation = Angle{0, 1.0};
    const AnimationKeys keys{{0.0, positionKey(0, 0)}, {0.5, fading}, {1.0, turned}};
    // The times go forward and back, repeat, hit keys exactly and leave their range. NaN does not
    // even equal itself, so the last step passes only if its opacity and rotation are ordinary
    // numbers.
    const double times[] = {0.1,  0.2, 0.5, 0.7,  0.3, 0.3, 0.0,  -0.5,
                            0.25, 1.0, 0.9, 0.95, 0.4, 0.5, 0.45, std::nan("")};
    Animation stepped;
    stepped.define(keys);
    for (const double time : times) {
        Animation fresh;
        fresh.define(keys);
        const KeyFrame expected = fresh.apply(time);
        const KeyFrame step = stepped.apply(time);
        EXPECT_EQ(step.flags, expected.flags) << "at " << time;
        EXPECT_EQ(step.position, expected.position) << "at " << time;
        EXPECT_EQ(step.opacity, expected.opacity) << "at " << time;
        EXPECT_EQ(step.rotation.value, expected.rotation.value) << "at " << time;
    }
}

TEST(AnimationTest, KeyScaleIsDividedByTheOwnScale) {
    Renderable renderable(Renderable::Type::None);
    // In x the key's 2 over the own 2 gives 1. Nothing can be divided by the own 0 in y, so the
    // key's 2 stays and no infinity enters the transform.
    renderable.setScale(2.0f, 0.0f);
    KeyFrame key;
    key.flags = KeyFrame::Scale;
    key.scale = Point(2, 2);
    Animation animation;
    animation.define({{0.0, key}});
    renderable.addAnimation(std::move(animation));
    renderable.startAnimation(0, 0.0, true);
    renderable.animate(0.0);
    const glm::mat4& transform = renderable.getAnimationTransform();
    EXPECT_FLOAT_EQ(transform[0][0], 1.0f);
    EXPECT_FLOAT_EQ(transform[1][1], 2.0f);
}

TEST(AnimationTest, OutOfRangeStartsAreIgnoredAndStopKeepsTheTransform) {
    Renderable renderable(Renderable::Type::None);
    renderable.addAnimation(twoKeys(0));
    renderable.startAnimation(0, 0.0, true);
    renderable.animate(0.5);
    renderable.startAnimation(-2, 0.5, true);
    renderable.startAnimation(1, 0.5, true);
    EXPECT_EQ(renderable.getCurrentAnimation(), 0);
    // Stopping does not touch the transform: x stays at 50 until the next animate() finds nothing
    // playing and puts it back to 0.
    renderable.startAnimation(-1, 0.5, true);
    EXPECT_EQ(renderable.getCurrentAnimation(), -1);
    EXPECT_FLOAT_EQ(renderable.getAnimationTransform()[3][0], 50.0f);
    renderable.animate(0.6);
    EXPECT_FLOAT_EQ(renderable.getAnimationTransform()[3][0], 0.0f);
}

TEST(AnimationTest, WithoutAnimationTheOpacityMembersStayAlone) {
    Renderable renderable(Renderable::Type::None);
    KeyFrame key;
    key.flags = KeyFrame::Opacity;
    key.opacity = 0.25f;
    Animation animation;
    animation.define({{0.0, key}});
    renderable.addAnimation(std::move(animation));
    renderable.startAnimation(0, 0.0, true);
    renderable.animate(0.0);
    EXPECT_TRUE(renderable.animationDrivesOpacity());
    // Unlike the position, the opacity outlives the stop: a further frame leaves 0.25 in place and
    // still driven by the animation.
    renderable.startAnimation(-1, 0.0, false);
    renderable.animate(1.0);
    EXPECT_TRUE(renderable.animationDrivesOpacity());
    EXPECT_FLOAT_EQ(renderable.getAnimationOpacity(), 0.25f);
}

TEST(AnimationTest, NoiseShakesThePositionAndNeverHangsOnHugeSettings) {
    KeyFrame key;
    key.flags = KeyFrame::Noise;
    key.noisePositionAmplitude = Point(10, 10);
    // Looping over 1e30 octaves would practically never end, so the count has to be cut to
    // Noise::maxOctaves.
    key.noiseOctaves = 1e30f;
    key.noiseFrequency = 0.5f;
    Renderable renderable(Renderable::Type::None);
    Animation animation;
    animation.define({{0.0, key}});
    renderable.addAnimation(std::move(animation));
    renderable.startAnimation(0, 0.0, true);
    renderable.animate(1.7);
    const float x = renderable.getAnimationTransform()[3][0];
    EXPECT_TRUE(std::isfinite(x));
    EXPECT_LE(std::abs(x), 10.0f);
    EXPECT_EQ(Animation::noise().settings().octaves, Noise::maxOctaves);
}

TEST(AnimationTest, SamplingShowsTheDefinitionAtAFixedTime) {
    Renderable renderable(Renderable::Type::None);
    renderable.addAnimation(twoKeys(0));
    // Pins the animation to 0.25 seconds, so the frame time of 100 has no effect and x stays 25.
    renderable.sampleAnimation(0, 0.25);
    renderable.animate(100.0);
    EXPECT_FLOAT_EQ(renderable.getAnimationTransform()[3][0], 25.0f);
    renderable.clearSampling();
    EXPECT_EQ(renderable.getCurrentAnimation(), -1);
}

} // namespace
} // namespace Vorel
