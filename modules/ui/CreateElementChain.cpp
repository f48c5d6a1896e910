/*
 * Builds a staged element tree as a series of queued tasks, where the completion of one task
 * queues the next. All nodes are created first, because the bind and attach lists need the ids
 * that creation yields. Handlers and settings are then bound, the links are made, and the promise
 * is settled with the id of the root. An error in any phase goes to fail, which queues one
 * clean-up task if elements exist and then settles with the original error. The registry owns each
 * running chain until settle removes it.
 */
#include "modules/ui/CreateElementChain.h"

#include "modules/ui/InputKindNames.h"
#include "modules/ui/StagedElementCreation.h"
#include "modules/ui/UiCallbackRegistry.h"
#include "modules/ui/UiInputBridge.h"
#include "modules/ui/UiNativeCalls.h"

#include <stdexcept>
#include <utility>

namespace Module::UserInterfaceInternal {

using Vorel::AsyncResult;
using Vorel::Scripting;

namespace {

// Negative, so that these kinds cannot collide with handler kinds, which are indexes into
// inputKindNames counted from 0.
constexpr int32_t inputOptionsKind = -1;
constexpr int32_t scrollSettingsKind = -2;

std::string failureText(const AsyncResult& result, const char* whenEmpty) {
    return result.error.empty() ? whenEmpty : result.error;
}

} // namespace

CreateElementChain::CreateElementChain(Scripting& runtime, CreateElementChains& owner,
                                       uint64_t promiseId, uint32_t window, StagedList staged)
    : runtime(runtime)
    , owner(owner)
    , promiseId(promiseId)
    , window(window)
    , staged(std::move(staged)) {}

void CreateElementChain::start() {
    createNext();
}

// The work runs on the process thread and must not touch the chain; what it needs is captured by
// value. The locked pointer keeps the chain alive while the next step runs.
void CreateElementChain::queue(Scripting::Work work, Step next) {
    runtime.enqueueAsyncForProcess(
        promiseId, std::move(work), {},
        [chain = weak_from_this(), next](Scripting&, uint64_t, const AsyncResult& result) {
            // A chain dropped with its runtime's state has nothing left to do.
            if (const auto self = chain.lock()) {
                ((*self).*next)(result);
            }
        });
}

void CreateElementChain::createNext() {
    if (createIndex < staged.size()) {
        // Moved: nothing after the create task reads a node's settings.
        queue([window = window, settings = std::move(staged[createIndex].settings),
               made = madeByTask]() { return createStagedElement(window, settings, *made); },
              &CreateElementChain::created);
        return;
    }
    // The lists are built once, when createIndex has passed the last node and every elementId is
    // filled in. Contexts made before a throw are already in bindList, where fail finds them.
    try {
        buildBindAndAttachLists();
    } catch (const std::exception& error) {
        fail(error.what());
        return;
    }
    if (!bindList.empty()) {
        bindNext();
    } else {
        attachNext();
    }
}

void CreateElementChain::created(const AsyncResult& result) {
    // Recorded before the result is checked: a task can fail after its element was made, and fail
    // must still destroy that element. The slot then returns to -1, or a later task that makes
    // nothing would have the old id recorded twice.
    if (*madeByTask >= 0) {
        madeElements.push_back(*madeByTask);
        *madeByTask = -1;
    }
    if (!result.ok) {
        fail(failureText(result, "createElement node creation failed"));
        return;
    }
    staged[createIndex].elementId = std::get<int32_t>(result.value);
    ++createIndex;
    createNext();
}

void CreateElementChain::buildBindAndAttachLists() {
    for (StagedNode& node : staged) {
        if (node.inputOptions) {
            bindList.push_back({node.elementId, inputOptionsKind, node.inputOptions, {}, {}, {}});
        }
        if (node.scroll) {
            bindList.push_back({node.elementId, scrollSettingsKind, {}, node.scroll, {}, {}});
        }
        for (size_t kind = 0; kind < node.handlers.size(); ++kind) {
            if (!node.handlers[kind]) {
                continue;
            }
            UiCallbackContext* context =
                setCallbackContext(window, node.elementId, inputKindNames.at(kind), runtime,
                                   std::move(*node.handlers[kind]));
            // The optional still counts as filled after the move, so it is emptied by hand.
            node.handlers[kind].reset();
            if (context == nullptr) {
                throw std::runtime_error("createElement apply failed");
            }
            bindList.push_back({node.elementId,
                                static_cast<int32_t>(kind),
                                {},
                                {},
                                std::make_shared<PendingInputHandler>(context),
                                context->shared_from_this()});
        }
    }
    // Parents stand before their children in the staged list, so a node is linked to its own
    // parent before anything is linked to it. Existing elements named by number are linked before
    // the node's described children, wherever they stood in the child list. The root has
    // parentIndex -1 and gets no link.
    for (const StagedNode& node : staged) {
        if (node.parentIndex >= 0) {
            attachList.push_back({staged.at(static_cast<size_t>(node.parentIndex)).elementId,
                                  node.elementId, false});
        }
        for (const int32_t child : node.extraChildren) {
            attachList.push_back({node.elementId, child, true});
        }
    }
}

Scripting::Work CreateElementChain::bindWork(const BindEntry& entry) const {
    // The context stays behind: it holds a script value, which must not be
    // freed on the process thread.
    return [window = window, element = entry.element, kind = entry.kind,
            inputOptions = entry.inputOptions, scroll = entry.scroll, handler = entry.handler]() {
        const UiNativeCalls& c = uiNative();
        int result = 0;
        // The kind tells which optional of the entry is filled, so the dereferences below rely on
        // the pairing made in buildBindAndAttachLists.
        if (kind == inputOptionsKind) {
            result = c.setInputOptions(window, element, *inputOptions);
        } else if (kind == scrollSettingsKind) {
            result = c.setScroll(window, element, *scroll);
        } else {
            result = c.setInputHandler(window, element, static_cast<uint32_t>(kind), &uiInputBridge,
                                       handler->handOver(), &releaseInputCallback);
        }
        return result != 0 ? AsyncResult::success(true)
                           : AsyncResult::failure("UI.createElement callback bind failed");
    };
}

void CreateElementChain::bindNext() {
    if (bindIndex < bindList.size()) {
        queue(bindWork(bindList[bindIndex]), &CreateElementChain::bound);
        return;
    }
    attachNext();
}

void CreateElementChain::bound(const AsyncResult& result) {
    if (!result.ok) {
        fail(failureText(result, "Async operation failed"));
        return;
    }
    ++bindIndex;
    bindNext();
}

void CreateElementChain::attachNext() {
    if (attachIndex < attachList.size()) {
        queue(
            [window = window, link = attachList[attachIndex]]() {
                return uiNative().attach(window, link.parent, link.child) != 0
                           ? AsyncResult::success(true)
                           : AsyncResult::failure("UI.createElement attach failed");
            },
            &CreateElementChain::attached);
        return;
    }
    // Index 0 is the root, so the staged list must not be empty.
    settle(AsyncResult::success(staged.front().elementId));
}

void CreateElementChain::attached(const AsyncResult& result) {
    if (!result.ok) {
        fail(failureText(result, "Async operation failed"));
        return;
    }
    // Advances only after a success, so attachIndex is also the number of links made. If the third
    // link fails it is 2, and fail looks at entries 0 and 1 only.
    ++attachIndex;
    attachNext();
}

// Nothing the chain made may outlive a failure: its ids are never reported,
// so neither the elements nor their handlers could be freed otherwise.
void CreateElementChain::fail(std::string text) {
    for (const BindEntry& entry : bindList) {
        if (entry.context) {
            entry.context->disable(false);
        }
    }
    AsyncResult failure = AsyncResult::failure(std::move(text));
    if (madeElements.empty()) {
        settle(failure);
        return;
    }
    // Links to existing elements are undone one by one, because those elements are not in
    // madeElements and stay alive. Links between elements made here need no such step, since both
    // ends are destroyed.
    std::vector<AttachEntry> borrowed;
    for (size_t index = 0; index < attachIndex; ++index) {
        if (attachList[index].existing) {
            borrowed.push_back(attachList[index]);
        }
    }
    runtime.enqueueAsyncForProcess(
        promiseId,
        [window = window, borrowed = std::move(borrowed), made = madeElements]() {
            const UiNativeCalls& c = uiNative();
            for (const AttachEntry& link : borrowed) {
                c.detach(window, link.parent, link.child);
            }
            // Creation ran from parents to children, so the reverse order destroys children first.
            for (auto element = made.rbegin(); element != made.rend(); ++element) {
                c.destroyElement(window, *element);
            }
            return AsyncResult::success();
        },
        {},
        [chain = weak_from_this(), failure](Scripting&, uint64_t, const AsyncResult&) {
            if (const auto self = chain.lock()) {
                self->settle(failure);
            }
        });
}

void CreateElementChain::settle(const AsyncResult& result) {
    // finish erases the registry's reference, which may be the last one. This copy keeps the chain
    // alive until the method returns.
    const auto keep = shared_from_this();
    runtime.settlePendingPromise(promiseId, result, {});
    owner.finish(promiseId);
}

void CreateElementChains::start(Scripting& runtime, uint64_t promiseId, uint32_t window,
                                StagedList staged) {
    auto chain =
        std::make_shared<CreateElementChain>(runtime, *this, promiseId, window, std::move(staged));
    // Stored before the start, because task completions hold the chain only weakly. emplace keeps
    // an entry that is already there, so promise ids must be unique among running chains.
    running.emplace(promiseId, chain);
    chain->start();
}

void CreateElementChains::finish(uint64_t promiseId) {
    running.erase(promiseId);
}

void CreateElementChains::clear() {
    // Moved out first: a chain's handlers may run script clean-up that
    // reaches this registry.
    auto dropped = std::move(running);
    // A moved-from map has no guaranteed content, so it is emptied explicitly. The chains
    // themselves are destroyed when "dropped" leaves scope, and completions that arrive later find
    // their weak pointer expired.
    running.clear();
}

} // namespace Module::UserInterfaceInternal
