/*
 * Checks how createElement reads a description: which keys lead to which C calls, with which
 * defaults, and which descriptions are refused. The accepted cases are tables of a script
 * description and the exact calls its single element makes, run through expectNodeCalls(). The
 * refused ones expect a rejection text and an empty record, because a description is read to its
 * end before the first element is made. Limits on depth, element count and list length are tried
 * at the limit or just past it.
 */
#include "CreateElementFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A description of one element with what it must produce; a child would add calls of its own to
// the record.
struct NodeCase {
    const char* description;
    // The calls of the one element's create task after createElement itself
    // (the layout warning left out).
    const char* calls;
};

// Turns a table row into a check; the rows stay independent because each starts from an empty
// record.
class CreateElementReaderTest : public Vorel::Testing::CreateElementFixture {
protected:
    void expectNodeCalls(const NodeCase& nodeCase) {
        // Every row expects element 100, so the numbering has to start again. The description is
        // printed with a failure, since the rows share these lines.
        forgetCalls();
        EXPECT_EQ(createOn(1, nodeCase.description), "resolved:100") << nodeCase.description;
        EXPECT_EQ(callsAfterCreation(), nodeCase.calls) << nodeCase.description;
    }
};

// The order of the calls is the reader's own, not that of the keys: clipMaskAlphaThreshold is
// written before opacityMode in one row, yet its call comes after.
TEST_F(CreateElementReaderTest, ElementKeysCountWhenTruthyAndReachTheirSetters) {
    // Empty, zero and false values mostly make no call, but clipToBounds: false is passed on as 0.
    // The threshold is clamped to 0..1, so 1.5 becomes 1 and -0.2 becomes 0. Names are matched
    // exactly: 'Composite' and 'Row' give 0, while an unknown justifyContent or contentAlign makes
    // no call. The aabb's corners are put in order, (4,2) and (0,0) giving [0,0 4,2]. A single
    // minWidth, maxHeight or gridRow is sent with fillers for its partners, as in
    // setLayoutMinSize(1,100,100,0).
    const NodeCase cases[] = {
        {"{}", "setRenderableNone(1,100)"},
        {"{id: 7, renderable: false}", "setElementId(1,100,7) setRenderableNone(1,100)"},
        {"{id: '', item: {flexShrink: 0, order: 0}, layout: {gap: 0, wrap: false}, "
         "inheritAnimation: false}",
         "setRenderableNone(1,100)"},
        {"{clipToBounds: false, clipToMask: null, clipMaskAlphaThreshold: 1.5}",
         "setRenderableNone(1,100) setClipToBounds(1,100,0) setClipMaskAlphaThreshold(1,100,1)"},
        {"{clipMaskAlphaThreshold: -0.2, opacityMode: 'Composite', contentPositioning: 'flow'}",
         "setRenderableNone(1,100) setOpacityMode(1,100,0) setClipMaskAlphaThreshold(1,100,0) "
         "setContentPositioning(1,100,1)"},
        {"{opacityMode: 'composite', contentPositioning: 'raw', inheritAnimation: 'yes', "
         "clipToMask: 1}",
         "setRenderableNone(1,100) setInheritAnimation(1,100,1) setOpacityMode(1,100,1) "
         "setClipToMask(1,100,1) setContentPositioning(1,100,0)"},
        {"{layout: {type: 'row', wrap: 1, wrapLimit: 3.7, gap: {y: 6}, padding: 8, "
         "justifyContent: 'between', alignItems: 'centre'}}",
         "setRenderableNone(1,100) setLayoutType(1,100,1) setLayoutWrap(1,100,1) "
         "setLayoutWrapLimit(1,100,3) setLayoutGap(1,100,6) setLayoutPadding(1,100,0,0,0,0) "
         "setLayoutAlign(1,100,1)"},
        {"{layout: {type: 'Row', gap: 4, padding: {t: 1, r: 2, b: 3, l: 4}, justifyContent: "
         "'space-between', gridColumns: 2, gridRows: 3, columnGap: 5, rowGap: 6, gridFlowByRow: "
         "true, gridAlignItems: 'end', gridJustifyItems: 'space-between'}}",
         "setRenderableNone(1,100) setLayoutType(1,100,0) setLayoutGap(1,100,4) "
         "setLayoutPadding(1,100,1,2,3,4) setLayoutJustify(1,100,3) setLayoutGridColumns(1,100,2) "
         "setLayoutGridRows(1,100,3) setLayoutGridColumnGap(1,100,5) setLayoutGridRowGap(1,100,6) "
         "setLayoutGridFlowByRow(1,100,1) setLayoutGridAlignItems(1,100,2) "
         "setLayoutGridJustifyItems(1,100,3)"},
        {"{item: {flexGrow: 2, flexShrink: 0.5, order: 3, alignSelf: 'center', position: {x: 1, "
         "y: 2}, aabb: {min: {x: 4, y: 2}, max: {x: 0, y: 0}}, minWidth: 100, gridRow: 2, "
         "maxHeight: 5, margin: {t: 1, l: 4}}}",
         "setRenderableNone(1,100) setGrow(1,100,2) setShrink(1,100,0.5) setLayoutOrder(1,100,3) "
         "setLayoutAbsolutePosition(1,100,1,2) setLayoutAbsoluteAabb(1,100,[0,0 4,2]) "
         "setAlignSelf(1,100,1) setGridPlacement(1,100,0,2,1,1) setLayoutMinSize(1,100,100,0) "
         "setLayoutMaxSize(1,100,0,5) setMargin(1,100,1,0,0,4)"},
        {"{contentAlign: 'bottom'}",
         "setRenderableNone(1,100) setContentAlignX(1,100,2) setContentAlignY(1,100,2)"},
        {"{contentAlign: {x: 'top', y: 'middle'}}",
         "setRenderableNone(1,100) setContentAlignY(1,100,1)"},
        {"{contentAlign: 'fill'}", "setRenderableNone(1,100) setContentFill(1,100,1)"},
        {"{contentAlign: 'sideways'}", "setRenderableNone(1,100)"},
    };
    for (const NodeCase& nodeCase : cases) {
        expectNodeCalls(nodeCase);
    }
}

