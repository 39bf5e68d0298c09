#include "tivra/tivra.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <optional>
#include <stop_token>
#include <thread>

#include "fatal/fatal.h"
#include "threads/mutex.h"
#include "tivra/spidermonkey.h"
#include "tivra/tivra_display.h"

namespace kalmora {
namespace {

using Clock = std::chrono::steady_clock;

// The evaluation bound: a script gives the main thread back after this long,
// including the printing of its result. Collecting what it left behind takes
// up to about as long again in the worst case (tens of thousands of buffers),
// which still frees the main thread within half a second.
constexpr auto kTimeBudget = std::chrono::milliseconds(200);
constexpr auto kPollInterval = std::chrono::milliseconds(10);
// How far the process may grow during one evaluation (strings, array elements
// and buffers live outside the collected heap), and the collected heap itself.
constexpr size_t kMemoryBudget = size_t{256} << 20;
constexpr uint32_t kHeapLimit = uint32_t{256} << 20;
constexpr size_t kMaxStackQuota = size_t{4} << 20;
// Growth of the process during one call past which its garbage is collected
// right after it, and the most calls between two collections.
constexpr size_t kCollectAfterGrowth = size_t{16} << 20;
constexpr int kCallsPerCollection = 32;

constexpr char kOutOfMemory[] = "out of memory";
constexpr char kTooLong[] = "exceeded maximum answer length of 1048576 bytes";
static_assert(kMaxDisplayBytes == 1048576);

enum class Stop { None, Time, Memory };

struct StopRow {
  Stop stop;
  const char* message;
};
constexpr StopRow kStopMessages[] = {
    {Stop::Time, "exceeded maximum evaluation time"},
    {Stop::Memory, kOutOfMemory},
};

struct CallLimit {
  const char* name;  // the binding the call hook reads
  int value;
  const char* message;
};
// Checked in this order on entry to every call; the hook reports which one
// stopped the evaluation as its position here, counted from 1.
constexpr CallLimit kCallLimits[] = {
    {"maxCalls", 512, "exceeded maximum number of recursive calls"},
    {"maxEntries", 1024, "exceeded maximum call stack length"},
};

// Runs in a debugger compartment of its own, compiled once. watch() makes it
// see every call of one evaluation's global, from fresh counts; it ends the
// evaluation, uncatchably, before a limit is passed. Each active call holds
// its callee and its arguments on the value stack.
constexpr char kCallHookSource[] = R"js(
"use strict";
var calls = 0, entries = 0, exceeded = 0;
var sizes = [];
function leave() {
  calls -= 1;
  entries -= sizes.pop();
}
function watch(global) {
  calls = entries = exceeded = 0;
  sizes.length = 0;
  dbg.addDebuggee(global);
}
function unwatch() {
  dbg.removeAllDebuggees();
}
var dbg = new Debugger();
dbg.onEnterFrame = function (frame) {
  if (frame.type !== "call") return undefined;
  var size = 1 + frame.arguments.length;
  if (calls + 1 > maxCalls) {
    exceeded = 1;
    return null;
  }
  if (entries + size > maxEntries) {
    exceeded = 2;
    return null;
  }
  calls += 1;
  entries += size;
  sizes.push(size);
  frame.onPop = leave;
  return undefined;
};
)js";

// Globals the interpreter defines beyond the ECMAScript standard built-ins;
// the script's global never offers them.
constexpr std::string_view kHiddenGlobals[] = {"InternalError", "WebAssembly"};

bool is_hidden_global(JSContext* cx, JS::HandleId id) {
  if (!id.isString()) return false;
  for (std::string_view name : kHiddenGlobals) {
    bool match = false;
    if (JS_StringEqualsAscii(cx, id.toString(), name.data(), name.size(), &match) && match) {
      return true;
    }
  }
  return false;
}

bool resolve_global(JSContext* cx, JS::HandleObject global, JS::HandleId id, bool* resolved) {
  if (is_hidden_global(cx, id)) {
    *resolved = false;
    return true;
  }
  return JS_ResolveStandardClass(cx, global, id, resolved);
}

bool enumerate_global(JSContext* cx, JS::HandleObject global, JS::MutableHandleIdVector names,
                      bool enumerable_only) {
  if (!JS_NewEnumerateStandardClasses(cx, global, names, enumerable_only)) return false;
  JS::RootedId id(cx);
  for (size_t i = 0; i < names.length();) {
    id = names[i];
    if (is_hidden_global(cx, id)) {
      names.erase(names.begin() + i);
    } else {
      ++i;
    }
  }
  return true;
}

constexpr JSClassOps kGlobalOps = {.addProperty = nullptr,
                                   .delProperty = nullptr,
                                   .enumerate = nullptr,
                                   .newEnumerate = enumerate_global,
                                   .resolve = resolve_global,
                                   .mayResolve = JS_MayResolveStandardClass,
                                   .finalize = nullptr,
                                   .call = nullptr,
                                   .construct = nullptr,
                                   .trace = JS_GlobalObjectTraceHook};

constexpr JSClass kGlobalClass = {.name = "global",
                                  .flags = JSCLASS_GLOBAL_FLAGS,
                                  .cOps = &kGlobalOps,
                                  .spec = nullptr,
                                  .ext = nullptr,
                                  .oOps = nullptr};

[[noreturn]] void fatal(const char* what) {
  kalmora::fatal((std::string("tivra: ") + what).c_str());
}

std::optional<const char*> stop_message(Stop stop) {
  for (const StopRow& row : kStopMessages) {
    if (row.stop == stop) return row.message;
  }
  return std::nullopt;
}

std::string limit_text(const char* message) { return std::string("RuntimeLimit: ") + message; }

// A global with the standard built-ins only (resolved on first use), in a
// compartment of its own.
JSObject* new_global(JSContext* cx) {
  JS::RealmOptions options;
  return JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options);
}

