// Threads: creation checks, waits with time limits, the user event, exit
// status, the registry, reference counting, priorities, names and COM.
#include <gtest/gtest.h>

#include <pryx/err.h>
#include <pryx/initterm.h>
#include <pryx/mem.h>
#include <pryx/semaphore.h>
#include <pryx/thread.h>

#include "internal/thread.h"
#include <pryx/win.h>
#include "tst-win.h"

#include <atomic>
#include <string>
#include <vector>

namespace {

using tstwin::WaitUntil;

const auto *g_pEnv = ::testing::AddGlobalTestEnvironment(new tstwin::RuntimeEnv);

// A thread that blocks until released and then returns rcExit.
struct Gate
{
    RTSEMEVENTMULTI hRelease = NIL_RTSEMEVENTMULTI;
    RTSEMEVENTMULTI hEnded = NIL_RTSEMEVENTMULTI; // signalled just before the function returns
    int rcExit = 0;
    Gate()
    {
        EXPECT_EQ(RTSemEventMultiCreate(&hRelease), SUCCESS);
        EXPECT_EQ(RTSemEventMultiCreate(&hEnded), SUCCESS);
    }
    ~Gate()
    {
        RTSemEventMultiDestroy(hRelease);
        RTSemEventMultiDestroy(hEnded);
    }
};

int GateThread(RTTHREAD, void *pvUser)
{
    Gate *pGate = (Gate *)pvUser;
    RTSemEventMultiWait(pGate->hRelease, RT_INDEFINITE_WAIT);
    RTSemEventMultiSignal(pGate->hEnded);
    return pGate->rcExit;
}

int ReturnUser(RTTHREAD, void *pvUser)
{
    return (int)(intptr_t)pvUser;
}

// Every test leaves the registry as it found it. A thread's end is signalled
// before it leaves the registry, so the check waits for the stragglers.
class Thread : public ::testing::Test
{
protected:
    void SetUp() override { m_cRegistered = rtThreadRegistryCount(); }
    void TearDown() override
    {
        EXPECT_TRUE(WaitUntil([this] { return rtThreadRegistryCount() == m_cRegistered; }));
    }
    uint32_t m_cRegistered = 0;
};

} // namespace

TEST_F(Thread, InitIsDoneOnce)
{
    EXPECT_TRUE(rtThreadIsInitialized());
    EXPECT_EQ(rtThreadInit(), INF_ALREADY_INITIALIZED);
}

TEST_F(Thread, MainThreadIsAdopted)
{
    RTTHREAD hSelf = RTThreadSelf();
    ASSERT_NE(hSelf, NIL_RTTHREAD);
    EXPECT_STREQ(RTThreadSelfName(), "main");
    EXPECT_STREQ(RTThreadGetName(hSelf), "main");
    EXPECT_EQ(RTThreadNativeSelf(), (RTNATIVETHREAD)GetCurrentThreadId());
    EXPECT_EQ(RTThreadGetNative(hSelf), RTThreadNativeSelf());
    EXPECT_EQ(hSelf->fIntFlags & (RTTHREADINT_FLAGS_ALIEN | RTTHREADINT_FLAGS_MAIN | RTTHREADINT_FLAGS_IN_TREE),
              RTTHREADINT_FLAGS_ALIEN | RTTHREADINT_FLAGS_MAIN | RTTHREADINT_FLAGS_IN_TREE);
    EXPECT_EQ(hSelf->enmType, RTTHREADTYPE_DEFAULT);
    EXPECT_EQ(rtThreadGetState(hSelf), RTTHREADSTATE_RUNNING);
    // Adopted threads are not waitable; only the thread's own reference is left.
    EXPECT_EQ(hSelf->cRefs, 1u);
    EXPECT_EQ(RTThreadWait(hSelf, 0, nullptr), ERR_THREAD_NOT_WAITABLE);

    PRTTHREADINT pFound = rtThreadGetByNative(RTThreadNativeSelf());
    EXPECT_EQ(pFound, hSelf);
    if (pFound)
        rtThreadRelease(pFound);
}