// Each width or height call keeps the other axis as the element has it (the
// fake reports 7 by 9); the auto call comes last because size calls clear it.
TEST_F(CreateElementReaderTest, SizesKeepTheOtherAxisAndEndWithTheAutoCall) {
    // The fake's answer does not follow the sets. In the first row the width gives 100,9, and the
    // height then gives 7,0 rather than 100,0; 'auto' itself is written as 0. Numeric text counts
    // up to where the number ends, so '50%' is 50 and '1e3' is 1000, and text without a number is
    // 0. When size gives both axes, one call sets them together, as in 0,120. Text other than
    // 'auto' still ends with an auto call, with both flags 0.
    const NodeCase cases[] = {
        {"{item: {width: 100, size: {y: 'auto'}}}",
         "setRenderableNone(1,100) getLayoutSize(1,100) setLayoutSize(1,100,100,9) "
         "getLayoutSize(1,100) setLayoutSize(1,100,7,0) setLayoutAuto(1,100,0,1)"},
        {"{item: {size: {x: 'auto', y: 120}}}",
         "setRenderableNone(1,100) getLayoutSize(1,100) setLayoutSize(1,100,0,120) "
         "setLayoutAuto(1,100,1,0)"},
        {"{item: {width: '50%', height: 'abc'}}",
         "setRenderableNone(1,100) getLayoutSize(1,100) setLayoutSize(1,100,50,9) "
         "getLayoutSize(1,100) setLayoutSize(1,100,7,0) setLayoutAuto(1,100,0,0)"},
        // Only decimal text counts: no infinities, NaN or hexadecimal.
        {"{item: {width: 'inf', height: '0x10'}}",
         "setRenderableNone(1,100) getLayoutSize(1,100) setLayoutSize(1,100,0,9) "
         "getLayoutSize(1,100) setLayoutSize(1,100,7,0) setLayoutAuto(1,100,0,0)"},
        {"{item: {size: {x: 'nan', y: '1e3'}}}",
         "setRenderableNone(1,100) getLayoutSize(1,100) setLayoutSize(1,100,0,1000) "
         "setLayoutAuto(1,100,0,0)"},
        {"{item: {height: 'auto'}}",
         "setRenderableNone(1,100) getLayoutSize(1,100) setLayoutSize(1,100,7,0) "
         "setLayoutAuto(1,100,0,1)"},
    };
    for (const NodeCase& nodeCase : cases) {
        expectNodeCalls(nodeCase);
    }
}

