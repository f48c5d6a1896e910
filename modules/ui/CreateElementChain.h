#pragma once

// The chain of process-thread tasks through which createElement builds a
// staged tree: one create task per node, then one bind task per handler,
// scroll setting and input-options entry, then one attach task per link,
// never more than one in the queue. A failure undoes what the chain made
// before the promise is rejected.
//
// The chain's state holds script values (the handler functions), so only
// the script thread owns it: the per-runtime CreateElementChains keeps it,
// and the completions of its tasks hold it only weakly.

#include "modules/ui/PendingInputHandler.h"
#include "modules/ui/StagedNode.h"
#include "scripting/Scripting.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Module::UserInterfaceInternal {

class CreateElementChains;

class CreateElementChain : public std::enable_shared_from_this<CreateElementChain> {
public:
    CreateElementChain(Vorel::Scripting& runtime, CreateElementChains& owner, uint64_t promiseId,
                       uint32_t window, StagedList staged);
    CreateElementChain(const CreateElementChain&) = delete;
    CreateElementChain& operator=(const CreateElementChain&) = delete;

    // Queues the first task (script thread).
    void start();

private:
    // One input options (kind -1), scroll setting (kind -2) or handler entry.
    struct BindEntry {
        int32_t element = -1;
        int32_t kind = -1;
        std::optional<TeskUiInputOptions> inputOptions;
        std::optional<TeskUiScrollOptions> scroll;
        SharedPendingInputHandler handler;
        std::shared_ptr<UiCallbackContext> context;
    };
    struct AttachEntry {
        int32_t parent = -1;
        int32_t child = -1;
        // The child is an existing element named in "child", not made here.
        bool existing = false;
    };
    using Step = void (CreateElementChain::*)(const Vorel::AsyncResult&);

    void queue(Vorel::Scripting::Work work, Step next);
    void createNext();
    void created(const Vorel::AsyncResult& result);
    void buildBindAndAttachLists();
    void bindNext();
    void bound(const Vorel::AsyncResult& result);
    void attachNext();
    void attached(const Vorel::AsyncResult& result);
    Vorel::Scripting::Work bindWork(const BindEntry& entry) const;
    void fail(std::string text);
    void settle(const Vorel::AsyncResult& result);

    Vorel::Scripting& runtime;
    CreateElementChains& owner;
    const uint64_t promiseId;
    const uint32_t window;
    StagedList staged;
    size_t createIndex = 0;
    // Written by the create task in flight, read by its completion.
    std::shared_ptr<int32_t> madeByTask = std::make_shared<int32_t>(-1);
    std::vector<int32_t> madeElements;
    std::vector<BindEntry> bindList;
    size_t bindIndex = 0;
    std::vector<AttachEntry> attachList;
    size_t attachIndex = 0;
};

// The chains of one runtime that have not settled yet (script thread).
class CreateElementChains {
public:
    void start(Vorel::Scripting& runtime, uint64_t promiseId, uint32_t window, StagedList staged);
    void finish(uint64_t promiseId);
    // Drops every chain: their runtime is clearing its state.
    void clear();
    size_t size() const { return running.size(); }

private:
    std::unordered_map<uint64_t, std::shared_ptr<CreateElementChain>> running;
};

} // namespace Module::UserInterfaceInternal
