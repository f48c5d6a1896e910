#pragma once

#include "app/Point.h"
#include "app/WorkCounter.h"
#include "ui/ElementNames.h"
#include "ui/HitIndex.h"
#include "ui/InputHandlers.h"
#include "ui/SiblingOrder.h"
#include "ui/StateHash.h"
#include "ui/TreeOrder.h"
#include "ui/TreeWalk.h"
#include "ui/UiElement.h"
#include "ui/UiInput.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vorel {

class UiDrawSurface;
class VulkanRenderer;

// The element tree of one window with its canvas, scaling and input. Always
// owned through a shared pointer: operations that run input cancellations
// hold a strong reference to the UI meanwhile, since a handler may drop it.
class UserInterface : public std::enable_shared_from_this<UserInterface> {
public:
    using Element = UiElement;

    // Most levels of elements one above the other: attaching refuses what
    // would go deeper, so that drawing, hit testing and destruction, which
    // recurse, stay well within the stack, and an input path stays short.
    static constexpr size_t maxTreeDepth = 1024;

    enum class UiScaleMode : int32_t {
        Fixed = 0,
        Expand = 1,
        MatchWidth = 2,
        MatchHeight = 3,
    };

    // The window's size in pixels; the canvas starts at the same size.
    explicit UserInterface(Point outputSize);
    UserInterface(const UserInterface&) = delete;
    UserInterface& operator=(const UserInterface&) = delete;

    // Structure. Every operation that cancels input keeps the UI alive until
    // it returns and looks its elements up again after each cancellation: a
    // handler run by it may have destroyed them, or dropped the UI, and the
    // operation then stops where it is.
    int32_t createElement();
    Element* findElement(int32_t id);
    const Element* findElement(int32_t id) const;
    int32_t findParentOf(int32_t id) const;
    int32_t findByName(const std::string& name) const;
    void assignName(int32_t id, const std::string& name);
    // Makes the element a root; 1, or 0 for an unknown id.
    int32_t attach(int32_t id);
    // Makes the child a child of the parent; false (nothing changed, nothing
    // cancelled) for unknown ids, the parent itself or one of its ancestors,
    // and, with a warning, when the tree would grow deeper than maxTreeDepth.
    bool attach(int32_t parentId, uint64_t childId);
    // 1, or 0 when the id is not one of the parent's children.
    int32_t detach(int32_t parentId, uint64_t childId);
    void resortChildren(int32_t parentId);
    // Re-sorts the lists holding the element after its order changed.
    void resortContainingParents(int32_t id);
    // Destroys the element and its subtree, cancelling input element by
    // element, parent before children.
    void destroyElement(int32_t id);

    // Canvas and scaling.
    void setOutputSize(Point size);
    void setUiScaling(Point designSize, UiScaleMode mode);
    void recomputeCanvas();
    void setCanvasSize(Point size);
    // The deepest, last-in-order hit target containing the canvas point, or -1.
    int32_t findAt(Point point) const;

    // Lays out what changed since the last pass and clears every dirty flag:
    // everything when the canvas changed, else what the dirty elements can
    // move. The results are those of a whole pass, to the bit.
    void performLayout();
    // Lays out every root over the whole canvas and clears every dirty flag.
    void layoutEverything();
    // Whether an element was marked (or created) since the last layout pass.
    bool anyLayoutDirty() const;
    // Sets the element's dirty flag, so that the next frame lays out again.
    // The only way to set it: the UI remembers the elements it marked, so
    // that a frame costs nothing for the elements that did not change.
    void markLayoutDirty(Element& element);

    // Prepares the frame at that time (seconds) and returns the UI state
    // hash; clears both needs-frame flags first and lays out when needed.
    uint64_t prepareAndComputeCombinedHash(double frameTime);
    // Prepares the element and its enabled subtree for the frame time.
    void prepareElement(Element& element, double frameTime, float parentOpacity);
    // The state hash of the element and its enabled subtree.
    uint64_t elementStateHash(const Element& element) const;
    // Queues the draws of the prepared frame on the window's renderer, in a
    // new draw pass that replaces whatever no frame took from the last one.
    void drawPrepared(VulkanRenderer& renderer);
    void drawPrepared(UiDrawSurface& surface);
    // Draws the element and its enabled subtree under the parent matrix at
    // the opacity handed down; a subtree is composed offscreen only where
    // allowed (never inside another composition).
    void drawElement(Element& element, UiDrawSurface& surface, const glm::mat4& parent,
                     float opacity, bool compositeAllowed);
    // Draws the element's own renderable only, within its clip rectangle.
    void drawElementSelfOnly(Element& element, UiDrawSurface& surface, const glm::mat4& parent);
    // Ends the interactions of one element (-1 for all) and owner key (null
    // for any), holding the UI alive while the handlers run.
    void cancelInput(const std::string& reason, int32_t elementId, const void* owner);

    // List entries scanned by tree operations and children placed by layout
    // passes since the UI was made.
    uint64_t workDone() const { return treeWork.count(); }

    // The window-level targets of the installed handler sets, by owner key.
    std::vector<InputTarget> windowTargets() const;

