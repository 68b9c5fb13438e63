// Messages: sending (with the subclass chain), posting, the per-thread queues,
// PeekMessage / GetMessage / DispatchMessage, timers, registered messages and the
// default window procedure.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "user/window_impl.h"
#include "win32/gdi_text.h"

namespace kelv::user {

namespace {

// The subclass procedure running for a window on this thread, so DefSubclassProc knows
// which one comes next.
struct SubclassFrame {
  HWND window;
  SUBCLASSPROC proc;
  UINT_PTR id;
};
// A stack with the innermost call at the back. A subclass procedure can send messages that run
// further ones, even for the same window, so each call needs its own frame.
thread_local std::vector<SubclassFrame> subclassFrames;

// Marks a thread's queue dead when the thread ends, so senders stop waiting for it.
struct QueueGuard {
  ThreadQueue* queue = nullptr;
  // Setting dead and taking the list under one lock leaves no gap: a sender either sees dead or
  // has its message in pending. The messages are finished after that lock is released, so no two
  // queue locks are held together. done is set under the sender's lock, because the sender tests
  // it there.
  ~QueueGuard() {
    if (!queue) return;
    std::deque<SentMessage*> pending;
    {
      std::lock_guard<std::mutex> l(queue->lock);
      queue->dead = true;
      pending.swap(queue->sent);
    }
    for (SentMessage* m : pending) {
      std::lock_guard<std::mutex> l(m->sender->lock);
      m->done = true;
      m->sender->wake.notify_all();
    }
  }
};
thread_local QueueGuard queueGuard;

LRESULT CallSubclass(HWND window, size_t index, const Subclass& sc, UINT message, WPARAM wParam,
                     LPARAM lParam) {
  (void)index;
  // The frame must be in place during the call, since DefSubclassProc finds its way down the chain
  // by it.
  subclassFrames.push_back({window, sc.proc, sc.id});
  LRESULT r = sc.proc(window, message, wParam, lParam, sc.id, sc.refData);
  subclassFrames.pop_back();
  return r;
}

// Calls the subclass below the one running (or the window procedure).
LRESULT CallBelow(HWND window, const SubclassFrame* running, UINT message, WPARAM wParam,
                  LPARAM lParam) {
  // The next entry and the procedure are copied under the window lock and called after its
  // release, because they may send messages or change the subclass list themselves.
  Subclass next{};
  bool haveNext = false;
  size_t index = 0;
  WNDPROC proc = nullptr;
  {
    LockedWindow w(window);
    if (!w) return 0;
    proc = w->proc;
    auto& list = w->subclasses;
    // top is one past the entry to call. With subclasses A, B, C a new message starts at C; when C
    // passes it on, top is 2 and B runs, and after A top is 0 and the window procedure runs. The
    // running entry is looked up by procedure and id, as its index may have changed meanwhile.
    size_t top = list.size();
    if (running) {
      for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].proc == running->proc && list[i].id == running->id) top = i;
      }
    }
    if (top > 0 && top <= list.size()) {
      index = top - 1;
      next = list[index];
      haveNext = true;
    }
  }
  if (haveNext) return CallSubclass(window, index, next, message, wParam, lParam);
  return proc ? proc(window, message, wParam, lParam) : 0;
}

bool MatchesFilter(const MSG& m, HWND filter, UINT first, UINT last) {
  // The handle -1 asks for messages without a window, null for all of them. A range of 0 to 0
  // means no limit.
  if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
    if (m.hwnd) return false;
  } else if (filter && m.hwnd != filter) {
    return false;
  }
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

// Runs when a message is taken from the queue, so the key table follows what the program has read,
// not what was posted. Repeated key-downs leave the toggle bit alone, or holding Caps Lock would
// switch it back and forth.
void TrackKeyState(const MSG& m) {
  uint8_t* keys = KeyStates();
  UINT vk = static_cast<UINT>(m.wParam) & 0xFF;
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
    if (!(keys[vk] & 0x80)) keys[vk] ^= 0x01;
    keys[vk] |= 0x80;
  } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
    keys[vk] &= static_cast<uint8_t>(~0x80);
  }
}