bool evaluate_utf8(JSContext* cx, const char* name, std::string_view code,
                   JS::MutableHandleValue result) {
  JS::CompileOptions options(cx);
  options.setFileAndLine(name, 1);
  JS::SourceText<mozilla::Utf8Unit> source;
  return source.init(cx, code.data(), code.size(), JS::SourceOwnership::Borrowed) &&
         JS::Evaluate(cx, options, source, result);
}

size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  size_t total_pages = 0, resident_pages = 0;
  statm >> total_pages >> resident_pages;
  return resident_pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Half of this thread's stack, so that a runaway recursion through built-ins
// meets the interpreter's own check long before the end of the stack.
size_t stack_quota() {
  pthread_attr_t attr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size == 0 ? kMaxStackQuota / 4 : std::min(size / 2, kMaxStackQuota);
}

// Promise jobs are dropped as they are queued: they never run, and keep
// nothing of a finished call alive.
class DroppedJobs final : public JS::JobQueue {
 public:
  JSObject* getIncumbentGlobal(JSContext* cx) override { return JS::CurrentGlobalOrNull(cx); }
  bool enqueuePromiseJob(JSContext*, JS::HandleObject, JS::HandleObject, JS::HandleObject,
                         JS::HandleObject) override {
    return true;
  }
  void runJobs(JSContext*) override {}
  bool empty() const override { return true; }

 private:
  js::UniquePtr<SavedJobQueue> saveJobQueue(JSContext*) override {
    return js::MakeUnique<SavedJobQueue>();
  }
};

// Asks the interpreter to stop once an evaluation has used up its time or
// memory budget. One thread for the engine's life, armed for each evaluation.
class Watchdog {
 public:
  Watchdog(JSContext* cx, std::atomic<Stop>& request)
      : cx_(cx), request_(request), thread_([this](std::stop_token stop) { watch(stop); }) {}

  // Starts the budgets of one evaluation, `resident` being the process's
  // size now.
  void arm(size_t resident) {
    {
      shell::MutexLock lock(mutex_);
      deadline_ = Clock::now() + kTimeBudget;
      memory_ceiling_ = resident + kMemoryBudget;
      armed_ = true;
    }
    wake_.notify_one();
  }

  // After this returns no request of the evaluation can follow.
  void disarm() {
    shell::MutexLock lock(mutex_);
    armed_ = false;
  }

 private:
  void watch(std::stop_token stop) {
    shell::MutexLock lock(mutex_);
    while (!stop.stop_requested()) {
      if (!armed_) {
        lock.wait(wake_, stop, [&]() KALMORA_REQUIRES(mutex_) { return armed_; });
        continue;
      }
      if (lock.wait_for(wake_, stop, kPollInterval,
                        [&]() KALMORA_REQUIRES(mutex_) { return !armed_; }))
        continue;
      Stop reason = Stop::None;
      if (Clock::now() >= deadline_) {
        reason = Stop::Time;
      } else if (resident_bytes() > memory_ceiling_) {
        reason = Stop::Memory;
      }
      if (reason == Stop::None) continue;
      Stop none = Stop::None;
      request_.compare_exchange_strong(none, reason);
      // Asked again on every poll until the evaluation is over.
      JS_RequestInterruptCallback(cx_);
    }
  }

  JSContext* cx_;
  std::atomic<Stop>& request_;
  shell::Mutex mutex_;
  Clock::time_point deadline_ KALMORA_GUARDED_BY(mutex_);
  size_t memory_ceiling_ KALMORA_GUARDED_BY(mutex_) = 0;
  bool armed_ KALMORA_GUARDED_BY(mutex_) = false;
  std::condition_variable_any wake_;
  std::jthread thread_;  // last, so it starts after every member it reads
};