// Keys that are missing or of the wrong shape fall back to defaults rather than refuse the
// description. An unknown type such as 'Box' gives no renderable, but its position, origin, scale
// and rotation are still applied.
TEST_F(CreateElementReaderTest, ShapeSpriteAndPanelRenderablesPassTheirKeysOn) {
    // The first truthy colour key decides: 'nonsense' hides color and gives white, while '' lets
    // '#f00' through. A centre of 5,5 with size 4,2 becomes [3,4 7,6]. An inset of 0 counts as
    // absent, but a circle's start of 0 counts as given and only null does not. A circle's
    // resolution of 0 gives the default 32, and 12.5 is cut to 12. Corner lists need four entries
    // and shader vectors four numbers. Shader paths need both vert and frag, and blend wins over
    // blendMode. A negative slice becomes 0.
    const NodeCase cases[] = {
        {"{renderable: {type: 'box'}}",
         "setRenderableBox(1,100,[0,0 0,0],[0 0 0 0],[3 3 3 3],(1 1 1 1),0,0)"},
        {"{renderable: {type: 'box', cornerRadius: 8, cornerResolution: 2.9, colour: 'nonsense', "
         "color: '#f00', inset: 0}}",
         "setRenderableBox(1,100,[0,0 0,0],[8 8 8 8],[2 2 2 2],(1 1 1 1),0,0)"},
        {"{renderable: {type: 'box', cornerRadius: {tl: 5, b: 7}, cornerResolution: [1, 2, 3], "
         "colour: '', color: '#f00', inset: 2, aabb: {centre: {x: 5, y: 5}, size: {x: 4, y: 2}}}}",
         "setRenderableBox(1,100,[3,4 7,6],[5 0 0 0],[3 3 3 3],(1 0 0 1),1,2)"},
        {"{renderable: {type: 'box', cornerRadius: {t: 5, b: 7}, texture: 'tex.png', shader: "
         "{vert: 'a.vert', frag: 'b.frag', blend: 'opaque', blendMode: 'additive'}, "
         "shaderParams: {v0: [1, 2, 3, 4]}}}",
         "setRenderableBox(1,100,[0,0 0,0],[5 0 7 0],[3 3 3 3],(1 1 1 1),0,0) "
         "setTexture(1,100,tex.png) setShaderPaths(1,100,a.vert,b.frag,1) "
         "setElementShaderParams(1,100,(1 2 3 4),(0 0 0 0))"},
        {"{renderable: {type: 'box', cornerRadius: [1, 2, 3, 4], shader: {vert: 'a.vert', "
         "blendMode: 'additive'}, shaderParams: {v0: [1, 2, 3]}}}",
         "setRenderableBox(1,100,[0,0 0,0],[1 2 3 4],[3 3 3 3],(1 1 1 1),0,0) "
         "setElementShaderParams(1,100,(0 0 0 0),(0 0 0 0))"},
        {"{renderable: {type: 'circle', start: 0, resolution: 0, colour: [0, 1, 0], aabb: {min: "
         "{x: 0, y: 0}, max: {x: 10, y: 10}}, shader: {vert: 'v', frag: 'f', blendMode: "
         "'additive'}}}",
         "setRenderableCircle(1,100,[0,0 10,10],(0 1 0 1),32,0,0,1,0,0,0) "
         "setShaderPaths(1,100,v,f,2)"},
        {"{renderable: {type: 'circle', inset: 2, start: null, end: 90, resolution: 12.5, "
         "shader: {vert: 0, frag: 'f'}}}",
         "setRenderableCircle(1,100,[0,0 0,0],(1 1 1 1),12,1,2,0,0,1,90) "
         "setShaderPaths(1,100,0,f,0)"},
        {"{renderable: {type: 'panel', mode: '9slice', texture: 'p.png', frame: {size: {x: 16, y: "
         "16}, color: '#fff'}, slice: {top: -4, left: 6}}}",
         "setRenderablePanel(1,100,1) setTexture(1,100,p.png) setPanelFrame(1,100,{size 16,16 "
         "origin 0,0 rect [0,0 0,0] colour 1(1 1 1 1)}) setPanelSlice(1,100,0,0,0,6)"},
        {"{renderable: {type: 'panel', mode: 'cover'}}", "setRenderablePanel(1,100,2)"},
        {"{renderable: {type: 'panel', mode: 'Cover'}}", "setRenderablePanel(1,100,0)"},
        {"{renderable: {type: 'sprite', texture: 's.png', frames: [{size: {x: 16, y: 16}}, "
         "{aabb: {min: {x: 16, y: 0}, max: {x: 32, y: 16}}, colour: '#fff'}], frame: 1}}",
         "setRenderableSprite(1,100) setTexture(1,100,s.png) addSpriteFrame(1,100,{size 16,16 "
         "origin 0,0 rect [0,0 0,0] colour 0(1 1 1 1)}) addSpriteFrame(1,100,{size 0,0 origin 0,0 "
         "rect [16,0 32,16] colour 1(1 1 1 1)}) setSpriteFrame(1,100,1)"},
        {"{renderable: {type: 'sprite', frames: {size: {x: 1, y: 1}}}}",
         "setRenderableSprite(1,100)"},
        {"{renderable: {type: 'Box', position: {x: 10, y: 20}, rotation: 45, scale: {x: 2, y: "
         "2}, origin: {x: 0.5, y: 0.5}}}",
         "setRenderableNone(1,100) setPosition(1,100,10,20) setOrigin(1,100,0.5,0.5) "
         "setScale(1,100,2,2) setRotation(1,100,45)"},
        {"{renderable: 'box'}", "setRenderableNone(1,100)"},
        {"{renderable: {type: 'none', rotation: 0}}", "setRenderableNone(1,100)"},
    };
    for (const NodeCase& nodeCase : cases) {
        expectNodeCalls(nodeCase);
    }
}