bool TakePosted(ThreadQueue& q, MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
  std::lock_guard<std::mutex> l(q.lock);
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!MatchesFilter(*it, filter, first, last)) continue;
    *msg = *it;
    if (remove) q.posted.erase(it);
    return true;
  }
  // Quit is a flag rather than a queued message, so posted messages that match the filter come out
  // first. A filter for one window does not see it, and it stays set until it is removed.
  if (q.quit &&
      (filter == nullptr || filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, 0, {0, 0}};
    if (remove) q.quit = false;
    return true;
  }
  return false;
}

// There is no remove parameter because a paint request is not taken off a queue: it is made from
// updatePending and comes back until painting or DispatchMessageA clears that flag.
bool TakePaint(MSG* msg, HWND filter, UINT first, UINT last) {
  if (!(first == 0 && last == 0) && !(WM_PAINT >= first && WM_PAINT <= last)) return false;
  DWORD me = CurrentThreadId();
  Lock lock(GlobalState().lock);
  for (auto& [value, w] : GlobalState().windows) {
    if (w->thread != me || !w->updatePending || !VisibleLocked(w.get())) continue;
    if (filter && filter != w->handle) continue;
    *msg = MSG{w->handle, WM_PAINT, 0, 0, static_cast<DWORD>(NowMs()), {0, 0}};
    return true;
  }
  return false;
}

bool TakeTimer(ThreadQueue& q, MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
  if (!(first == 0 && last == 0) && !(WM_TIMER >= first && WM_TIMER <= last)) return false;
  uint64_t now = NowMs();
  std::lock_guard<std::mutex> l(q.lock);
  for (Timer& t : q.timers) {
    if (t.due > now) continue;
    if (filter && filter != t.window) continue;
    *msg = MSG{t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now),
               {0, 0}};
    // The next tick counts from now, so missed ticks are not made up for. A 50 ms timer looked at
    // after 200 ms gives one message and is due again 50 ms later.
    if (remove) t.due = now + std::max<UINT>(t.elapse, 10);
    return true;
  }
  return false;
}

uint64_t NextTimerDue(ThreadQueue& q) {
  std::lock_guard<std::mutex> l(q.lock);
  uint64_t next = UINT64_MAX;
  for (const Timer& t : q.timers) next = std::min(next, t.due);
  return next;
}

}  // namespace

// The steady clock keeps timers right when the system time is changed. Message times keep just the
// low 32 bits, which wrap after about 49.7 days.
uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// One table for all threads, where 0x80 is down and 0x01 is toggled. It is not freed, so code that
// runs late at exit can still use it.
uint8_t* KeyStates() {
  static uint8_t* keys = new uint8_t[256]();
  return keys;
}

// The queue is made on a thread's first call and entered in the global map, where other threads
// find it. Assigning to queueGuard also makes sure its destructor runs when the thread ends. The
// guard marks the queue dead but does not free it, since other threads may still hold the pointer.
ThreadQueue& CurrentQueue() {
  thread_local ThreadQueue* queue = nullptr;
  if (!queue) {
    queue = new ThreadQueue;
    queue->thread = CurrentThreadId();
    queueGuard.queue = queue;
    Lock lock(GlobalState().lock);
    GlobalState().queues[queue->thread] = queue;
  }
  return *queue;
}

ThreadQueue* QueueOf(DWORD thread) {
  Lock lock(GlobalState().lock);
  auto it = GlobalState().queues.find(thread);
  return it == GlobalState().queues.end() ? nullptr : it->second;
}

LRESULT DeliverMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallBelow(window, nullptr, message, wParam, lParam);
}

void ProcessSentMessages(ThreadQueue& q) {
  for (;;) {
    SentMessage* m = nullptr;
    {
      // The lock covers only the removal, because the window procedure may itself send or post to
      // this queue.
      std::lock_guard<std::mutex> l(q.lock);
      if (q.sent.empty()) return;
      m = q.sent.front();
      q.sent.pop_front();
    }
    // The window may have been destroyed while the message waited; its sender then gets 0.
    LRESULT r =
        IsWindow(m->window) ? DeliverMessage(m->window, m->message, m->wParam, m->lParam) : 0;
    // The message lives on the sender's stack. Once done is set and this lock released, the sender
    // may return, so the message must not be touched after that.
    std::lock_guard<std::mutex> l(m->sender->lock);
    m->result = r;
    m->done = true;
    m->sender->wake.notify_all();
  }
}

