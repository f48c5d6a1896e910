#pragma once

#include "images/ImageWorker.h"
#include "scripting/AsyncResult.h"

#include <deque>
#include <functional>
#include <memory>
#include <stop_token>
#include <variant>

namespace Vorel {

// The image work of one script runtime, job after job in the order of the
// calls, so that each finds the store as the calls before it left it. A job
// begins on the process thread once the one before has ended: it answers at
// once, or hands pixel work to the worker thread and ends, back on the
// process thread, when the product arrives. Meanwhile the process thread
// draws frames and runs everything else. Process thread only.
class ImageJobQueue : public std::enable_shared_from_this<ImageJobQueue> {
public:
    using Settle = std::function<void(AsyncResult)>;
    // An answer that comes later (an upload spread over frames): started
    // with where to send it, from the process thread. The queue waits for it.
    using LaterAnswer = std::function<void(Settle answer)>;
    using Finished = std::variant<AsyncResult, LaterAnswer>;
    // Turns the worker's product into the answer; process thread.
    using Finish = std::function<Finished()>;
    // On the worker; may stop early once the token asks (its finish is then
    // never run).
    using PixelWork = std::function<Finish(std::stop_token stop)>;
    using Begun = std::variant<AsyncResult, PixelWork>;
    using Begin = std::function<Begun()>;
    // Runs a function on the process thread later; callable from any thread.
    using HandBack = std::function<void(std::function<void()>)>;

    static std::shared_ptr<ImageJobQueue> create(HandBack handBack);

    // Settles with the job's answer, or with the text of what it threw.
    void submit(Begin begin, Settle settle);
    // Waiting jobs are dropped unsettled and the running pixel work is
    // stopped or abandoned; nothing is handed back from then on.
    void close();

private:
    explicit ImageJobQueue(HandBack handBack);

    struct Job {
        Begin begin;
        Settle settle;
    };
    void beginWaitingJobs();
    void startPixelWork(PixelWork work, Settle settle);
    void end(const Finish& finish, const Settle& settle);
    void answerLater(const LaterAnswer& later, const Settle& settle);
    // The job's answer: the next job begins.
    void settleAndGoOn(const Settle& settle, AsyncResult answer);

    HandBack handBack_;
    ImageWorker worker_;
    std::deque<Job> waiting_;
    bool working_ = false;
    bool closed_ = false;
};

} // namespace Vorel