TEST_F(Thread, CreateChecksItsArguments)
{
    static char s_achFake[64];
    struct
    {
        PRTTHREAD pThread;
        PFNRTTHREAD pfn;
        size_t cbStack;
        uint32_t enmType;
        uint32_t fFlags;
        const char *pszName;
        int rc;
    } const s_aCases[] = {
        { nullptr, nullptr, 0, RTTHREADTYPE_DEFAULT, 0, "tst", ERR_INVALID_POINTER },
        { (PRTTHREAD)0x10, ReturnUser, 0, RTTHREADTYPE_DEFAULT, 0, "tst", ERR_INVALID_POINTER },
        { nullptr, ReturnUser, 0, RTTHREADTYPE_DEFAULT, 0, "", ERR_INVALID_PARAMETER },
        { nullptr, ReturnUser, 0, RTTHREADTYPE_DEFAULT, 0, nullptr, ERR_INVALID_PARAMETER },
        { nullptr, ReturnUser, 0, RTTHREADTYPE_DEFAULT, 0, "0123456789abcdef", ERR_INVALID_PARAMETER },
        { nullptr, ReturnUser, 0, RTTHREADTYPE_END, 0, "tst", ERR_INVALID_PARAMETER },
        { nullptr, ReturnUser, 0, RTTHREADTYPE_DEFAULT, 0x10, "tst", ERR_INVALID_FLAGS },
        { (PRTTHREAD)s_achFake, ReturnUser, ~(size_t)0, RTTHREADTYPE_DEFAULT, 0, "tst", ERR_INVALID_PARAMETER },
    };
    uint32_t const cBefore = rtThreadRegistryCount();
    for (auto const &Case : s_aCases)
    {
        SCOPED_TRACE(Case.rc);
        if (Case.pThread == (PRTTHREAD)s_achFake)
            *Case.pThread = (RTTHREAD)s_achFake;
        EXPECT_EQ(RTThreadCreate(Case.pThread, Case.pfn, nullptr, Case.cbStack, (RTTHREADTYPE)Case.enmType,
                                 Case.fFlags, Case.pszName),
                  Case.rc);
        // A failed creation leaves the caller's handle alone.
        if (Case.pThread == (PRTTHREAD)s_achFake)
        {
            EXPECT_EQ(*Case.pThread, (RTTHREAD)s_achFake);
        }
    }
    EXPECT_EQ(rtThreadRegistryCount(), cBefore);
}

TEST_F(Thread, ExitStatusAndStackSizes)
{
    struct
    {
        int rcExit;
        size_t cbStack;
        uint32_t fFlags;
    } const s_aCases[] = {
        { 0, 0, 0 },
        { -1234, 65536, 0 },
        { 77, 65536 * 4, RTTHREADFLAGS_NO_SIGNALS },
        { ERR_SEM_DESTROYED, 100000, 0 },
        { INT32_MAX, 0, 0 },
    };
    for (auto const &Case : s_aCases)
    {
        SCOPED_TRACE(Case.rcExit);
        RTTHREAD hThread = NIL_RTTHREAD;
        ASSERT_EQ(RTThreadCreate(&hThread, ReturnUser, (void *)(intptr_t)Case.rcExit, Case.cbStack,
                                 RTTHREADTYPE_DEFAULT, RTTHREADFLAGS_WAITABLE | Case.fFlags, "tstExit"),
                  SUCCESS);
        int rcThread = ERR_INTERNAL_ERROR;
        EXPECT_EQ(RTThreadWait(hThread, RT_INDEFINITE_WAIT, &rcThread), SUCCESS);
        EXPECT_EQ(rcThread, Case.rcExit);
    }
}

TEST_F(Thread, WaitTimesOutThenSucceeds)
{
    Gate G;
    G.rcExit = 4242;
    RTTHREAD hThread = NIL_RTTHREAD;
    ASSERT_EQ(RTThreadCreate(&hThread, GateThread, &G, 0, RTTHREADTYPE_DEFAULT, RTTHREADFLAGS_WAITABLE, "tstWait"),
              SUCCESS);
    int rcThread = 1;
    EXPECT_EQ(RTThreadWait(hThread, 0, &rcThread), ERR_TIMEOUT);
    EXPECT_EQ(RTThreadWait(hThread, 50, &rcThread), ERR_TIMEOUT);
    EXPECT_EQ(rcThread, 1);
    // The failed waits kept the waiter's reference.
    EXPECT_EQ(hThread->cRefs, 2u);
    EXPECT_EQ(hThread->rcThread, ERR_THREAD_RUNNING);
    EXPECT_TRUE(WaitUntil([hThread] { return rtThreadGetState(hThread) == RTTHREADSTATE_EVENT_MULTI; }));

    ASSERT_EQ(RTSemEventMultiSignal(G.hRelease), SUCCESS);
    EXPECT_EQ(RTThreadWait(hThread, 30000, &rcThread), SUCCESS);
    EXPECT_EQ(rcThread, 4242);
}

