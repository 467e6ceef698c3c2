// The option parser over a table with every value type, base flag and index
// form, on an argument vector from the input (NUL-separated, each argument in
// a block of its own size). Properties: every call gives the result, the
// value (strings to the byte they point at), the parser state and the order
// of the vector of the reference parser (model-getopt.h), up to the first
// result whose details the rules leave open; every call ends in a documented
// result; every string handed back points into an argument; the walk ends
// within a bound; the vector ends up a permutation of what it was.
#include <pryx/err.h>
#include <pryx/getopt.h>

#include "fuzz-common.h"
#include "model-getopt.h"

#include <algorithm>

namespace {

const RTOPTDEF g_aOptions[] = {
    {"--nothing", 'n', RTOPT_REQ_NOTHING},
    {"--string", 's', RTOPT_REQ_STRING},
    {"--int8", 1000, RTOPT_REQ_INT8},
    {"--uint8", 1001, RTOPT_REQ_UINT8 | RTOPT_FLAG_HEX},
    {"--int16", 1002, RTOPT_REQ_INT16 | RTOPT_FLAG_OCT},
    {"--uint16", 1003, RTOPT_REQ_UINT16 | RTOPT_FLAG_DEC},
    {"--int32", 'i', RTOPT_REQ_INT32},
    {"--uint32", 'u', RTOPT_REQ_UINT32 | RTOPT_FLAG_HEX},
    {"--int64", 1004, RTOPT_REQ_INT64 | RTOPT_FLAG_DEC},
    {"--uint64", 1005, RTOPT_REQ_UINT64},
    {"--ipv4", 1006, RTOPT_REQ_IPV4ADDR},
    {"--cidr", 1007, RTOPT_REQ_IPV4CIDR},
    {"--mac", 1008, RTOPT_REQ_MACADDR},
    {"--uuid", 1009, RTOPT_REQ_UUID},
    {"--onoff", 1010, RTOPT_REQ_BOOL_ONOFF},
    {"--bool", 'b', RTOPT_REQ_BOOL},
    {"--pair32", 1011, RTOPT_REQ_UINT32_PAIR},
    {"--pair64", 1012, RTOPT_REQ_UINT64_PAIR | RTOPT_FLAG_HEX},
    {"--opair32", 1013, RTOPT_REQ_UINT32_OPTIONAL_PAIR | RTOPT_FLAG_OCT},
    {"--opair64", 1014, RTOPT_REQ_UINT64_OPTIONAL_PAIR},
    {"--disk", 'd', RTOPT_REQ_UINT32 | RTOPT_FLAG_INDEX},
    {"--port", 1015, RTOPT_REQ_STRING | RTOPT_FLAG_INDEX | RTOPT_FLAG_INDEX_DEF_1 | RTOPT_FLAG_INDEX_DASH},
    {"--Case", 1016, RTOPT_REQ_NOTHING | RTOPT_FLAG_ICASE},
    {"--Zap", 1018, RTOPT_REQ_STRING | RTOPT_FLAG_ICASE},
    {"/path", 'p', RTOPT_REQ_STRING},
    {"/?", '?', RTOPT_REQ_NOTHING},
    {nullptr, 'x', RTOPT_REQ_NOTHING},
    {nullptr, 'y', RTOPT_REQ_INT32},
    // A bad definition: a base flag on a type that takes none.
    {"--bad", 1017, RTOPT_REQ_STRING | RTOPT_FLAG_HEX},
};

// Types requested from RTGetOptNextValue, ordinary ones mixed with odd values such as 0 and a
// string type with its top bit set. The caller accepts ERR_INVALID_PARAMETER for this call alone.
const uint32_t g_afNextValue[] = {
    RTOPT_REQ_STRING, RTOPT_REQ_INT8, RTOPT_REQ_UINT64 | RTOPT_FLAG_HEX, RTOPT_REQ_IPV4CIDR, RTOPT_REQ_UUID,
    RTOPT_REQ_BOOL, RTOPT_REQ_UINT32_OPTIONAL_PAIR, RTOPT_REQ_MACADDR, 0, RTOPT_REQ_NOTHING, 12,
    RTOPT_REQ_STRING | 0x80000000u,
};

bool IsDocumentedResult(int rc)
{
    if (rc > 0)
    {
        if (rc == INF_GETOPT_NOT_OPTION)
            return true;
        // A linear search by return value; entries without a long name count too.
        for (const RTOPTDEF &Def : g_aOptions)
            if (Def.iShort == rc)
                return true;
        return rc == 'h' || rc == 'V';   // the built-in --help and --version
    }
    return rc == 0 || rc == ERR_GETOPT_UNKNOWN_OPTION || rc == ERR_GETOPT_REQUIRED_ARGUMENT_MISSING
        || rc == ERR_GETOPT_INVALID_ARGUMENT_FORMAT || rc == ERR_GETOPT_INDEX_MISSING || rc == ERR_INTERNAL_ERROR
        || rc == ERR_INVALID_UTF8 || rc == ERR_SURROGATE_CODE_POINT || rc == ERR_NONCHARACTER_CODE_POINT;
}

bool PointsIntoArgs(const char *psz, const std::vector<std::unique_ptr<char[]>> &blocks,
                    const std::vector<size_t> &sizes)
{
    // The sizes include the terminator, so a pointer to an empty string at the end of an argument
    // still counts as inside, while one past the block does not.
    for (size_t i = 0; i < blocks.size(); i++)
        if (psz >= blocks[i].get() && psz < blocks[i].get() + sizes[i])
            return true;
    return false;
}

// The vector and the call, for a result that differs from the model's.
void DumpCall(const std::vector<std::string> &strs, unsigned iCall, const char *pszWhat, uint32_t fInit)
{
    fprintf(stderr, "init flags %#x, call %u (%s), arguments:", fInit, iCall, pszWhat);
    for (const std::string &s : strs)
        fprintf(stderr, " \"%s\"", FuzzEscape(s).c_str());
    fprintf(stderr, "\n");
}

// The value of a successful result, as the model says.
void CheckValue(int rc, const RTOPTVALUE &Value, const ModelOptValue &Ref,
                const std::vector<std::unique_ptr<char[]>> &blocks, uint32_t fType)
{
    if (rc == INF_GETOPT_NOT_OPTION || rc == ERR_GETOPT_UNKNOWN_OPTION)
    {
        FUZZ_CHECK(Value.psz == blocks[(size_t)Ref.iStrArg].get() + Ref.offStr);
        return;
    }
    if (rc == 0)
        return;
    if (rc < 0)
    {
        if (Ref.pDef)
            FUZZ_CHECK(Value.pDef == Ref.pDef);
        return;
    }
    switch (fType & RTOPT_REQ_MASK)
    {
        case RTOPT_REQ_NOTHING:
            if (Ref.pDef)
                FUZZ_CHECK(Value.pDef == Ref.pDef);
            else
                FUZZ_CHECK(Value.pDef && strcmp(Value.pDef->pszLong, Ref.pszBuiltin) == 0);
            break;
        case RTOPT_REQ_STRING:
            FUZZ_CHECK(Value.psz == blocks[(size_t)Ref.iStrArg].get() + Ref.offStr);
            break;
        case RTOPT_REQ_INT8: FUZZ_CHECK_INT((int8_t)Ref.u64, Value.i8); break;
        case RTOPT_REQ_UINT8: FUZZ_CHECK_INT((uint8_t)Ref.u64, Value.u8); break;
        case RTOPT_REQ_INT16: FUZZ_CHECK_INT((int16_t)Ref.u64, Value.i16); break;
        case RTOPT_REQ_UINT16: FUZZ_CHECK_INT((uint16_t)Ref.u64, Value.u16); break;
        case RTOPT_REQ_INT32: FUZZ_CHECK_INT((int32_t)Ref.u64, Value.i32); break;
        case RTOPT_REQ_UINT32: FUZZ_CHECK_INT((uint32_t)Ref.u64, Value.u32); break;
        case RTOPT_REQ_INT64:
        case RTOPT_REQ_UINT64: FUZZ_CHECK(Value.u64 == Ref.u64); break;
        case RTOPT_REQ_BOOL_ONOFF:
        case RTOPT_REQ_BOOL: FUZZ_CHECK(Value.f == (Ref.u64 != 0)); break;
        case RTOPT_REQ_UINT32_PAIR:
        case RTOPT_REQ_UINT32_OPTIONAL_PAIR:
            FUZZ_CHECK(Value.PairU32.uFirst == Ref.u64 && Value.PairU32.uSecond == Ref.u64Second);
            break;
        case RTOPT_REQ_UINT64_PAIR:
        case RTOPT_REQ_UINT64_OPTIONAL_PAIR:
            FUZZ_CHECK(Value.PairU64.uFirst == Ref.u64 && Value.PairU64.uSecond == Ref.u64Second);
            break;
        default:
            break;
    }
}

// The parser state and the vector's order, as the model says.
void CheckState(const RTOPTSTATE &State, const ModelGetOpt &Ref, const std::vector<std::unique_ptr<char[]>> &blocks,
                const std::vector<char *> &argv)
{
    FUZZ_CHECK_INT(Ref.iNext, State.iNext);
    FUZZ_CHECK_INT(Ref.cSetAside, State.cNonOptions);
    FUZZ_CHECK_INT(Ref.uIndex, State.uIndex);
    if (Ref.pszLastBuiltin)
        FUZZ_CHECK(State.pDef && strcmp(State.pDef->pszLong, Ref.pszLastBuiltin) == 0);
    else
        FUZZ_CHECK(State.pDef == Ref.pLastDef);
    if (Ref.iBundleArg < 0)
        FUZZ_CHECK(!State.pszNextShort);
    else
        FUZZ_CHECK(State.pszNextShort == blocks[(size_t)Ref.iBundleArg].get() + Ref.offBundle);
    for (size_t i = 0; i < Ref.order.size(); i++)
        FUZZ_CHECK(argv[i] == blocks[(size_t)Ref.order[i]].get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pb, size_t cb)
{
    if (cb < 2)
        return 0;
    uint32_t const fInit = pb[0] & 3;
    uint8_t const bNextValue = pb[1];
    std::vector<std::string> strs = FuzzSplitAtNul(pb + 2, cb - 2, 64);
    strs.insert(strs.begin(), "prog");

    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<size_t> sizes;
    std::vector<char *> argv;
    for (const std::string &s : strs)
    {
        blocks.push_back(FuzzExactString(s));
        sizes.push_back(s.size() + 1);
        argv.push_back(blocks.back().get());
    }
    std::vector<char *> const argvBefore = argv;
    argv.push_back(nullptr);

    RTOPTSTATE State;
    int rc = RTGetOptInit(&State, (int)strs.size(), argv.data(), g_aOptions, RT_ELEMENTS(g_aOptions), 1, fInit);
    FUZZ_CHECK(rc == SUCCESS);
    ModelGetOpt Ref = {&strs, {}, g_aOptions, RT_ELEMENTS(g_aOptions), fInit, 1};
    for (int i = 0; i < (int)strs.size(); i++)
        Ref.order.push_back(i);
    bool fCompare = true;
    // Each call takes at least one argument or one letter of a short group.
    size_t cLimit = 2;
    for (const std::string &s : strs)
        cLimit += s.size() + 1;
    unsigned iCall = 0;
    for (;; iCall++)
    {
        FUZZ_CHECK(iCall < cLimit);
        RTOPTVALUE Value;
        rc = RTGetOpt(&State, &Value);
        FUZZ_CHECK(IsDocumentedResult(rc));
        if (fCompare)
        {
            ModelOptValue RefValue;
            int const rcRef = ModelGetOptNext(Ref, &RefValue);
            fCompare = rcRef != kModelUnchecked;
            if (fCompare)
            {
                if (rcRef != rc)
                    DumpCall(strs, iCall, "RTGetOpt", fInit);
                FUZZ_CHECK_INT(rcRef, rc);
                CheckValue(rc, Value, RefValue, blocks, RefValue.pDef ? RefValue.pDef->fFlags : 0);
                if (rc >= 0)
                    CheckState(State, Ref, blocks, argv);
            }
        }
        if (rc == 0)
            break;
        if (rc == INF_GETOPT_NOT_OPTION || rc == ERR_GETOPT_UNKNOWN_OPTION)
            FUZZ_CHECK(PointsIntoArgs(Value.psz, blocks, sizes));
        else if (rc == ERR_GETOPT_INVALID_ARGUMENT_FORMAT)
            FUZZ_CHECK(!Value.BadValue.pszValue || PointsIntoArgs(Value.BadValue.pszValue, blocks, sizes));
        else if (rc == 's' || rc == 'p' || rc == 1015)
            FUZZ_CHECK(PointsIntoArgs(Value.psz, blocks, sizes));
        if (rc < 0)
            break;
        if (rc > 0 && rc != INF_GETOPT_NOT_OPTION && ((bNextValue >> (iCall & 7)) & 1))
        {
            uint32_t const fNext = g_afNextValue[(bNextValue + iCall) % RT_ELEMENTS(g_afNextValue)];
            rc = RTGetOptNextValue(&State, &Value, fNext);
            FUZZ_CHECK(rc == SUCCESS || rc == ERR_INVALID_PARAMETER || IsDocumentedResult(rc));
            if (fCompare)
            {
                ModelOptValue RefValue;
                int const rcRef = ModelGetOptNextValue(Ref, fNext, &RefValue);
                fCompare = rcRef != kModelUnchecked;
                if (fCompare)
                {
                    if (rcRef != rc)
                        DumpCall(strs, iCall, "RTGetOptNextValue", fNext);
                    FUZZ_CHECK_INT(rcRef, rc);
                    CheckValue(rc, Value, RefValue, blocks, fNext);
                    if (rc >= 0)
                        CheckState(State, Ref, blocks, argv);
                }
            }
            if (rc == SUCCESS && (fNext & RTOPT_REQ_MASK) == RTOPT_REQ_STRING)
                FUZZ_CHECK(PointsIntoArgs(Value.psz, blocks, sizes));
            if (rc < 0)
                break;
        }
    }

    std::vector<char *> after(argv.begin(), argv.end() - 1);
    std::vector<char *> before = argvBefore;
    std::sort(after.begin(), after.end());
    std::sort(before.begin(), before.end());
    FUZZ_CHECK(after == before);
    FUZZ_CHECK(argv.back() == nullptr);
    return 0;
}