// Counts the script's calls through a debugger in a compartment of its own,
// which lives as long as the engine and never holds a script's global past
// its evaluation.
class CallLimits {
 public:
  explicit CallLimits(JSContext* cx) : cx_(cx), global_(cx, new_global(cx)) {
    if (!global_) fatal("cannot create the call counter");
    JSAutoRealm realm(cx_, global_);
    bool ok = JS_DefineDebuggerObject(cx_, global_);
    for (const CallLimit& limit : kCallLimits) {
      ok = ok && JS_DefineProperty(cx_, global_, limit.name, limit.value, 0);
    }
    JS::RootedValue ignored(cx_);
    if (!ok || !evaluate_utf8(cx_, "call-limits", kCallHookSource, &ignored)) {
      fatal("cannot create the call counter");
    }
  }

  bool watch(JS::HandleObject debuggee) {
    JSAutoRealm realm(cx_, global_);
    JS::RootedValueArray<1> args(cx_);
    args[0].setObject(*debuggee);
    JS::RootedValue ignored(cx_);
    return JS_WrapValue(cx_, args[0]) && JS_CallFunctionName(cx_, global_, "watch", args, &ignored);
  }

  void unwatch() {
    JSAutoRealm realm(cx_, global_);
    JS::RootedValue ignored(cx_);
    if (!JS_CallFunctionName(cx_, global_, "unwatch", JS::HandleValueArray::empty(), &ignored)) {
      fatal("cannot detach the call counter");
    }
  }

  // The message of the limit that stopped the evaluation, or nullptr.
  const char* exceeded() const {
    JSAutoRealm realm(cx_, global_);
    JS::RootedValue which(cx_);
    if (!JS_GetProperty(cx_, global_, "exceeded", &which)) {
      JS_ClearPendingException(cx_);
      return nullptr;
    }
    const int index = which.isInt32() ? which.toInt32() : 0;
    return index >= 1 && index <= static_cast<int>(std::size(kCallLimits))
               ? kCallLimits[index - 1].message
               : nullptr;
  }

 private:
  JSContext* cx_;
  JS::PersistentRootedObject global_;
};

// The one interpreter context of the process. Every evaluation gets new
// globals on it; the context itself holds no script state.
class Engine {
 public:
  Engine() {
    if (!JS_Init()) fatal("cannot initialise the interpreter");
    cx_ = JS_NewContext(kHeapLimit);  // the collected heap's ceiling
    if (!cx_) fatal("cannot create the interpreter context");
    JS_SetNativeStackQuota(cx_, stack_quota());
    JS::SetJobQueue(cx_, &jobs_);
    if (!JS::InitSelfHostedCode(cx_)) fatal("cannot initialise the interpreter's built-ins");
    JS_SetContextPrivate(cx_, this);
    JS_AddInterruptCallback(cx_, &Engine::on_interrupt);
    JS::SetOutOfMemoryCallback(cx_, &Engine::on_out_of_memory, this);
    watchdog_.emplace(cx_, requested_);
    limits_.emplace(cx_);
    next_global_.init(cx_);
  }

  ~Engine() {
    next_global_.reset();
    limits_.reset();
    watchdog_.reset();
    JS_DestroyContext(cx_);
    JS_ShutDown();
  }

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  shell::Result<std::string> execute(const std::string& code) {
    tidy();
    if (!next_global_ && !prepare()) return failure_to_start();
    JS::RootedObject global(cx_, next_global_);
    next_global_ = nullptr;
    const size_t resident = resident_bytes();
    watchdog_->arm(resident);
    auto outcome = evaluate(global, code);
    watchdog_->disarm();
    // A built-in that does not look for interrupts may have finished the
    // script past the bound; its result is refused all the same.
    if (outcome && requested_ != Stop::None) outcome = shell::Error{"Tivra: " + late_text()};
    requested_ = Stop::None;
    stopped_ = Stop::None;
    out_of_memory_ = false;
    JS_ClearPendingException(cx_);
    resident_before_ = resident;
    untidy_ = true;
    return outcome;
  }

  // Puts the last evaluation's global out of use and gets the next one
  // ready; nothing of the former reaches the latter.
  void tidy() {
    if (!untidy_) return;
    untidy_ = false;
    limits_->unwatch();
    // The last global is unreachable now. A call that grew the process has
    // its memory given back at once; the small garbage of short calls is
    // collected every so many calls. The interpreter alone would let dead
    // globals pile up: they weigh little on its heap.
    JS::ClearKeptObjects(cx_);
    const bool grew = resident_bytes() > resident_before_ + kCollectAfterGrowth;
    if (grew || ++calls_since_collection_ >= kCallsPerCollection) {
      calls_since_collection_ = 0;
      JS::PrepareForFullGC(cx_);
      JS::NonIncrementalGC(cx_, grew ? JS::GCOptions::Shrink : JS::GCOptions::Normal,
                           JS::GCReason::API);
    }
    if (!prepare()) JS_ClearPendingException(cx_);  // the next call tries again
  }

