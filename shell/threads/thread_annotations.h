#pragma once
// Clang's thread-safety attributes: built with clang, -Wthread-safety finds a
// guarded value reached without its lock, a lock taken out of the declared
// order, or a function called while holding a lock it takes itself. Other
// compilers see nothing of them. Prefixed, since the script interpreter's
// headers define the plain names differently.

#if defined(__clang__)
#define KALMORA_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define KALMORA_THREAD_ATTRIBUTE(x)
#endif

#define KALMORA_CAPABILITY(name) KALMORA_THREAD_ATTRIBUTE(capability(name))
#define KALMORA_SCOPED_CAPABILITY KALMORA_THREAD_ATTRIBUTE(scoped_lockable)
#define KALMORA_GUARDED_BY(x) KALMORA_THREAD_ATTRIBUTE(guarded_by(x))
#define KALMORA_ACQUIRED_AFTER(...) KALMORA_THREAD_ATTRIBUTE(acquired_after(__VA_ARGS__))
#define KALMORA_REQUIRES(...) KALMORA_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define KALMORA_ACQUIRE(...) KALMORA_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define KALMORA_RELEASE(...) KALMORA_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define KALMORA_EXCLUDES(...) KALMORA_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// For the few accessors that reach a guarded value on behalf of a guard.
#define KALMORA_NO_THREAD_SAFETY_ANALYSIS KALMORA_THREAD_ATTRIBUTE(no_thread_safety_analysis)
