#include "ui/UserInterface.h"

#include "app/Logger.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>

namespace Vorel {

namespace {

constexpr uint64_t largestId = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

} // namespace

void UserInterface::removeAll(std::vector<uint64_t>& list, uint64_t id) {
    treeWork.add(list.size());
    std::erase(list, id);
}

bool UserInterface::holds(const std::vector<uint64_t>& list, uint64_t id) const {
    treeWork.add(list.size());
    return std::find(list.begin(), list.end(), id) != list.end();
}

int32_t UserInterface::createElement() {
    const int32_t id = ++nextId;
    // Built in place: the record is large, and moving it costs more than
    // the rest of the creation.
    const auto [entry, added] = elements.try_emplace(id);
    if (added) {
        Element& element = entry->second;
        element.id = static_cast<uint64_t>(static_cast<int64_t>(id));
        element.owner = this;
        element.renderable = std::make_shared<Renderable>(Renderable::Type::None);
        // Made dirty, as every new element is laid out in its first frame.
        rememberLayoutDirty(id);
    }
    return id;
}

UserInterface::Element* UserInterface::findElement(int32_t id) {
    return const_cast<Element*>(std::as_const(*this).findElement(id));
}

const UserInterface::Element* UserInterface::findElement(int32_t id) const {
    if (id < 0) {
        return nullptr;
    }
    const auto found = elements.find(id);
    if (found == elements.end() || found->second.owner != this ||
        found->second.id != static_cast<uint64_t>(id)) {
        return nullptr;
    }
    return &found->second;
}

int32_t UserInterface::findParentOf(int32_t id) const {
    const Element* element = findElement(id);
    return element ? element->parent : -1;
}

int32_t UserInterface::findByName(const std::string& name) const {
    return names.find(name);
}

void UserInterface::assignName(int32_t id, const std::string& name) {
    if (name.empty()) {
        return;
    }
    names.assign(id, name);
    if (Element* element = findElement(id)) {
        element->name = name;
    }
}

int32_t UserInterface::attach(int32_t id) {
    const auto keepAlive = weak_from_this().lock();
    const Element* element = findElement(id);
    if (!element) {
        return 0;
    }
    if (element->parent != -1) {
        detach(element->parent, static_cast<uint64_t>(id));
        if (!findElement(id)) {
            return 0;
        }
    }
    if (!insertInOrder(roots, static_cast<uint64_t>(id))) {
        // Attaching a root again re-sorts, as an order change would.
        cleanAndSortRoots();
    }
    treeOrder.invalidate();
    markLayoutDirty(*findElement(id));
    return 1;
}

std::optional<size_t> UserInterface::subtreeLevels(int32_t top, int32_t id) const {
    // Attaching a leaf, the usual case, needs no walk.
    if (const Element* element = findElement(top); element && element->children.empty()) {
        return top == id ? std::nullopt : std::optional<size_t>(1);
    }
    // Walks the subtree; a visited set keeps a damaged tree from looping.
    // Only elements with children can close a loop, so leaves stay out of
    // the set.
    std::vector<std::pair<uint64_t, size_t>> stack{{static_cast<uint64_t>(top), 1}};
    std::unordered_set<uint64_t> visited;
    size_t levels = 0;
    while (!stack.empty()) {
        const auto [current, level] = stack.back();
        stack.pop_back();
        if (current == static_cast<uint64_t>(id)) {
            return std::nullopt;
        }
        const Element* element = current <= largestId ? findElement(static_cast<int32_t>(current)) : nullptr;
        if (!element) {
            continue;
        }
        if (!element->children.empty() && !visited.insert(current).second) {
            continue;
        }
        levels = std::max(levels, level);
        for (const uint64_t child : element->children) {
            stack.emplace_back(child, level + 1);
        }
    }
    return levels;
}

size_t UserInterface::levelsUpFrom(int32_t id) const {
    size_t levels = 0;
    for (const Element* element = findElement(id); element && levels <= maxTreeDepth;
         element = findElement(element->parent)) {
        ++levels;
    }
    return levels;
}

UserInterface::AttachCheck UserInterface::checkAttach(int32_t parentId, uint64_t childId) const {
    if (childId > largestId || !findElement(parentId)) {
        return AttachCheck::Refused;
    }
    const auto child = static_cast<int32_t>(childId);
    if (child == parentId || !findElement(child)) {
        return AttachCheck::Refused;
    }
    const std::optional<size_t> below = subtreeLevels(child, parentId);
    if (!below) {
        return AttachCheck::Refused;
    }
    return levelsUpFrom(parentId) + *below > maxTreeDepth ? AttachCheck::TooDeep
                                                          : AttachCheck::Allowed;
}

bool UserInterface::attach(int32_t parentId, uint64_t childId) {
    const AttachCheck check = checkAttach(parentId, childId);
    if (check == AttachCheck::TooDeep) {
        Logger::warn("Element " + std::to_string(childId) + " cannot be attached under element " +
                     std::to_string(parentId) + ": the element tree would be deeper than " +
                     std::to_string(maxTreeDepth) + " levels");
    }
    if (check != AttachCheck::Allowed) {
        return false;
    }
    const auto keepAlive = weak_from_this().lock();
    const auto child = static_cast<int32_t>(childId);
    cancelInput("owner-reparented", child, nullptr);
    if (checkAttach(parentId, childId) != AttachCheck::Allowed) {
        return false;
    }
    removeAll(roots, childId);
    treeOrder.invalidate();
    const int32_t oldParent = findElement(child)->parent;
    if (oldParent != -1 && oldParent != parentId) {
        detach(oldParent, childId);
        if (checkAttach(parentId, childId) != AttachCheck::Allowed) {
            return false;
        }
    }
    Element& parent = *findElement(parentId);
    if (!insertInOrder(parent.children, childId)) {
        // Attaching a child again re-sorts, as an order change would.
        resortChildren(parentId);
    }
    treeOrder.invalidate();
    markLayoutDirty(parent);
    Element& attached = *findElement(child);
    markLayoutDirty(attached);
    attached.parent = parentId;
    return true;
}

int32_t UserInterface::detach(int32_t parentId, uint64_t childId) {
    const auto keepAlive = weak_from_this().lock();
    const Element* parent = findElement(parentId);
    if (parent && holds(parent->children, childId)) {
        cancelInput("owner-detached", childId <= largestId ? static_cast<int32_t>(childId) : -1, nullptr);
    }
    Element* current = findElement(parentId);
    if (!current || !holds(current->children, childId)) {
        return 0;
    }
    removeAll(current->children, childId);
    treeOrder.invalidate();
    markLayoutDirty(*current);
    if (Element* child = childId <= largestId ? findElement(static_cast<int32_t>(childId)) : nullptr) {
        child->parent = -1;
    }
    return 1;
}

ElementLookup UserInterface::siblingLookup() const {
    return [this](uint64_t id) { return findElement(static_cast<int32_t>(id)); };
}

void UserInterface::sortList(std::vector<uint64_t>& list) {
    treeOrder.invalidate();
    remove_invalid_child_ids(list, this, elements);
    stable_sort_children(list, siblingLookup());
}

// Every operation leaves the lists clean and in sibling order, so a new
// entry only needs its place found.
bool UserInterface::insertInOrder(std::vector<uint64_t>& list, uint64_t id) const {
    return insert_in_sibling_order(list, id, siblingLookup());
}

void UserInterface::resortChildren(int32_t parentId) {
    if (Element* parent = findElement(parentId)) {
        sortList(parent->children);
    }
}

void UserInterface::cleanAndSortRoots() {
    sortList(roots);
}

void UserInterface::resortContainingParents(int32_t id) {
    const Element* element = findElement(id);
    if (!element) {
        return;
    }
    if (element->parent != -1) {
        resortChildren(element->parent);
    }
    if (holds(roots, static_cast<uint64_t>(id))) {
        cleanAndSortRoots();
    }
}

void UserInterface::destroyElement(int32_t id) {
    destroySubtree(id, false);
}

// Taking a child out keeps its parent's list in order, and a parent that
// goes is not re-sorted at all: re-sorting it after each of a thousand
// children would cost the destruction of a wide tree tens of milliseconds.
// A parent that goes also gives its list up before its children go, so that
// no child is looked for in it: each look would scan the whole list.
void UserInterface::destroySubtree(int32_t id, bool parentGoes) {
    const auto keepAlive = weak_from_this().lock();
    cancelInput("owner-destroyed", id, nullptr);
    const Element* element = findElement(id);
    if (!element) {
        return;
    }
    const std::vector<uint64_t> children = element->children;
    if (const int32_t parent = element->parent; parent != -1) {
        detach(parent, static_cast<uint64_t>(id));
        if (!parentGoes) {
            resortChildren(parent);
        }
    }
    if (holds(roots, static_cast<uint64_t>(id))) {
        removeAll(roots, static_cast<uint64_t>(id));
        cleanAndSortRoots();
    }
    if (Element* going = findElement(id)) {
        going->children.clear();
        treeOrder.invalidate();
    }
    for (const uint64_t child : children) {
        if (child <= largestId) {
            destroySubtree(static_cast<int32_t>(child), true);
        }
    }
    // A handler may have attached the element again meanwhile.
    if (const Element* survivor = findElement(id)) {
        if (Element* parent = findElement(survivor->parent)) {
            removeAll(parent->children, static_cast<uint64_t>(id));
        }
        removeAll(roots, static_cast<uint64_t>(id));
    }
    names.forget(id);
    treeOrder.invalidate();
    elements.erase(id);
}

} // namespace Vorel