// Text is set key by key after the renderable is made, so an absent key shows as a missing call.
// The exception is the font: without one, setTextDefaultFont is called in its place.
TEST_F(CreateElementReaderTest, TextRenderablesSetOnlyTheirGivenKeys) {
    // A size of 0 or an empty string counts as not given. Sizes are cut to whole pixels, 24.9 to
    // 24, and both ends of the range, 1 and 1024, are accepted. A colour of true is no colour but
    // still hides color, so no colour call is made. The number 42 becomes the text "42". 'Center'
    // does not match because of its capital and gives 0, the value of 'left'.
    const NodeCase cases[] = {
        {"{renderable: {type: 'text'}}", "setRenderableText(1,100) setTextDefaultFont(1,100)"},
        {"{renderable: {type: 'text', string: 'Hi', size: 24.9, font: 'DejaVu Sans', "
         "letterSpacing: 0.5, lineSpacing: 0, colour: '#ff0000', justify: 'Center', vAlign: "
         "'middle', layoutMode: 'fully-justified', metricsBasis: 'metric', aabb: {min: {x: 0, y: "
         "0}, max: {x: 100, y: 20}}, shader: {vert: 'v', frag: 'f'}, position: {x: 3, y: 4}}}",
         "setRenderableText(1,100) setTextString(1,100,Hi) setTextSize(1,100,24) "
         "setTextFont(1,100,DejaVu Sans) setTextLetterSpacing(1,100,0.5) "
         "setTextColour(1,100,(1 0 0 1)) setTextJustify(1,100,0) setTextVerticalAlign(1,100,1) "
         "setTextLayoutMode(1,100,2) setTextMetricsBasis(1,100,0) "
         "setTextAabb(1,100,[0,0 100,20]) setShaderPaths(1,100,v,f,0) setPosition(1,100,3,4)"},
        {"{renderable: {type: 'text', string: '', size: 0, justify: 'right', vAlign: 'bottom', "
         "layoutMode: 'wrap', metricsBasis: 'ink', colour: true, color: '#00f'}}",
         "setRenderableText(1,100) setTextDefaultFont(1,100) setTextJustify(1,100,2) "
         "setTextVerticalAlign(1,100,2) "
         "setTextLayoutMode(1,100,1) setTextMetricsBasis(1,100,1)"},
        {"{renderable: {type: 'text', size: 1, justify: 'left', layoutMode: 'none'}}",
         "setRenderableText(1,100) setTextSize(1,100,1) setTextDefaultFont(1,100) "
         "setTextJustify(1,100,0) "
         "setTextLayoutMode(1,100,0)"},
        {"{renderable: {type: 'text', size: 1024, string: 42}}",
         "setRenderableText(1,100) setTextString(1,100,42) setTextSize(1,100,1024) "
         "setTextDefaultFont(1,100)"},
    };
    for (const NodeCase& nodeCase : cases) {
        expectNodeCalls(nodeCase);
    }
}

