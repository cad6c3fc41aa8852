#pragma once
// One blocking device call on a thread of its own, for drivers whose library call waits for the
// device: the pass starts it, asks each step whether it is done, and takes what it left only
// then (the flag's release and acquire order its results before the pass reads them). The
// destructor joins, so a driver that drops it mid-call waits for the call before it frees what
// the call uses.

#include <atomic>
#include <functional>
#include <thread>

class TTreiberArbeiter {
public:
    explicit TTreiberArbeiter(std::function<void()> aufruf)
        : fThread([this, aufruf = std::move(aufruf)] {
              aufruf();
              fFertig.store(true, std::memory_order_release);
          })
    {
    }
    ~TTreiberArbeiter()
    {
        if (fThread.joinable())
            fThread.join();
    }
    TTreiberArbeiter(const TTreiberArbeiter&) = delete;
    TTreiberArbeiter& operator=(const TTreiberArbeiter&) = delete;

    bool fertig() const { return fFertig.load(std::memory_order_acquire); }

private:
    std::atomic<bool> fFertig{false};
    std::thread fThread; // last: it starts once the flag exists
};