 private:
  static bool on_interrupt(JSContext* cx) {
    auto* engine = static_cast<Engine*>(JS_GetContextPrivate(cx));
    const Stop request = engine->requested_.load();
    if (request == Stop::None) return true;
    engine->stopped_ = request;
    return false;
  }

  static void on_out_of_memory(JSContext*, void* data) {
    static_cast<Engine*>(data)->out_of_memory_ = true;
  }

  // Takes the pending exception, if there is one, into `thrown`, and tells
  // whether it is the interpreter's own out-of-memory. That is the plain
  // string "out of memory", which a script may throw too, hence the mark set
  // by the callback.
  bool take_exception(JS::MutableHandleValue thrown, bool& out_of_memory) {
    out_of_memory = JS_IsThrowingOutOfMemory(cx_);
    thrown.setUndefined();
    const bool pending = JS_GetPendingException(cx_, thrown);
    JS_ClearPendingException(cx_);
    bool match = false;
    if (!out_of_memory && out_of_memory_ && thrown.isString() &&
        JS_StringEqualsAscii(cx_, thrown.toString(), kOutOfMemory, &match)) {
      out_of_memory = match;
    }
    return pending;
  }

  // A fresh global, its calls already counted, as next_global_.
  bool prepare() {
    JS::RootedObject global(cx_, new_global(cx_));
    if (!global || !limits_->watch(global)) return false;
    next_global_ = global;
    return true;
  }

  shell::Result<std::string> evaluate(JS::HandleObject global, const std::string& code) {
    JSAutoRealm realm(cx_, global);
    JS::RootedValue result(cx_);
    std::string text;
    if (evaluate_utf8(cx_, "tivra", code, &result)) {
      if (append_display(cx_, result, text)) return text;
      if (text.size() > kMaxDisplayBytes) return shell::Error{"Tivra: " + limit_text(kTooLong)};
    }
    return shell::Error{"Tivra: " + failure_text(*limits_)};
  }

  shell::Error failure_to_start() {
    const bool out_of_memory = JS_IsThrowingOutOfMemory(cx_);
    JS_ClearPendingException(cx_);
    return shell::Error{"Tivra: " + (out_of_memory ? limit_text(kOutOfMemory)
                                                   : std::string("InternalError: cannot "
                                                                 "create the script context"))};
  }

  std::string late_text() const {
    return limit_text(stop_message(requested_).value_or("evaluation stopped"));
  }

  // Why the evaluation ended early, when no exception of the script says so.
  std::optional<std::string> stop_text(const CallLimits& limits, bool out_of_memory) const {
    if (auto message = stop_message(stopped_)) return limit_text(*message);
    if (const char* message = limits.exceeded()) return limit_text(message);
    if (out_of_memory) return limit_text(kOutOfMemory);
    return std::nullopt;
  }

  std::string failure_text(const CallLimits& limits) {
    JS::RootedValue thrown(cx_);
    bool out_of_memory = false;
    const bool has_thrown = take_exception(&thrown, out_of_memory);
    if (auto text = stop_text(limits, out_of_memory)) return *text;
    if (!has_thrown) return limit_text("evaluation stopped");
    std::string text;
    if (append_display(cx_, thrown, text)) return text;
    if (text.size() > kMaxDisplayBytes) return limit_text(kTooLong);
    // Printing the thrown value failed in turn.
    take_exception(&thrown, out_of_memory);
    return stop_text(limits, out_of_memory).value_or("<error>");
  }

  JSContext* cx_ = nullptr;
  DroppedJobs jobs_;
  std::atomic<Stop> requested_{Stop::None};  // by the watchdog
  Stop stopped_ = Stop::None;                // the request that ended the evaluation
  bool out_of_memory_ = false;               // the heap ran out during this evaluation
  int calls_since_collection_ = 0;
  bool untidy_ = false;         // an evaluation ended since the last tidy()
  size_t resident_before_ = 0;  // the process's size when it began
  JS::PersistentRootedObject next_global_;
  std::optional<Watchdog> watchdog_;
  std::optional<CallLimits> limits_;
};

// The interpreter lives on the thread of the first call and is torn down when
// that thread ends (for the main thread: at exit, before the interpreter's
// own library is unloaded).
Engine& engine() {
  static const std::thread::id owner = std::this_thread::get_id();
  if (std::this_thread::get_id() != owner) {
    fatal("tivra_execute called off the thread that owns the interpreter");
  }
  thread_local Engine instance;
  return instance;
}

}  // namespace

shell::Result<std::string> tivra_execute(const std::string& code) { return engine().execute(code); }

void tivra_tidy() { engine().tidy(); }

}  // namespace kalmora
