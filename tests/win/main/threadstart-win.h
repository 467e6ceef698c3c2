// Which threads of the test process have started running Windows code.
//
// Wine 8 (32-bit) takes the whole process down with a Unix SIGSEGV when the
// process ends while one of its threads is still in Wine's own start-up of
// that thread (before the thread first runs Windows code): the signal that
// ends the thread finds no valid thread state. GoogleTest starts such a
// thread in every test program (the watcher of the main thread's values), so
// a short test could pass and still crash at exit. The test programs' main
// therefore waits until every thread has started before it returns.
#pragma once

#include <windows.h>

// True once the thread with this ID has run its start-up notifications (the
// loader's thread-attach of this executable), false while it is still
// starting (or suspended before its first run) and for unknown IDs.
bool TstThreadHasStarted(DWORD idThread);

// Number of the other threads of this process that have not started yet.
// Returns -1 (with the Windows error set) when the threads cannot be listed.
int TstCountUnstartedThreads(void);

// Returns once every other thread of this process has started or ended,
// waiting on their start-up notifications (no polling, no time limit: a
// thread that is never resumed keeps the caller waiting). Returns false, with
// a message on stderr, when the threads cannot be listed or the record of
// started threads is full.
bool TstWaitForThreadStarts(void);

// Test seam: pfnHook (null for none) is called by TstWaitForThreadStarts
// with the ID of each thread it is about to wait for, on the waiting thread.
typedef void (*PFNTSTTHREADSTARTWAITHOOK)(DWORD idThread);
void TstSetThreadStartWaitHook(PFNTSTTHREADSTARTWAITHOOK pfnHook);
