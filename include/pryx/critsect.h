// Critical sections: a mutual-exclusion lock owned by one thread at a time,
// which the owner may enter again (nesting) unless RTCRITSECT_F_NO_NESTING is
// given. Uncontended entry and leave are one atomic operation each; waiters
// sleep on an auto-reset event. The record lives in the caller's memory and
// may be a constant-initialised global (RTCRITSECT_INITIALIZER) that is then
// set up with RTCritSectInit before use.
#pragma once

#include <pryx/semaphore.h>
#include <pryx/thread.h>

// Lock-order checking is not part of this runtime; the class handle only
// keeps the signature of RTCritSectInitEx.
typedef struct RTLOCKVALCLASSINT *RTLOCKVALCLASS;
inline constexpr RTLOCKVALCLASS NIL_RTLOCKVALCLASS = nullptr;
inline constexpr uint32_t RTLOCKVAL_SUB_CLASS_NONE = 1;

inline constexpr uint32_t RTCRITSECT_MAGIC = 0x19790326;
inline constexpr uint32_t RTCRITSECT_MAGIC_DEAD = 0xe686fcd9;

// Flags of RTCritSectInitEx (above 0x1f: ERR_INVALID_PARAMETER; 0x10 is ignored).
inline constexpr uint32_t RTCRITSECT_F_NO_NESTING = 0x1;     // the owner may not enter again (ERR_SEM_NESTED)
inline constexpr uint32_t RTCRITSECT_F_NO_LOCK_VAL = 0x2;    // keep out of lock-order checking
inline constexpr uint32_t RTCRITSECT_F_BOOTSTRAP_HACK = 0x4; // usable before the runtime is initialised
inline constexpr uint32_t RTCRITSECT_F_NOP = 0x8;            // every operation succeeds without locking

struct RTCRITSECT
{
    uint32_t u32Magic;                 // RTCRITSECT_MAGIC while usable
    int32_t cLockers;                  // -1 free, 0 owned, n owned with n waiters
    RTNATIVETHREAD NativeThreadOwner;  // NIL_RTNATIVETHREAD when free
    int32_t cNestings;
    uint32_t fFlags;
    RTSEMEVENT EventSem;               // wakes one waiter per leave
    void *pValidatorRec;               // always null here
};
typedef RTCRITSECT *PRTCRITSECT;

// A not yet initialised record for static storage.
inline constexpr RTCRITSECT RTCRITSECT_INITIALIZER = { 0, -1, NIL_RTNATIVETHREAD, 0, 0, NIL_RTSEMEVENT, nullptr };

// RTCritSectInitEx with flags 0 and the name "RTCritSect".
int RTCritSectInit(PRTCRITSECT pCritSect);
// Initialises the record (its old content is ignored). hClass, uSubClass and
// pszName are for lock-order checking and are not used. ERR_INVALID_PARAMETER
// for bad flags; a failure to create the wake-up event is returned and leaves
// the record unusable.
int RTCritSectInitEx(PRTCRITSECT pCritSect, uint32_t fFlags, RTLOCKVALCLASS hClass, uint32_t uSubClass,
                     const char *pszName);
// Enters, waiting without time limit. ERR_SEM_NESTED when the owner enters a
// RTCRITSECT_F_NO_NESTING section again; ERR_SEM_DESTROYED when the section
// is (or gets, while waiting) deleted.
int RTCritSectEnter(PRTCRITSECT pCritSect);
// Enters only when that is possible at once: ERR_SEM_BUSY when another thread
// owns it; ERR_SEM_NESTED as for RTCritSectEnter.
int RTCritSectTryEnter(PRTCRITSECT pCritSect);
// Leaves once; the last leave of the owner frees the section and wakes one
// waiter. ERR_NOT_OWNER when the caller does not own it.
int RTCritSectLeave(PRTCRITSECT pCritSect);
// Deletes the section: waiters wake up with ERR_SEM_DESTROYED and the event is
// destroyed. The record may be initialised again afterwards.
int RTCritSectDelete(PRTCRITSECT pCritSect);

// Whether the calling thread owns the section.
bool RTCritSectIsOwner(PRTCRITSECT pCritSect);
// Whether the section is initialised (and not deleted).
inline bool RTCritSectIsInitialized(PRTCRITSECT pCritSect)
{
    return __atomic_load_n(&pCritSect->u32Magic, __ATOMIC_RELAXED) == RTCRITSECT_MAGIC;
}