// Sent messages stay in the queue, because their senders are waiting for an answer that
// ProcessSentMessages gives.
void PurgeWindowMessages(HWND window, DWORD thread) {
  ThreadQueue* q = QueueOf(thread);
  if (!q) return;
  std::lock_guard<std::mutex> l(q->lock);
  q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(),
                                 [&](const MSG& m) { return m.hwnd == window; }),
                  q->posted.end());
  q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                 [&](const Timer& t) { return t.window == window; }),
                  q->timers.end());
}

// Zero means the key types nothing. TranslateMessage uses this from key to character, while the
// typing helpers search it the other way, so a change here affects both. Key '2' with Shift takes
// index 2 of the string, which is '@'.
char CharOfKey(UINT vk, bool shift) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<char>(shift ? vk : vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<char>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<char>('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE:
      return ' ';
    case VK_BACK:
      return '\b';
    case VK_TAB:
      return '\t';
    case VK_RETURN:
      return '\r';
    case VK_ESCAPE:
      return 0x1B;
    case VK_MULTIPLY:
      return '*';
    case VK_ADD:
      return '+';
    case VK_SUBTRACT:
      return '-';
    case VK_DECIMAL:
      return '.';
    case VK_DIVIDE:
      return '/';
    case VK_OEM_1:
      return shift ? ':' : ';';
    case VK_OEM_PLUS:
      return shift ? '+' : '=';
    case VK_OEM_COMMA:
      return shift ? '<' : ',';
    case VK_OEM_MINUS:
      return shift ? '_' : '-';
    case VK_OEM_PERIOD:
      return shift ? '>' : '.';
    case VK_OEM_2:
      return shift ? '?' : '/';
    case VK_OEM_3:
      return shift ? '~' : '`';
    case VK_OEM_4:
      return shift ? '{' : '[';
    case VK_OEM_5:
      return shift ? '|' : '\\';
    case VK_OEM_6:
      return shift ? '}' : ']';
    case VK_OEM_7:
      return shift ? '"' : '\'';
    default:
      return 0;
  }
}

}  // namespace kelv::user

using namespace kelv::user;

// ---- sending -------------------------------------------------------------------------

extern "C" WINBASEAPI LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  DWORD thread;
  {
    LockedWindow w(window, LockedWindow::Report);
    if (!w) return 0;
    thread = w->thread;
  }
  if (thread == CurrentThreadId()) return DeliverMessage(window, message, wParam, lParam);
  ThreadQueue* target = QueueOf(thread);
  ThreadQueue& me = CurrentQueue();
  if (!target) return 0;
  // A local variable is enough here, as after queueing it this function returns only when done is
  // set.
  SentMessage m{&me, window, message, wParam, lParam};
  {
    std::lock_guard<std::mutex> l(target->lock);
    if (target->dead) return 0;
    target->sent.push_back(&m);
    target->wake.notify_all();
  }
  // While it waits, the thread answers messages sent to it; otherwise two threads sending to each
  // other would block for good. done and the sent list are tested under the lock that the wait
  // releases, so a wake-up in between is not lost.
  for (;;) {
    ProcessSentMessages(me);
    std::unique_lock<std::mutex> l(me.lock);
    if (m.done) return m.result;
    if (me.sent.empty()) me.wake.wait_for(l, std::chrono::milliseconds(50));
  }
}

extern "C" WINBASEAPI LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message,
                                              WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(window, message, wParam, lParam);
}

extern "C" WINBASEAPI BOOL SetWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id,
                                             DWORD_PTR refData) {
  if (!proc) return FALSE;
  LockedWindow w(window, LockedWindow::Report);
  if (!w || w->thread != CurrentThreadId()) return FALSE;
  // Procedure and id together name a subclass. Setting the same pair again changes just its data
  // and keeps its place; a new pair goes to the end and runs first.
  for (Subclass& sc : w->subclasses) {
    if (sc.proc == proc && sc.id == id) {
      sc.refData = refData;
      return TRUE;
    }
  }
  w->subclasses.push_back({proc, id, refData});
  return TRUE;
}