TEST_F(Thread, EndedThreadStaysValidUntilWaited)
{
    Gate G;
    G.rcExit = 9;
    RTTHREAD hThread = NIL_RTTHREAD;
    ASSERT_EQ(RTThreadCreate(&hThread, GateThread, &G, 0, RTTHREADTYPE_DEFAULT, RTTHREADFLAGS_WAITABLE, "tstEnded"),
              SUCCESS);
    RTNATIVETHREAD const NativeThread = RTThreadGetNative(hThread);
    ASSERT_NE(NativeThread, NIL_RTNATIVETHREAD);
    ASSERT_EQ(RTSemEventMultiSignal(G.hRelease), SUCCESS);
    ASSERT_TRUE(WaitUntil([&] { return hThread->cRefs == 1; }));

    // Ended: out of the registry, terminated, status recorded, handle alive.
    EXPECT_EQ(rtThreadGetState(hThread), RTTHREADSTATE_TERMINATED);
    EXPECT_TRUE(hThread->fIntFlags & RTTHREADINT_FLAGS_TERMINATED);
    EXPECT_FALSE(hThread->fIntFlags & RTTHREADINT_FLAGS_IN_TREE);
    EXPECT_EQ(hThread->rcThread, 9);
    EXPECT_STREQ(RTThreadGetName(hThread), "tstEnded");
    EXPECT_EQ(rtThreadGetByNative(NativeThread), nullptr);
    EXPECT_EQ(RTThreadUserSignal(hThread), SUCCESS);

    // A temporary reference comes and goes.
    PRTTHREADINT pRef = rtThreadGet(hThread);
    ASSERT_EQ(pRef, hThread);
    EXPECT_EQ(hThread->cRefs, 2u);
    EXPECT_EQ(rtThreadRelease(pRef), 1u);

    int rcThread = 0;
    EXPECT_EQ(RTThreadWait(hThread, 0, &rcThread), SUCCESS);
    EXPECT_EQ(rcThread, 9);
}

TEST_F(Thread, NotWaitable)
{
    Gate G;
    RTTHREAD hThread = NIL_RTTHREAD;
    ASSERT_EQ(RTThreadCreate(&hThread, GateThread, &G, 0, RTTHREADTYPE_DEFAULT, 0, "tstNoWait"), SUCCESS);
    // Only the thread's own reference: the handle lives as long as it runs.
    EXPECT_EQ(hThread->cRefs, 1u);
    EXPECT_EQ(RTThreadWait(hThread, 0, nullptr), ERR_THREAD_NOT_WAITABLE);
    EXPECT_EQ(RTThreadWait(hThread, RT_INDEFINITE_WAIT, nullptr), ERR_THREAD_NOT_WAITABLE);
    ASSERT_EQ(RTSemEventMultiSignal(G.hRelease), SUCCESS);
    EXPECT_EQ(RTSemEventMultiWait(G.hEnded, 30000), SUCCESS);
}

TEST_F(Thread, InvalidHandles)
{
    alignas(8) static uint32_t s_au32Bogus[32] = { 0x12345678 };
    for (RTTHREAD h : { NIL_RTTHREAD, (RTTHREAD)0x20, (RTTHREAD)s_au32Bogus, (RTTHREAD)~(uintptr_t)0x10 })
    {
        EXPECT_EQ(RTThreadWait(h, 0, nullptr), ERR_INVALID_HANDLE);
        EXPECT_EQ(RTThreadUserSignal(h), ERR_INVALID_HANDLE);
        EXPECT_EQ(RTThreadUserWait(h, 0), ERR_INVALID_HANDLE);
        EXPECT_EQ(RTThreadUserReset(h), ERR_INVALID_HANDLE);
        EXPECT_EQ(RTThreadGetName(h), nullptr);
        EXPECT_EQ(RTThreadGetNative(h), NIL_RTNATIVETHREAD);
    }
}

