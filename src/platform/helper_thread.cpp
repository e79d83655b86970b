#include "platform/helper_thread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr int kMaxJobs = 512;

struct Piece {
    HelperJob job;
    void* data;
};

// Never destroyed: the helper thread may still be waiting for work when the
// program ends, and must not find its lock gone.
struct Work {
    std::mutex lock;
    std::condition_variable changed;
    Piece queue[kMaxJobs];
    int queued = 0;   // pieces in queue[0, queued)
    int taken = 0;    // pieces handed out, to either thread
    int running = 0;  // pieces the helper has in hand
    std::thread* helper = nullptr;
};

Work& work() {
    static Work* w = new Work;
    return *w;
}

void helperLoop() {
    Work& w = work();
    std::unique_lock<std::mutex> hold(w.lock);
    for (;;) {
        w.changed.wait(hold, [&w] { return w.taken < w.queued; });
        const Piece piece = w.queue[w.taken++];
        ++w.running;
        hold.unlock();
        piece.job(piece.data);
        hold.lock();
        --w.running;
        w.changed.notify_all();
    }
}

}  // namespace

void helperWorkAdd(HelperJob job, void* data) {
    Work& w = work();
    std::unique_lock<std::mutex> hold(w.lock);
    if (w.queued == kMaxJobs) {
        // A full queue (more pieces than start-up ever makes): done here, now.
        hold.unlock();
        job(data);
        return;
    }
    w.queue[w.queued++] = Piece{job, data};
    if (!w.helper) w.helper = new std::thread(helperLoop);
    hold.unlock();
    w.changed.notify_all();
}

void helperWorkFinish() {
    Work& w = work();
    std::unique_lock<std::mutex> hold(w.lock);
    while (w.taken < w.queued) {
        const Piece piece = w.queue[w.taken++];
        hold.unlock();
        piece.job(piece.data);
        hold.lock();
    }
    w.changed.wait(hold, [&w] { return w.running == 0; });
    // Everything queued is done: the queue starts again from its beginning.
    w.queued = w.taken = 0;
}