extern "C" WINBASEAPI BOOL GetWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id,
                                             DWORD_PTR* refData) {
  LockedWindow w(window, LockedWindow::Report);
  if (!w) return FALSE;
  for (Subclass& sc : w->subclasses) {
    if (sc.proc == proc && sc.id == id) {
      if (refData) *refData = sc.refData;
      return TRUE;
    }
  }
  return FALSE;
}

extern "C" WINBASEAPI BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id) {
  LockedWindow w(window, LockedWindow::Report);
  if (!w) return FALSE;
  auto& list = w->subclasses;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->proc == proc && it->id == id) {
      list.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

extern "C" WINBASEAPI LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  // Searched from the back, since the innermost frame may belong to another window that this one's
  // procedure has sent to.
  const SubclassFrame* running = nullptr;
  for (auto it = subclassFrames.rbegin(); it != subclassFrames.rend(); ++it) {
    if (it->window == window) {
      running = &*it;
      break;
    }
  }
  if (!running) return DefWindowProcA(window, message, wParam, lParam);
  // The frame is copied because the next call pushes onto the vector, which may move its elements
  // and leave the pointer dangling.
  SubclassFrame copy = *running;
  return CallBelow(window, &copy, message, wParam, lParam);
}

// ---- posting and the queue -----------------------------------------------------------

extern "C" WINBASEAPI BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ThreadQueue* q = nullptr;
  // Without a window the message goes to the calling thread's own queue, and DispatchMessageA then
  // ignores it.
  if (!window) {
    q = &CurrentQueue();
  } else {
    DWORD thread;
    {
      LockedWindow w(window, LockedWindow::Report);
      if (!w) return FALSE;
      thread = w->thread;
    }
    q = QueueOf(thread);
    if (!q) return FALSE;
  }
  std::lock_guard<std::mutex> l(q->lock);
  if (q->dead) return FALSE;
  q->posted.push_back(MSG{window, message, wParam, lParam, static_cast<DWORD>(NowMs()), {0, 0}});
  q->wake.notify_all();
  return TRUE;
}

extern "C" WINBASEAPI BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  ThreadQueue* q = QueueOf(threadId);
  // A thread has no queue until it first calls something that needs one, such as PeekMessageA, so
  // posting to a new thread can fail.
  if (!q) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> l(q->lock);
  if (q->dead) return FALSE;
  q->posted.push_back(MSG{nullptr, message, wParam, lParam, static_cast<DWORD>(NowMs()), {0, 0}});
  q->wake.notify_all();
  return TRUE;
}

// Sets a flag and adds no message, so a second call before it is read only replaces the exit code.
extern "C" WINBASEAPI void PostQuitMessage(int exitCode) {
  ThreadQueue& q = CurrentQueue();
  std::lock_guard<std::mutex> l(q.lock);
  q.quit = true;
  q.quitCode = exitCode;
  q.wake.notify_all();
}

// Sent messages are delivered first and are not returned. Then come posted messages, quit, paint
// and timers, so paint and timers wait while matching posted messages remain. Keys are tracked
// only on removal, because a message that was merely looked at will be seen again.
extern "C" WINBASEAPI BOOL PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last,
                                        UINT remove) {
  if (!msg) return FALSE;
  ThreadQueue& q = CurrentQueue();
  ProcessSentMessages(q);
  bool take = (remove & PM_REMOVE) != 0;
  if (TakePosted(q, msg, window, first, last, take) || TakePaint(msg, window, first, last) ||
      TakeTimer(q, msg, window, first, last, take)) {
    if (take) TrackKeyState(*msg);
    return TRUE;
  }
  return FALSE;
}