namespace {

struct Handshake
{
    RTSEMEVENTMULTI hStop = NIL_RTSEMEVENTMULTI;
    std::string strSelfName;
    std::string strDescription;
    RTTHREAD hSeenSelf = NIL_RTTHREAD;
    bool fFoundInRegistry = false;
};

// Reports what it sees of itself, signals "up", then waits to be told to stop.
int HandshakeThread(RTTHREAD hSelf, void *pvUser)
{
    Handshake *pHs = (Handshake *)pvUser;
    pHs->hSeenSelf = RTThreadSelf();
    pHs->strSelfName = RTThreadSelfName() ? RTThreadSelfName() : "";
    PRTTHREADINT pFound = rtThreadGetByNative(RTThreadNativeSelf());
    pHs->fFoundInRegistry = pFound == hSelf;
    if (pFound)
        rtThreadRelease(pFound);
    typedef HRESULT(WINAPI * PFNGETTHREADDESCRIPTION)(HANDLE, PWSTR *);
    PFNGETTHREADDESCRIPTION pfnGetThreadDescription = (PFNGETTHREADDESCRIPTION)(void *)GetProcAddress(
        GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription");
    PWSTR pwszDesc = nullptr;
    if (pfnGetThreadDescription && SUCCEEDED(pfnGetThreadDescription(GetCurrentThread(), &pwszDesc)) && pwszDesc)
    {
        for (PCWSTR pwc = pwszDesc; *pwc; pwc++)
            pHs->strDescription += (char)*pwc;
        LocalFree(pwszDesc);
    }
    int rc = RTThreadUserSignal(hSelf);
    if (rc == SUCCESS)
        rc = RTSemEventMultiWait(pHs->hStop, RT_INDEFINITE_WAIT);
    return rc;
}

} // namespace

TEST_F(Thread, UserEventHandshakeAndNames)
{
    Handshake Hs;
    ASSERT_EQ(RTSemEventMultiCreate(&Hs.hStop), SUCCESS);
    RTTHREAD hThread = NIL_RTTHREAD;
    // A 15-character name is kept whole.
    ASSERT_EQ(RTThreadCreate(&hThread, HandshakeThread, &Hs, 0, RTTHREADTYPE_DEFAULT, RTTHREADFLAGS_WAITABLE,
                             "tstHandshake15c"),
              SUCCESS);
    ASSERT_EQ(RTThreadUserWait(hThread, 5000), SUCCESS);
    EXPECT_EQ(Hs.hSeenSelf, hThread);
    EXPECT_EQ(Hs.strSelfName, "tstHandshake15c");
    EXPECT_EQ(Hs.strDescription, "tstHandshake15c");
    EXPECT_TRUE(Hs.fFoundInRegistry);

    // Manual reset: every later wait returns at once, until reset.
    EXPECT_EQ(RTThreadUserWait(hThread, 0), SUCCESS);
    EXPECT_EQ(RTThreadUserWait(hThread, RT_INDEFINITE_WAIT), SUCCESS);
    EXPECT_EQ(RTThreadUserReset(hThread), SUCCESS);
    EXPECT_EQ(RTThreadUserWait(hThread, 0), ERR_TIMEOUT);
    EXPECT_EQ(RTThreadUserWait(hThread, 20), ERR_TIMEOUT);

    ASSERT_EQ(RTSemEventMultiSignal(Hs.hStop), SUCCESS);
    int rcThread = ERR_INTERNAL_ERROR;
    EXPECT_EQ(RTThreadWait(hThread, 30000, &rcThread), SUCCESS);
    EXPECT_EQ(rcThread, SUCCESS);
    EXPECT_EQ(RTSemEventMultiDestroy(Hs.hStop), SUCCESS);
}

namespace {

struct PriorityProbe
{
    int iPriority = 0x7fffffff;
};

int PriorityThread(RTTHREAD, void *pvUser)
{
    ((PriorityProbe *)pvUser)->iPriority = GetThreadPriority(GetCurrentThread());
    return SUCCESS;
}

} // namespace

TEST_F(Thread, PriorityFollowsTheType)
{
    struct
    {
        RTTHREADTYPE enmType;
        int iPriority;
    } const s_aCases[] = {
        { RTTHREADTYPE_UNSPECIFIED, THREAD_PRIORITY_BELOW_NORMAL },
        { RTTHREADTYPE_INFREQUENT, THREAD_PRIORITY_LOWEST },
        { RTTHREADTYPE_BACKGROUND, THREAD_PRIORITY_BELOW_NORMAL },
        { RTTHREADTYPE_WORKER, THREAD_PRIORITY_NORMAL },
        { RTTHREADTYPE_DEFAULT, THREAD_PRIORITY_NORMAL },
        { RTTHREADTYPE_GUI, THREAD_PRIORITY_NORMAL },
        { RTTHREADTYPE_MAIN_WORKER, THREAD_PRIORITY_NORMAL },
        { RTTHREADTYPE_IO_HELPER, THREAD_PRIORITY_NORMAL },
        { RTTHREADTYPE_DEBUGGER, THREAD_PRIORITY_ABOVE_NORMAL },
        { RTTHREADTYPE_MSG_PUMP, THREAD_PRIORITY_ABOVE_NORMAL },
        { RTTHREADTYPE_IO, THREAD_PRIORITY_HIGHEST },
        { RTTHREADTYPE_TIMER, THREAD_PRIORITY_HIGHEST },
    };
    for (auto const &Case : s_aCases)
    {
        SCOPED_TRACE(Case.enmType);
        PriorityProbe Probe;
        RTTHREAD hThread = NIL_RTTHREAD;
        ASSERT_EQ(RTThreadCreate(&hThread, PriorityThread, &Probe, 0, Case.enmType, RTTHREADFLAGS_WAITABLE, "tstPrio"),
                  SUCCESS);
        EXPECT_EQ(RTThreadWait(hThread, 30000, nullptr), SUCCESS);
        EXPECT_EQ(Probe.iPriority, Case.iPriority);
    }
}

namespace {

struct RegistryRun
{
    RTSEMEVENTMULTI hRelease = NIL_RTSEMEVENTMULTI;
    std::atomic<int> cFound{ 0 };
    std::atomic<int> cUp{ 0 };
};

int RegistryThread(RTTHREAD hSelf, void *pvUser)
{
    RegistryRun *pRun = (RegistryRun *)pvUser;
    PRTTHREADINT pFound = rtThreadGetByNative(RTThreadNativeSelf());
    if (pFound == hSelf && RTThreadGetNative(hSelf) == RTThreadNativeSelf())
        pRun->cFound++;
    if (pFound)
        rtThreadRelease(pFound);
    pRun->cUp++;
    return RTSemEventMultiWait(pRun->hRelease, RT_INDEFINITE_WAIT);
}

} // namespace

TEST_F(Thread, RegistryTracksManyThreads)
{
    RegistryRun Run;
    ASSERT_EQ(RTSemEventMultiCreate(&Run.hRelease), SUCCESS);
    uint32_t const cBefore = rtThreadRegistryCount();
    uint32_t const cIoBefore = rtThreadRegistryTypeCount(RTTHREADTYPE_IO);
    int const cThreads = 64;
    std::vector<RTTHREAD> aThreads(cThreads, NIL_RTTHREAD);
    for (int i = 0; i < cThreads; i++)
        ASSERT_EQ(RTThreadCreate(&aThreads[i], RegistryThread, &Run, 0,
                                 (i & 1) ? RTTHREADTYPE_IO : RTTHREADTYPE_DEFAULT, RTTHREADFLAGS_WAITABLE, "tstReg"),
                  SUCCESS);
    ASSERT_TRUE(WaitUntil([&] { return Run.cUp.load() == cThreads; }));
    EXPECT_EQ(Run.cFound.load(), cThreads);
    EXPECT_EQ(rtThreadRegistryCount(), cBefore + cThreads);
    EXPECT_EQ(rtThreadRegistryTypeCount(RTTHREADTYPE_IO), cIoBefore + cThreads / 2);
    for (RTTHREAD h : aThreads)
    {
        PRTTHREADINT pFound = rtThreadGetByNative(RTThreadGetNative(h));
        EXPECT_EQ(pFound, h);
        if (pFound)
            rtThreadRelease(pFound);
    }

    // End them in an order unlike the creation order, to exercise removal.
    ASSERT_EQ(RTSemEventMultiSignal(Run.hRelease), SUCCESS);
    for (int i = 0; i < cThreads; i++)
    {
        RTTHREAD h = aThreads[(i * 37) % cThreads];
        EXPECT_EQ(RTThreadWait(h, 30000, nullptr), SUCCESS);
    }
    // The end is signalled before the thread leaves the registry.
    EXPECT_TRUE(WaitUntil([&] { return rtThreadRegistryCount() == cBefore; }));
    EXPECT_TRUE(WaitUntil([&] { return rtThreadRegistryTypeCount(RTTHREADTYPE_IO) == cIoBefore; }));
    PRTTHREADINT pMain = rtThreadGetByNative(RTThreadNativeSelf());
    EXPECT_EQ(pMain, RTThreadSelf());
    if (pMain)
        rtThreadRelease(pMain);
    EXPECT_EQ(RTSemEventMultiDestroy(Run.hRelease), SUCCESS);
}

namespace {

DWORD WINAPI AlienThread(LPVOID pvUser)
{
    std::atomic<int> *pcState = (std::atomic<int> *)pvUser;
    // A thread the runtime did not create is unknown until it is adopted.
    *pcState = RTThreadSelf() == NIL_RTTHREAD && RTThreadSelfName() == nullptr ? 1 : -1;
    if (*pcState == 1 && rtThreadAdopt(RTTHREADTYPE_GUI, 0, 0, "alien") == SUCCESS
        && RTThreadSelf() != NIL_RTTHREAD && (RTThreadSelf()->fIntFlags & RTTHREADINT_FLAGS_ALIEN)
        && RTThreadSelfName() && std::string(RTThreadSelfName()) == "alien")
        *pcState = 2;
    return 0;
}

} // namespace

TEST_F(Thread, AdoptedThreadAndStaleRegistration)
{
    std::atomic<int> iState{ 0 };
    DWORD idThread = 0;
    HANDLE hNative = CreateThread(nullptr, 0, AlienThread, &iState, 0, &idThread);
    ASSERT_NE(hNative, nullptr);
    ASSERT_EQ(WaitForSingleObject(hNative, 30000), WAIT_OBJECT_0);
    CloseHandle(hNative);
    EXPECT_EQ(iState.load(), 2);

    // Nobody knows that an adopted thread ended, so its record stays
    // registered under its ID...
    PRTTHREADINT pStale = rtThreadGetByNative(idThread);
    ASSERT_NE(pStale, nullptr);
    EXPECT_STREQ(pStale->szName, "alien");
    EXPECT_EQ(pStale->enmType, RTTHREADTYPE_GUI);
    EXPECT_EQ(pStale->cRefs, 2u); // the thread's and our lookup's
    uint32_t const cWithStale = rtThreadRegistryCount();

    // ...until another thread registers with the same ID: the stale record
    // goes, and with it the reference its thread could not drop.
    PRTTHREADINT pNew = (PRTTHREADINT)RTMemAllocZTag(sizeof(RTTHREADINT), "tests/win/tst-thread");
    ASSERT_NE(pNew, nullptr);
    pNew->u32Magic = RTTHREADINT_MAGIC;
    pNew->cRefs = 1;
    pNew->hThread = ~(uintptr_t)0;
    pNew->enmType = RTTHREADTYPE_DEFAULT;
    rtThreadInsert(pNew, idThread);
    EXPECT_EQ(rtThreadRegistryCount(), cWithStale);
    EXPECT_FALSE(pStale->fIntFlags & RTTHREADINT_FLAGS_IN_TREE);
    EXPECT_EQ(pStale->cRefs, 1u);
    PRTTHREADINT pFound = rtThreadGetByNative(idThread);
    EXPECT_EQ(pFound, pNew);
    if (pFound)
        rtThreadRelease(pFound);

    // The last references destroy both; destroying unregisters.
    EXPECT_EQ(rtThreadRelease(pStale), 0u);
    EXPECT_EQ(rtThreadRelease(pNew), 0u);
    EXPECT_EQ(rtThreadRegistryCount(), cWithStale - 1);
    EXPECT_EQ(rtThreadGetByNative(idThread), nullptr);
}

namespace {

typedef HRESULT(WINAPI *PFNCOINITEX)(LPVOID, DWORD);
// From objbase.h, which the lean Windows headers leave out.
constexpr DWORD kCoInitMultiThreaded = 0x0;
constexpr DWORD kCoInitApartmentThreaded = 0x2;
typedef void(WINAPI *PFNCOUNINIT)(void);

struct ComProbe
{
    HRESULT hrcMta = E_FAIL;
    HRESULT hrcSta = E_FAIL;
};

// Asks for each apartment kind once and undoes what it got.
int ComThread(RTTHREAD, void *pvUser)
{
    ComProbe *pProbe = (ComProbe *)pvUser;
    HMODULE hOle32 = GetModuleHandleW(L"ole32.dll");
    if (!hOle32)
        return ERR_NOT_FOUND;
    PFNCOINITEX pfnCoInitializeEx = (PFNCOINITEX)(void *)GetProcAddress(hOle32, "CoInitializeEx");
    PFNCOUNINIT pfnCoUninitialize = (PFNCOUNINIT)(void *)GetProcAddress(hOle32, "CoUninitialize");
    pProbe->hrcMta = pfnCoInitializeEx(nullptr, kCoInitMultiThreaded);
    if (SUCCEEDED(pProbe->hrcMta))
        pfnCoUninitialize();
    pProbe->hrcSta = pfnCoInitializeEx(nullptr, kCoInitApartmentThreaded);
    if (SUCCEEDED(pProbe->hrcSta))
        pfnCoUninitialize();
    return SUCCESS;
}

} // namespace

TEST_F(Thread, ComOnlyWhenAsked)
{
    // Nothing so far needed COM, so the runtime has not loaded ole32.
    EXPECT_EQ(GetModuleHandleW(L"ole32.dll"), nullptr);
    RTTHREAD hThread = NIL_RTTHREAD;
    ASSERT_EQ(RTThreadCreate(&hThread, ReturnUser, nullptr, 0, RTTHREADTYPE_DEFAULT, RTTHREADFLAGS_WAITABLE, "tstNoCom"),
              SUCCESS);
    EXPECT_EQ(RTThreadWait(hThread, 30000, nullptr), SUCCESS);
    EXPECT_EQ(GetModuleHandleW(L"ole32.dll"), nullptr);

    struct
    {
        uint32_t fFlags;
        HRESULT hrcMta;
        HRESULT hrcSta;
    } const s_aCases[] = {
        // Already in the multi-threaded apartment: joining it again is S_FALSE.
        { RTTHREADFLAGS_COM_MTA, S_FALSE, RPC_E_CHANGED_MODE },
        { RTTHREADFLAGS_COM_STA, RPC_E_CHANGED_MODE, S_FALSE },
    };
    for (auto const &Case : s_aCases)
    {
        SCOPED_TRACE(Case.fFlags);
        ComProbe Probe;
        ASSERT_EQ(RTThreadCreate(&hThread, ComThread, &Probe, 0, RTTHREADTYPE_DEFAULT,
                                 RTTHREADFLAGS_WAITABLE | Case.fFlags, "tstCom"),
                  SUCCESS);
        int rcThread = ERR_INTERNAL_ERROR;
        EXPECT_EQ(RTThreadWait(hThread, 30000, &rcThread), SUCCESS);
        EXPECT_EQ(rcThread, SUCCESS);
        EXPECT_EQ(Probe.hrcMta, Case.hrcMta);
        EXPECT_EQ(Probe.hrcSta, Case.hrcSta);
    }
    EXPECT_NE(GetModuleHandleW(L"ole32.dll"), nullptr);
}

namespace {

using tstwin::IsWine;

// The COM and OLE initialisation counters of the thread's OLE data, at the
// offsets where Windows keeps them (what the runtime balances at thread end).
struct OleCounters
{
    bool fHaveData = false;
    DWORD cComInits = 0;
    DWORD cOleInits = 0;
    DWORD au32Raw[12] = {};
};

TEB *CurrentTeb()
{
    TEB *pTeb;
#if defined(__x86_64__)
    __asm__("movq %%gs:0x30, %0" : "=r"(pTeb));
#else
    __asm__("movl %%fs:0x18, %0" : "=r"(pTeb));
#endif
    return pTeb;
}

int OleCountersThread(RTTHREAD, void *pvUser)
{
    OleCounters *pCounters = (OleCounters *)pvUser;
    DWORD const *pu32 = (DWORD const *)CurrentTeb()->ReservedForOle;
    pCounters->fHaveData = pu32 != nullptr;
    if (pu32)
    {
        pCounters->cComInits = pu32[sizeof(void *) == 4 ? 6 : 10];
        pCounters->cOleInits = pu32[sizeof(void *) == 4 ? 7 : 11];
        for (unsigned i = 0; i < RT_ELEMENTS(pCounters->au32Raw); i++)
            pCounters->au32Raw[i] = pu32[i];
    }
    return SUCCESS;
}

} // namespace

// Windows counts the thread's CoInitializeEx calls at offset 0x18 of its OLE
// data (x86; 0x28 on x64). Wine's record is laid out differently (its count
// sits at 0x14; 0x20 on x64),
// so there the runtime's balancing at thread end reads other fields; the
// sanity limits keep that from doing more than one extra CoUninitialize.
TEST_F(Thread, ComInitCounterLayout)
{
    OleCounters Counters;
    RTTHREAD hThread = NIL_RTTHREAD;
    ASSERT_EQ(RTThreadCreate(&hThread, OleCountersThread, &Counters, 0, RTTHREADTYPE_DEFAULT,
                             RTTHREADFLAGS_WAITABLE | RTTHREADFLAGS_COM_MTA, "tstOleData"),
              SUCCESS);
    EXPECT_EQ(RTThreadWait(hThread, 30000, nullptr), SUCCESS);
    ASSERT_TRUE(Counters.fHaveData);
    if (IsWine() && Counters.cComInits != 1)
    {
        EXPECT_EQ(Counters.au32Raw[sizeof(void *) == 4 ? 5 : 8], 1u); // Wine: inits at 0x14 (x64: 0x20)
        GTEST_SKIP() << "Wine keeps its COM init count elsewhere than Windows";
    }
    EXPECT_EQ(Counters.cComInits, 1u);
    EXPECT_EQ(Counters.cOleInits, 0u);
}

namespace {

struct NamingSeen
{
    std::atomic<int> cRaised{ 0 };
    std::atomic<int> cGoodArgs{ 0 };
    std::string strName;
};
NamingSeen g_NamingSeen;

// Looks at the naming exception on its way and leaves it to the runtime's
// handler, which continues execution.
LONG CALLBACK WatchNamingXcpt(PEXCEPTION_POINTERS pXcptPtrs)
{
    EXCEPTION_RECORD const *pRec = pXcptPtrs->ExceptionRecord;
    if (pRec->ExceptionCode != 0x406d1388)
        return EXCEPTION_CONTINUE_SEARCH;
    g_NamingSeen.cRaised++;
    if (pRec->NumberParameters == 4 && pRec->ExceptionInformation[0] == 0x1000
        && pRec->ExceptionInformation[2] == GetCurrentThreadId() && pRec->ExceptionInformation[3] == 0)
    {
        g_NamingSeen.strName = (const char *)pRec->ExceptionInformation[1];
        g_NamingSeen.cGoodArgs++;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

namespace {

int RunNamedThread(const char *pszName, int rcExit)
{
    RTTHREAD hThread = NIL_RTTHREAD;
    int rc = RTThreadCreate(&hThread, ReturnUser, (void *)(intptr_t)rcExit, 0, RTTHREADTYPE_DEFAULT,
                            RTTHREADFLAGS_WAITABLE, pszName);
    int rcThread = ERR_INTERNAL_ERROR;
    if (rc == SUCCESS)
        rc = RTThreadWait(hThread, 30000, &rcThread);
    return rc == SUCCESS ? rcThread : rc;
}

} // namespace

// With a debugger present the new thread raises the debugger naming exception;
// when nobody takes it, the thread goes on. A set "being debugged" flag in
// the process environment block is all IsDebuggerPresent looks at.
TEST_F(Thread, DebuggerNamingIsContinuedWithoutDebugger)
{
    BYTE *pfBeingDebugged = &CurrentTeb()->ProcessEnvironmentBlock->BeingDebugged;
    *pfBeingDebugged = 1;
    // The first naming installs the runtime's handler that continues...
    int const rcFirst = RunNamedThread("tstDbgName1", 30);
    // ...and ours goes in front of it to watch the second.
    PVOID pvWatch = AddVectoredExceptionHandler(1, WatchNamingXcpt);
    int const rcSecond = pvWatch ? RunNamedThread("tstDbgName2", 31) : ERR_NO_MEMORY;
    *pfBeingDebugged = 0;
    if (pvWatch)
        RemoveVectoredExceptionHandler(pvWatch);
    EXPECT_EQ(rcFirst, 30);
    EXPECT_EQ(rcSecond, 31);
    EXPECT_EQ(g_NamingSeen.cRaised.load(), 1);
    EXPECT_EQ(g_NamingSeen.cGoodArgs.load(), 1);
    EXPECT_EQ(g_NamingSeen.strName, "tstDbgName2");
}

TEST_F(Thread, SleepAndYield)
{
    EXPECT_EQ(RTThreadSleep(0), SUCCESS);
    EXPECT_EQ(RTThreadSleep(5), SUCCESS);
    // Whether another thread ran is up to the scheduler; the call must return.
    (void)RTThreadYield();
}
