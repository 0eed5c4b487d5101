#pragma once
// Ctrl-C for the interactive loop. While an InterruptHandlerScope is alive, SIGINT no longer
// ends the process: it sets interrupt_requested (support/interrupt.h), which the interpreter
// polls to abandon the running entry, and it interrupts a blocking read on the thread that
// created the scope, so that a prompt can be given up. Script runs never create one and keep
// the default (Ctrl-C ends the process).

namespace kovrel {

class InterruptHandlerScope {
public:
    InterruptHandlerScope();
    ~InterruptHandlerScope();  // puts the previous disposition back
    InterruptHandlerScope(const InterruptHandlerScope&) = delete;
    InterruptHandlerScope& operator=(const InterruptHandlerScope&) = delete;
};

}  // namespace kovrel