    std::map<const void*, std::shared_ptr<InputHandlers>> windowHandlers;
    std::map<const void*, std::weak_ptr<InputHandlers>> windowHandlerRefs;
    // Window size in pixels.
    Point outputSize;
    // Logical size in which elements are laid out and hit.
    Point canvasSize;
    Point designSize{1920.0f, 1080.0f};
    UiScaleMode scaleMode = UiScaleMode::Fixed;
    // Pixels per canvas unit.
    float uiScale = 1.0f;
    // Canvas size at the last layout pass.
    Point layoutCanvas;
    std::vector<uint64_t> roots;
    int32_t nextId = 0;
    ElementMap elements;
    ElementNames names;
    uint64_t lastCombinedHash = 0;
    bool animationNeedsFrame = false;
    bool scrollNeedsFrame = false;
    UiInput input;
    // Current UI time in seconds.
    double time = 0.0;

private:
    // One element visited by a hash walk, parents before
    // children, with its depth below the top of the walk.
    struct HashedElement {
        const Element* element;
        uint32_t depth;
    };

    // Prepares every enabled root with its enabled subtree and folds each
    // root's state hash into the combined hash, in order.
    void prepareAndHashTree(double frameTime, StateHash& combined);
    // Prepares the element's own renderable; returns the opacity its
    // children get.
    float prepareOwn(Element& element, double frameTime, float parentOpacity);
    // The state hash of the subtree that starts at `next` in the order,
    // moving `next` past it.
    uint64_t subtreeStateHash(const std::vector<HashedElement>& order, size_t& next) const;
    // Folds the open hashes below `kept` levels into their parents'; the
    // value of the outermost one when it closes too, else 0.
    uint64_t closeOpenHashes(size_t kept) const;
    // The deepest, last-in-order hit target of the element's subtree that
    // contains the point, or -1.
    int32_t findIn(const Element& element, Point point) const;
    enum class AttachCheck { Allowed, Refused, TooDeep };
    AttachCheck checkAttach(int32_t parentId, uint64_t childId) const;
    // Levels of the element's subtree, the element included; none when the
    // subtree holds `id`.
    std::optional<size_t> subtreeLevels(int32_t top, int32_t id) const;
    // Levels from the element up to the top of its chain, the element
    // included; stops counting past maxTreeDepth.
    size_t levelsUpFrom(int32_t id) const;
    // As destroyElement; `parentGoes` when the parent's destruction destroys
    // the element, whose list then needs no re-sorting after each child.
    void destroySubtree(int32_t id, bool parentGoes);
    void cleanAndSortRoots();
    void removeAll(std::vector<uint64_t>& list, uint64_t id);
    bool holds(const std::vector<uint64_t>& list, uint64_t id) const;
    ElementLookup siblingLookup() const;
    void sortList(std::vector<uint64_t>& list);
    // Inserts the id into a list kept in sibling order; false when it is
    // there already.
    bool insertInOrder(std::vector<uint64_t>& list, uint64_t id) const;
    void drawWithRenderable(Element& element, Renderable& renderable, UiDrawSurface& surface,
                            const glm::mat4& parent, float opacity, bool compositeAllowed);
    // Calls the action for every enabled child of the element, in order:
    // through the tree order where it holds the element, else by id.
    template <typename Action>
    void forEnabledChildren(Element& element, Action&& action);
    void drawChildren(Element& element, UiDrawSurface& surface, const glm::mat4& matrix,
                      float opacity, bool compositeAllowed);
    // Draws the children into an offscreen image of the whole canvas and
    // shows it at the opacity; false, with nothing drawn, when no image
    // could be made.
    bool drawComposite(Element& element, UiDrawSurface& surface, const glm::mat4& childMatrix,
                       float opacity);
    // Releases the composite targets the previous draw made and this one
    // did not: their elements are gone, no longer composite or not drawn.
    void releaseUnusedComposites(UiDrawSurface& surface);
    // Remembers a newly dirty element for the next layout pass.
    void rememberLayoutDirty(int32_t id);
    // Lays out, parents first, the containers the dirty elements can move.
    void layoutChanged();
    // The container whose children must be placed again for a dirty element
    // (its parent, or itself as a root), with its depth; none when a whole
    // pass would not reach the element.
    std::optional<std::pair<Element*, size_t>> containerToRelayout(Element& dirty);
    // Whether a whole pass places the element's children: a root does, and
    // an enabled element whose parent's children are placed.
    bool placesChildren(const Element& element, size_t& depth) const;
    // Places the container's children, then goes on into each enabled child
    // that is dirty, whose bounds changed, or that lies in a subtree to be
    // placed whole; a dirty element's subtree is placed whole, since parts
    // of it may have been hidden from earlier passes.
    void placeChildrenBelow(Element& top, bool whole);
    void clearLayoutDirty();
    // Tells a filling renderable about new bounds, once per change.
    void reportBounds(Element& element, Renderable& renderable);

    // The elements whose dirty flag was set since the last layout pass.
    std::vector<int32_t> layoutDirtyIds;
    mutable WorkCounter treeWork;
    // Kept between frames so that an unchanged frame allocates nothing.
    TreeOrder treeOrder;
    // Counts the layout passes, the only writers of the elements' bounds.
    uint64_t layoutPasses = 0;
    mutable HitIndex hitIndex;
    std::vector<float> handedOpacities;
    std::vector<WalkStep<Element, float>> preparationSteps;
    mutable std::vector<StateHash> openHashes;
    // Keys of the composite targets drawn by the draw under way and by the
    // one before it.
    std::vector<std::string> compositesDrawn;
    std::vector<std::string> compositesDrawnBefore;
};

} // namespace Vorel