// Both kinds take lists of plain records whose fields may be missing, and a bad field falls back
// on its own without spoiling its neighbours. Empty or absent geometry makes no setMeshGeometry
// call.
TEST_F(CreateElementReaderTest, MeshAndPolylineRenderablesCarryTheirLists) {
    // 27 plain numbers are three vertices of nine. In a vertex object color wins over colour, the
    // reverse of the other renderables, and a pos, colour or uv list that is too short or no list
    // is ignored. Single channels count when r, g and b are all there; g alone leaves white.
    // Channels are not clamped, so 2 and -1 pass through. In a polyline point, position wins over
    // x, a missing y is NaN, and a width of 0 or -2 is given as 0, while the text '4' is not a
    // width.
    const NodeCase cases[] = {
        {"{renderable: {type: 'mesh'}}", "setRenderableMesh(1,100)"},
        {"{renderable: {type: 'mesh', geometry: {vertex: [], indices: []}}}",
         "setRenderableMesh(1,100)"},
        {"{renderable: {type: 'mesh', texture: 'm.png', geometry: {vertex: [0, 0, 0, 1, 0, 0, 1, "
         "0, 0, 10, 0, 0, 0, 1, 0, 1, 1, 0, 0, 10, 0, 0, 0, 1, 1, 0, 1], indices: [0, 1, 2]}}}",
         "setRenderableMesh(1,100) setTexture(1,100,m.png) setMeshGeometry(1,100,[{0 0 0 1 0 0 "
         "1 0 0} {10 0 0 0 1 0 1 1 0} {0 10 0 0 0 1 1 0 1}],[0 1 2])"},
        {"{renderable: {type: 'mesh', geometry: {vertex: [{pos: [1, 2]}, {x: 5, y: 6, color: [1, "
         "0, 0, 0.5, 9], colour: [0, 0, 1], uv: [0.25, 0.75, 9]}, {pos: {x: 1, y: 1}, colour: [1, "
         "0], g: 0.5, uv: [0.25]}, [1, 2, 3], {pos: 0, x: 3, r: 1, g: 0, b: 0, u: 0.5}, {g: 0.5, "
         "color: [2, -1, 0]}]}}}",
         "setRenderableMesh(1,100) setMeshGeometry(1,100,[{1 2 0 1 1 1 1 0 0} {5 6 0 1 0 0 0.5 "
         "0.25 0.75} {0 0 0 1 1 1 1 0 0} {0 0 0 1 1 1 1 0 0} {3 0 0 1 0 0 1 0.5 0} {0 0 0 2 -1 0 "
         "1 0 0}],null[])"},
        {"{renderable: {type: 'polyline'}}", "setRenderablePolyline(1,100,0,null[],1,(1 1 1 1))"},
        {"{renderable: {type: 'polyline', width: -3, widthSpace: 'Screen', colour: '#0f0', "
         "points: [{position: {x: 1, y: 2}, x: 5, space: 'world', width: '4'}, {x: 1, width: 0, "
         "colour: true, color: '#f00'}, {x: 3, y: 4, width: -2, color: '#00f', space: 'World'}]}}",
         "setRenderablePolyline(1,100,0,[{1,2 space 1 width 0:0 colour 0(0 0 0 0)} {1,NaN space "
         "0 width 1:0 colour 0(0 0 0 0)} {3,4 space 0 width 1:0 colour 1(0 0 1 1)}],0,(0 1 0 1))"},
        {"{renderable: {type: 'polyline', width: 2.5, widthSpace: 'screen', points: {x: 1}}}",
         "setRenderablePolyline(1,100,1,null[],2.5,(1 1 1 1))"},
    };
    for (const NodeCase& nodeCase : cases) {
        expectNodeCalls(nodeCase);
    }
}