extern "C" WINBASEAPI BOOL GetMessageA(LPMSG msg, HWND window, UINT first, UINT last) {
  // -1 reports an error and is not zero, so a caller that loops while the answer is non-zero does
  // not stop on it.
  if (!msg) return -1;
  if (window && window != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) && !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  ThreadQueue& q = CurrentQueue();
  for (;;) {
    if (PeekMessageA(msg, window, first, last, PM_REMOVE)) return msg->message != WM_QUIT;
    uint64_t due = NextTimerDue(q);
    uint64_t now = NowMs();
    // A timer due at 1030 with now at 1000 gives 30 ms, and an overdue one gives 0, which peeks
    // again at once. The limit of 100 ms bounds how late a pending paint is noticed, as the test
    // below does not look for one.
    uint64_t wait = due == UINT64_MAX ? 100 : (due > now ? due - now : 0);
    std::unique_lock<std::mutex> l(q.lock);
    // Tested again under the lock, as a message may have been posted since PeekMessageA found
    // nothing.
    if (q.posted.empty() && q.sent.empty() && !q.quit && wait > 0)
      q.wake.wait_for(l, std::chrono::milliseconds(std::min<uint64_t>(wait, 100)));
  }
}

extern "C" WINBASEAPI BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  uint8_t* keys = KeyStates();
  bool shift = (keys[VK_SHIFT] & 0x80) != 0;
  // Caps Lock reverses Shift for letters alone, so Shift with Caps Lock types a small letter and
  // digits are not affected.
  if (keys[VK_CAPITAL] & 0x01) {
    UINT vk = static_cast<UINT>(msg->wParam);
    if (vk >= 'A' && vk <= 'Z') shift = !shift;
  }
  // Control with a letter types the codes 1 to 26, so Ctrl+C gives 3. With other keys it types
  // nothing, which leaves Ctrl+Home a pure key message.
  if ((keys[VK_CONTROL] & 0x80) && msg->message == WM_KEYDOWN) {
    UINT vk = static_cast<UINT>(msg->wParam);
    if (vk >= 'A' && vk <= 'Z') {
      PostMessageA(msg->hwnd, WM_CHAR, vk - 'A' + 1, msg->lParam);
      return TRUE;
    }
    return FALSE;
  }
  char c = CharOfKey(static_cast<UINT>(msg->wParam), shift);
  if (!c) return FALSE;
  UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  PostMessageA(msg->hwnd, charMessage, static_cast<unsigned char>(c), msg->lParam);
  return TRUE;
}

extern "C" WINBASEAPI LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // A timer with a callback bypasses the window procedure, so it also works without a window.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  {
    LockedWindow w(msg->hwnd, LockedWindow::Report);
    if (!w) return 0;
    if (w->thread != CurrentThreadId()) {
      SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
      return 0;
    }
  }
  LRESULT r = DeliverMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_PAINT) {
    // A window that painted nothing must not be asked again and again.
    LockedWindow w(msg->hwnd);
    if (w) {
      w->updatePending = false;
      w->erasePending = false;
    }
  }
  return r;
}

extern "C" WINBASEAPI UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  ThreadQueue* q = &CurrentQueue();
  if (window) {
    DWORD thread;
    {
      LockedWindow w(window, LockedWindow::Report);
      if (!w) return 0;
      thread = w->thread;
    }
    q = QueueOf(thread);
    if (!q) return 0;
  }
  std::lock_guard<std::mutex> l(q->lock);
  // A timer without a window gets its id from the queue, and the caller's id is ignored.
  if (!window) id = q->nextTimerId++;
  elapse = std::max<UINT>(elapse, 10);
  // The same window and id restart the existing timer with the new interval instead of adding a
  // second one.
  for (Timer& t : q->timers) {
    if (t.window == window && t.id == id) {
      t.elapse = elapse;
      t.proc = proc;
      t.due = NowMs() + elapse;
      return window ? 1 : id;
    }
  }
  q->timers.push_back(Timer{window, id, elapse, proc, NowMs() + elapse});
  // Zero would mean failure, so a window timer with id 0 answers 1.
  return window ? (id ? id : 1) : id;
}

