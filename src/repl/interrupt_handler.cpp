#include "repl/interrupt_handler.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>

#include "support/interrupt.h"

namespace kovrel {

namespace {

// The thread that reads the console. The kernel may deliver SIGINT to any thread (the main
// thread waits for the interpreter's big-stack thread, for one); the handler passes it on so
// that the blocking read of the reading thread returns with EINTR.
pthread_t reading_thread;

struct sigaction previous_interrupt;

void on_interrupt(int) {
    int saved_errno = errno;
    interrupt_requested.store(true);
    if (!pthread_equal(pthread_self(), reading_thread)) pthread_kill(reading_thread, SIGINT);
    errno = saved_errno;
}

}  // namespace

InterruptHandlerScope::InterruptHandlerScope() {
    reading_thread = pthread_self();
    interrupt_requested.store(false);

    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, nullptr, &previous_interrupt);
    // Started with Ctrl-C ignored (a background job of a non-interactive shell): keep it so.
    if (previous_interrupt.sa_handler != SIG_IGN) {
        action.sa_handler = on_interrupt;
        // No SA_RESTART: a read waiting at the prompt must return so the prompt can be left.
        action.sa_flags = 0;
        sigaction(SIGINT, &action, nullptr);
    }

    // The thread that started us may have SIGINT blocked; this one must receive it.
    sigset_t interrupt_only;
    sigemptyset(&interrupt_only);
    sigaddset(&interrupt_only, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &interrupt_only, nullptr);
}

InterruptHandlerScope::~InterruptHandlerScope() {
    sigaction(SIGINT, &previous_interrupt, nullptr);
    interrupt_requested.store(false);
}

}  // namespace kovrel