// The particle settings come either from config or from the renderable itself, never from a mix of
// the two; texture, frames and frame mode are read from the renderable in both cases.
TEST_F(CreateElementReaderTest, ParticleRenderablesStartFromTheDescriptionDefaults) {
    // A truthy config is used alone: with config: true the outer rate of 5 is ignored and the
    // defaults stand. A config of 0 is falsy, so the outer running: false counts. Only false stops
    // the running, as the config's running: 0 still gives 1. Setting just lifetime.max to 5 keeps
    // the minimum at 1. A frame of -1 wraps to 4294967295, octaves of 2.7 are cut to 2, and the
    // text 'x' as a frequency becomes NaN. 'overLifetime' is not the known spelling and gives 0.
    const NodeCase cases[] = {
        {"{renderable: {type: 'particles'}}",
         "setRenderableParticles(1,100,1,0,1,1,0,1,0.05) setParticleVisual(1,100,,null[],0,0)"},
        {"{renderable: {type: 'particles', running: false, emission: {rate: 30}, main: "
         "{lifetime: {max: 5}}}}",
         "setRenderableParticles(1,100,0,30,1,5,0,1,0.05) setParticleVisual(1,100,,null[],0,0)"},
        {"{renderable: {type: 'particles', running: false, config: {shape: {type: 'circle', edge: "
         "true}, running: 0}, texture: 'spark.png', frame: -1, frameMode: 'over-lifetime', "
         "frames: [{min: {x: 0, y: 0}, max: {x: 0.5, y: 0.5}}, {aabb: {min: {x: 0.5, y: 0}, max: "
         "{x: 1, y: 0.5}}}]}}",
         "setRenderableParticles(1,100,1,0,1,1,5,1,0.05) setParticleVisual(1,100,spark.png,[{0,0 "
         "0.5,0.5} {0.5,0 1,0.5}],2,4294967295)"},
        {"{renderable: {type: 'particles', config: true, emission: {rate: 5}, frameMode: "
         "'overLifetime', frames: 3}}",
         "setRenderableParticles(1,100,1,0,1,1,0,1,0.05) setParticleVisual(1,100,,null[],0,0)"},
        {"{renderable: {type: 'particles', config: 0, running: false, motion: {noise: {octaves: "
         "2.7, frequency: 'x'}}, frameMode: 'random'}}",
         "setRenderableParticles(1,100,0,0,1,1,0,2,NaN) setParticleVisual(1,100,,null[],1,0)"},
    };
    for (const NodeCase& nodeCase : cases) {
        expectNodeCalls(nodeCase);
    }
}