// TakeTimer makes timer messages on demand from this list, so once the entry is gone it makes no
// more of them.
extern "C" WINBASEAPI BOOL KillTimer(HWND window, UINT_PTR id) {
  ThreadQueue* q = &CurrentQueue();
  if (window) {
    LockedWindow w(window);
    if (w) q = QueueOf(w->thread);
  }
  if (!q) return FALSE;
  std::lock_guard<std::mutex> l(q->lock);
  for (auto it = q->timers.begin(); it != q->timers.end(); ++it) {
    if (it->window == window && it->id == id) {
      q->timers.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

extern "C" WINBASEAPI UINT RegisterWindowMessageA(LPCSTR name) {
  if (!name || !*name || IS_INTRESOURCE(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Lock lock(GlobalState().lock);
  return AtomOfLocked(name, true);
}

// The down bit lands in the sign bit, so the answer is negative while the key is held. A table
// value of 0x81 gives 0x8001, down and toggled.
extern "C" WINBASEAPI SHORT GetKeyState(int virtualKey) {
  uint8_t k = KeyStates()[virtualKey & 0xFF];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

extern "C" WINBASEAPI SHORT GetAsyncKeyState(int virtualKey) {
  return static_cast<SHORT>((KeyStates()[virtualKey & 0xFF] & 0x80) ? 0x8000 : 0);
}

extern "C" WINBASEAPI BOOL MessageBeep(UINT) {
  return TRUE;
}

// ---- the default window procedure ----------------------------------------------------

namespace {

// The reply has two parts: the colours set in dc for the text and the returned brush for the
// background. The brush belongs to the system and must not be deleted.
LRESULT DefaultControlColor(UINT message, HDC dc) {
  int back = COLOR_3DFACE;
  if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX) back = COLOR_WINDOW;
  if (message == WM_CTLCOLORSCROLLBAR) back = COLOR_SCROLLBAR;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(back));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
}

// ---- what every window does with messages its procedure leaves ---------------------

// The window text comes from the creation parameters.
LRESULT OnNcCreate(HWND window, const CREATESTRUCTA* cs) {
  // A small integer in place of the name is a resource number and must not be read as a string.
  if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
    LockedWindow w(window);
    if (w) w->text = cs->lpszName;
  }
  return TRUE;
}

// The client area is the window rectangle less the frame of the window's styles.
void OnNcCalcSize(HWND window, RECT* r) {
  DWORD style = 0;
  DWORD exStyle = 0;
  {
    LockedWindow w(window);
    if (!w) return;
    style = w->style;
    exStyle = w->exStyle;
  }
  if (!r) return;
  RECT in = FrameInsets(style, exStyle);
  r->left += in.left;
  r->top += in.top;
  r->right -= in.right;
  r->bottom -= in.bottom;
  // A window smaller than its frame gets an empty client area, not a negative one: from 0 to 10
  // with insets of 8, right would be 2 and becomes 8.
  if (r->right < r->left) r->right = r->left;
  if (r->bottom < r->top) r->bottom = r->top;
}

LRESULT OnSetText(HWND window, const char* text) {
  LockedWindow w(window);
  if (!w) return FALSE;
  w->text = text ? text : "";
  return TRUE;
}

// Copies as much as fits with its terminating zero; answers the characters copied.
LRESULT OnGetText(HWND window, size_t capacity, char* buffer) {
  if (!buffer || capacity == 0) return 0;
  LockedWindow w(window);
  if (!w) return 0;
  // capacity includes the terminating zero: "hello" into 4 bytes gives "hel" and the answer 3.
  size_t n = std::min(w->text.size(), capacity - 1);
  std::memcpy(buffer, w->text.data(), n);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

LRESULT OnGetTextLength(HWND window) {
  LockedWindow w(window);
  return w ? static_cast<LRESULT>(w->text.size()) : 0;
}

// The class background brush fills the client area; without one nothing is erased.
LRESULT OnEraseBackground(HWND window, HDC dc) {
  HBRUSH brush = nullptr;
  {
    LockedWindow w(window);
    if (!w) return 0;
    brush = w->cls->background;
  }
  if (!brush) return 0;
  RECT r;
  GetClientRect(window, &r);
  FillRect(dc, &r, brush);
  return 1;
}

// Validates the update region.
void OnPaint(HWND window) {
  PAINTSTRUCT ps;
  if (BeginPaint(window, &ps)) EndPaint(window, &ps);
}

// A move or resize of the client area becomes WM_MOVE and WM_SIZE.
void OnWindowPosChanged(HWND window, const WINDOWPOS* wp) {
  if (!wp) return;
  // The client area is copied out first, so no window lock is held while the messages below run
  // the window procedure.
  RECT client{};
  {
    LockedWindow w(window);
    if (!w) return;
    client = w->client;
  }
  if (!(wp->flags & SWP_NOCLIENTMOVE))
    SendMessageA(window, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
  if (!(wp->flags & SWP_NOCLIENTSIZE))
    SendMessageA(window, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(client.right - client.left, client.bottom - client.top));
}

// A child asks its parent first; a non-zero answer there is the answer.
LRESULT OnMouseActivate(HWND window, WPARAM wParam, LPARAM lParam) {
  HWND parent = nullptr;
  {
    LockedWindow w(window);
    if (w && (w->style & WS_CHILD)) parent = w->parent;
  }
  // A parent that leaves the message to this procedure asks its own parent in turn, so the
  // question climbs to the top before a child's default applies.
  if (parent) {
    LRESULT r = SendMessageA(parent, WM_MOUSEACTIVATE, wParam, lParam);
    if (r) return r;
  }
  return MA_ACTIVATE;
}

// A screen point inside the client area is HTCLIENT, in the frame HTCAPTION.
LRESULT OnNcHitTest(HWND window, POINT pt) {
  RECT wr;
  if (!GetWindowRect(window, &wr) || !PtInRect(&wr, pt)) return HTNOWHERE;
  ScreenToClient(window, &pt);
  RECT cr;
  GetClientRect(window, &cr);
  return PtInRect(&cr, pt) ? HTCLIENT : HTCAPTION;
}

// Redrawing off is kept as a cleared visibility bit, without hiding the window.
void OnSetRedraw(HWND window, bool redraw) {
  // Switching redrawing back on does not repaint here; what changed in the meantime has to be
  // invalidated separately.
  LockedWindow w(window);
  if (!w) return;
  if (redraw) {
    w->style |= WS_VISIBLE;
  } else {
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
  }
}

// A child passes the context menu request on to its parent.
void OnContextMenu(HWND window, WPARAM wParam, LPARAM lParam) {
  HWND parent = GetParent(window);
  // The style is tested because GetParent answers the owner for a popup, which should not get the
  // request.
  if (parent && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD))
    SendMessageA(parent, WM_CONTEXTMENU, wParam, lParam);
}

}  // namespace

// Window procedures hand on what they do not handle, and so does DefSubclassProc outside a
// subclass call. Messages not listed are answered with 0. A procedure that wants to keep its
// window open must handle WM_CLOSE itself, as the default destroys the window.
extern "C" WINBASEAPI LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      return OnNcCreate(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_NCCALCSIZE:
      // With wParam set, lParam points at NCCALCSIZE_PARAMS, whose first rectangle it is.
      OnNcCalcSize(window, wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                                  : reinterpret_cast<RECT*>(lParam));
      return 0;
    case WM_SETTEXT:
      return OnSetText(window, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT:
      return OnGetText(window, static_cast<size_t>(wParam), reinterpret_cast<char*>(lParam));
    case WM_GETTEXTLENGTH:
      return OnGetTextLength(window);
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_ERASEBKGND:
      return OnEraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_PAINT:
      OnPaint(window);
      return 0;
    case WM_WINDOWPOSCHANGED:
      OnWindowPosChanged(window, reinterpret_cast<const WINDOWPOS*>(lParam));
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return DefaultControlColor(message, reinterpret_cast<HDC>(wParam));
    case WM_MOUSEACTIVATE:
      return OnMouseActivate(window, wParam, lParam);
    case WM_NCHITTEST:
      return OnNcHitTest(window, PointOf(lParam));
    case WM_SETREDRAW:
      OnSetRedraw(window, wParam != 0);
      return 0;
    case WM_NOTIFYFORMAT:
      return 1;  // NFR_ANSI
    case WM_CONTEXTMENU:
      OnContextMenu(window, wParam, lParam);
      return 0;
    default:
      return 0;
  }
}
