#include "platform/helper_thread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// More than a run ever queues (about 120 pieces at start-up).
constexpr int kMaxJobs = 2048;

struct Piece {
    HelperJob job;
    void* data;
    bool done;
};

// Never destroyed: the helper thread may still be waiting for work when the
// program ends, and must not find its lock gone.
struct Work {
    std::mutex lock;
    std::condition_variable changed;
    Piece queue[kMaxJobs];
    int queued = 0;  // pieces in queue[0, queued)
    int taken = 0;   // pieces before this one are handed out, to either thread
    std::thread* helper = nullptr;
};

Work& work() {
    static Work* w = new Work;
    return *w;
}

// Runs the next piece not taken yet; the lock is held on entry and on return.
void runNext(Work& w, std::unique_lock<std::mutex>& hold) {
    Piece& piece = w.queue[w.taken++];
    hold.unlock();
    piece.job(piece.data);
    hold.lock();
    piece.done = true;
    w.changed.notify_all();
}

void helperLoop() {
    Work& w = work();
    std::unique_lock<std::mutex> hold(w.lock);
    for (;;) {
        w.changed.wait(hold, [&w] { return w.taken < w.queued; });
        runNext(w, hold);
    }
}

}  // namespace

int helperWorkAdd(HelperJob job, void* data) {
    Work& w = work();
    std::unique_lock<std::mutex> hold(w.lock);
    if (w.queued == kMaxJobs) {
        hold.unlock();
        job(data);
        return -1;
    }
    const int ticket = w.queued;
    w.queue[w.queued++] = Piece{job, data, false};
    if (!w.helper) w.helper = new std::thread(helperLoop);
    hold.unlock();
    w.changed.notify_all();
    return ticket;
}

void helperWorkFinish(int through) {
    Work& w = work();
    std::unique_lock<std::mutex> hold(w.lock);
    if (through >= w.queued) through = w.queued - 1;
    while (w.taken <= through) runNext(w, hold);
    w.changed.wait(hold, [&w, through] {
        for (int i = 0; i <= through; ++i)
            if (!w.queue[i].done) return false;
        return true;
    });
}