// A description that must be refused, and the rejection text without its "rejected:" prefix.
struct RefusalCase {
    const char* description;
    const char* rejection;
};

// A refused description creates nothing: the call makes no C call at all.
TEST_F(CreateElementReaderTest, RefusedDescriptionsRejectBeforeAnythingIsCreated) {
    // A handler of 0 is refused although it is falsy. Three vertices allow indices 0 to 2, so 3
    // fails, as does any index without vertices. A getter that throws rejects with its own error.
    // The loop up to 256 wraps the innermost object 256 times, which makes 257 levels. The root
    // and 100000 children are 100001 elements. In the last row the root, its two children and the
    // 99999 entries of the second list already exceed the limit, whatever the zeros count for.
    const RefusalCase cases[] = {
        {"{onPress: 'x'}", "onPress must be a function"},
        {"{child: [{onHover: 0}]}", "onHover must be a function"},
        {"{scroll: null}", "scroll must be a boolean or options object"},
        {"{renderable: {type: 'text', aabb: {min: {x: 0, y: 0}}}}",
         "AABB: Expected {min,max}, {centre,size}, or {center,size}"},
        {"{renderable: {type: 'text', size: -5}}", "Text size must be from 1 to 1024 pixels"},
        {"{renderable: {type: 'text', size: 1025}}", "Text size must be from 1 to 1024 pixels"},
        {"{renderable: {type: 'text', size: 0.5}}", "Text size must be from 1 to 1024 pixels"},
        {"{renderable: {type: 'particles', config: {main: {get seed() { throw new "
         "Error('no seed'); }}}}}",
         "Error: no seed"},
        {"{renderable: {type: 'particles', frames: [{min: {x: 0, y: 0}}]}}",
         "TypeError: cannot read property 'x' of undefined"},
        {"{renderable: {type: 'mesh', geometry: {vertex: [1, 2, 3]}}}",
         "RangeError: vertex flat array length must be a multiple of 9 (x,y,z,r,g,b,a,u,v)"},
        {"{renderable: {type: 'mesh', geometry: {vertex: [{}, {}, {}], indices: [0, 1, 3]}}}",
         "mesh index out of range"},
        {"{renderable: {type: 'mesh', geometry: {vertex: [{}, {}, {}], indices: [0, 1, 2, "
         "70000, -1]}}}",
         "mesh index out of range"},
        {"{renderable: {type: 'mesh', geometry: {indices: [0]}}}", "mesh index out of range"},
        {"{renderable: {type: 'mesh', geometry: {vertex: Array.from({length: 65537}, () => "
         "({}))}}}",
         "mesh has more than 65536 vertices"},
        {"{child: [{get id() { throw new Error('boom'); }}]}", "Error: boom"},
        {"{item: {position: {x: Symbol()}}}", "TypeError: cannot convert symbol to number"},
        {"(() => { const d = {}; d.child = [d]; return d; })()",
         "createElement: description is cyclic"},
        {"(() => { const a = {}, b = {child: [a]}; a.child = [{}, b]; return a; })()",
         "createElement: description is cyclic"},
        {"(() => { let d = {}; for (let i = 1; i < 257; ++i) d = {child: [d]}; return d; })()",
         "createElement: description is nested deeper than 256 levels"},
        {"{child: Array.from({length: 100000}, () => ({}))}",
         "createElement: description has more than 100000 elements"},
        {"{child: [{child: Array.from({length: 99998}, () => 0)}, {child: Array(99999).fill({})}]}",
         "createElement: description has more than 100000 elements"},
    };
    for (const RefusalCase& refusal : cases) {
        forgetCalls();
        EXPECT_EQ(createOn(1, refusal.description), std::string("rejected:") + refusal.rejection)
            << refusal.description;
        // An element made before the fault was found would show here, even if it had been
        // destroyed again.
        EXPECT_EQ(allCalls(), "") << refusal.description;
    }
}

// Holds its description as a std::string because the rows are put together at run time from
// unreadableList().
struct LongListCase {
    std::string description;
    const char* rejection;
};

// A list longer than its budget is refused by its length, however few of
// its elements exist, before any of them is read.
TEST_F(CreateElementReaderTest, ListsLongerThanTheirBudgetAreRefusedUnread) {
    // The longest length a script array can have, so reading even a small part of such a list
    // would be noticed.
    const std::string endless = unreadableList("2 ** 32 - 1");
    // The other lengths lie just past a limit. The root with 100000 children makes 100001
    // elements, and so do a root and a child with 99999 below them, so the budget is what the
    // elements read so far have left. 9 * 65537 numbers are one vertex too many as a flat list,
    // and far too many as a list of objects.
    const LongListCase cases[] = {
        {"{child: " + endless + "}", "createElement: description has more than 100000 elements"},
        {"{child: " + unreadableList("100000") + "}",
         "createElement: description has more than 100000 elements"},
        {"{child: [{child: " + unreadableList("99999") + "}]}",
         "createElement: description has more than 100000 elements"},
        {"{renderable: {type: 'mesh', geometry: {vertex: " + endless + "}}}",
         "mesh has more than 65536 vertices"},
        {"{renderable: {type: 'mesh', geometry: {vertex: " + unreadableList("9 * 65537") + "}}}",
         "mesh has more than 65536 vertices"},
        {"{renderable: {type: 'mesh', geometry: {vertex: [{}], indices: " + endless + "}}}",
         "mesh has more than 1048576 indices"},
        {"{renderable: {type: 'mesh', geometry: {indices: " + unreadableList("1048577") + "}}}",
         "mesh has more than 1048576 indices"},
        {"{renderable: {type: 'sprite', frames: " + endless + "}}",
         "sprite has more than 65536 frames"},
        {"{renderable: {type: 'sprite', frames: " + unreadableList("65537") + "}}",
         "sprite has more than 65536 frames"},
        {"{renderable: {type: 'particles', frames: " + endless + "}}",
         "particles have more than 65536 frames"},
        {"{renderable: {type: 'polyline', points: " + unreadableList("32769") + "}}",
         "polyline has more than 32768 points"},
    };
    for (const LongListCase& refusal : cases) {
        forgetCalls();
        EXPECT_EQ(createOn(1, refusal.description), std::string("rejected:") + refusal.rejection)
            << refusal.description;
        EXPECT_EQ(allCalls(), "") << refusal.description;
    }
}

TEST_F(CreateElementReaderTest, LimitsLeaveDescriptionsWithinThemAlone) {
    // The innermost object is wrapped 255 times, which gives exactly the 256 levels allowed. Every
    // level but the root is attached, hence 255 attachments.
    EXPECT_EQ(createOn(1, "(() => { let d = {}; for (let i = 1; i < 256; ++i) d = {child: [d]}; "
                          "return d; })()"),
              "resolved:100");
    EXPECT_EQ(count("createElement("), 256u);
    EXPECT_EQ(count("attach("), 255u);
}

TEST_F(CreateElementReaderTest, AnObjectSharedBySiblingsIsNoCycle) {
    // Only an object found again among its own ancestors is a cycle. Here c is reached by two
    // separate branches, so it is read twice and makes two text elements.
    EXPECT_EQ(createOn(1, "(() => { const c = {renderable: {type: 'text'}}; return {child: [c, "
                          "{child: [c]}]}; })()"),
              "resolved:100");
    EXPECT_EQ(count("setRenderableText("), 2u);
}

TEST_F(CreateElementReaderTest, AMissingDescriptionIsRefusedWithTheModulesOwnText) {
    // A call with too few arguments throws at once, while undefined or null passes the argument
    // count and is refused through the promise.
    EXPECT_EQ(thrown("ui.createElement(1)"),
              "TypeError: Expected at least 2 arguments but received 1");
    for (const char* missing : {"undefined", "null"}) {
        EXPECT_EQ(createOn(1, missing), "rejected:createElement: description must be an object")
            << missing;
    }
    EXPECT_EQ(allCalls(), "");
}

} // namespace
