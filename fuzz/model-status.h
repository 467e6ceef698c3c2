// The documented status conversions as plain tables: Windows error codes and
// NT status values to status codes (anything else ERR_UNRESOLVED_ERROR), and
// the names of the status codes this system uses.
#pragma once

#include <pryx/err.h>

#include <stdint.h>

struct ModelWinErr
{
    uint32_t uCode;
    int rc;
};

inline constexpr ModelWinErr g_aModelWinErrs[] = {
    {87, -2}, {160, -2}, {1004, -2}, {10022, -2},
    {6, -4}, {130, -4}, {10009, -4},
    {487, -6}, {998, -6}, {10014, -6},
    {8, -8}, {14, -8}, {1450, -8},
    {1056, -9}, {4390, -19}, {1, -36}, {50, -37},
    {5, -38}, {10013, -38},
    {995, -39}, {10004, -39},
    {121, -40}, {258, -40}, {1053, -40}, {1121, -40}, {1460, -40}, {10060, -40},
    {111, -41}, {122, -41},
    {164, -43}, {89, -44}, {10067, -44}, {156, -45}, {205, -45}, {162, -46}, {209, -47}, {1705, -49},
    {10035, -52}, {11002, -52}, {1113, -58}, {1223, -70}, {1060, -78}, {1168, -78},
    {1272, -89}, {1326, -89}, {1788, -89}, {1789, -89},
    {110, -101}, {2, -102}, {3, -103},
    {123, -104}, {161, -104}, {1200, -104},
    {80, -105}, {183, -105}, {4, -106}, {10024, -106},
    {25, -107}, {131, -108}, {132, -109}, {38, -110}, {30, -111}, {29, -112}, {19, -113},
    {32, -114}, {1224, -114}, {167, -115}, {33, -116}, {82, -117}, {16, -118}, {10066, -118}, {17, -119},
    {206, -120}, {10063, -120}, {1005, -122}, {158, -123}, {145, -125}, {267, -126}, {15, -151},
    {39, -152}, {112, -152}, {10069, -152}, {108, -154}, {26, -155}, {10062, -156},
    {18, -201}, {113, -202}, {1359, -225},
    {20, -251}, {21, -252}, {22, -253}, {23, -254}, {24, -255}, {27, -256}, {31, -257},
    {535, -300}, {536, -300}, {109, -301}, {230, -302}, {231, -303}, {232, -304}, {1812, -304},
    {233, -305}, {234, -306}, {100, -351}, {101, -352}, {102, -353}, {103, -354},
    {288, -355}, {298, -357}, {105, -361}, {187, -362},
    {51, -400}, {52, -400}, {57, -400}, {58, -400}, {59, -400}, {60, -400}, {65, -400}, {66, -400},
    {70, -400}, {71, -400}, {72, -400}, {85, -400}, {86, -400}, {88, -400},
    {54, -401}, {56, -401}, {68, -401}, {69, -401}, {84, -401},
    {53, -402}, {64, -402}, {11001, -402}, {55, -403}, {67, -403}, {61, -404}, {62, -404}, {63, -404},
    {11004, -449}, {10106, -468}, {191, -600}, {193, -608}, {1392, -608}, {127, -609}, {126, -610},
    {577, -619}, {203, -750},
    {1325, -22405}, {1327, -22405}, {1330, -22405}, {1331, -22405}, {1314, -22410}, {740, -22419},
    {4551, -22430}, {0x80090008u, -23502},
};

inline int ModelConvertFromWinError(uint32_t uCode)
{
    if (uCode == 0)
        return SUCCESS;
    if ((uCode >= 10036 && uCode <= 10059) || uCode == 10061 || uCode == 10064 || uCode == 10065)
        return -(int)(uCode - 9600);
    for (const ModelWinErr &E : g_aModelWinErrs)
        if (E.uCode == uCode)
            return E.rc;
    return ERR_UNRESOLVED_ERROR;
}

// NT statuses from uFirst to uLast give rc.
struct ModelNtStatus
{
    uint32_t uFirst, uLast;
    int rc;
};

inline constexpr ModelNtStatus g_aModelNtStatuses[] = {
    {0, 0, 0},
    {0x000000c0, 0x000000c0, -39}, {0x00000101, 0x00000101, -39},
    {0x80000002, 0x80000002, -6}, {0xc0000005, 0xc0000005, -6},
    {0x80000006, 0x80000006, -201}, {0x8000001a, 0x8000001a, -201},
    {0xc0000003, 0xc0000003, -36},
    {0xc0000008, 0xc0000008, -4},
    {0xc000000d, 0xc000000d, -2}, {0xc00000ef, 0xc00000fa, -2},
    {0xc000000e, 0xc000000f, -102}, {0xc0000034, 0xc0000034, -102},
    {0xc0000010, 0xc0000010, -253},
    {0xc0000013, 0xc0000013, -165},
    {0xc0000017, 0xc0000017, -8},
    {0xc0000022, 0xc0000022, -38},
    {0xc0000024, 0xc0000024, -141},
    {0xc0000033, 0xc0000033, -104}, {0xc0000039, 0xc0000039, -104}, {0xc000003b, 0xc000003b, -104},
    {0xc000003a, 0xc000003a, -103},
    {0xc0000043, 0xc0000043, -114},
    {0xc000006d, 0xc000006d, -89},
    {0xc00000ba, 0xc00000ba, -127},
    {0xc00000be, 0xc00000be, -403},
    {0xc00000c4, 0xc00000c4, -400},
    {0xc00000e5, 0xc00000e5, -225},
    {0xc0000101, 0xc0000101, -125},
    {0xc0000103, 0xc0000103, -126},
    {0xc0000190, 0xc0000190, -3775},
    {0xc0000280, 0xc0000280, -156},
    {0xc0000428, 0xc0000428, -619},
};

inline int ModelConvertFromNtStatus(int32_t iStatus)
{
    for (const ModelNtStatus &E : g_aModelNtStatuses)
        if ((uint32_t)iStatus >= E.uFirst && (uint32_t)iStatus <= E.uLast)
            return E.rc;
    return ERR_UNRESOLVED_ERROR;
}

struct ModelStatusName
{
    int rc;
    const char *pszName;
};

inline constexpr ModelStatusName g_aModelStatusNames[] = {
    {0, "SUCCESS"}, {28, "INF_ALREADY_INITIALIZED"}, {55, "WRN_NUMBER_TOO_BIG"}, {57, "WRN_NEGATIVE_UNSIGNED"},
    {76, "WRN_TRAILING_CHARS"}, {77, "WRN_TRAILING_SPACES"}, {828, "INF_GETOPT_NOT_OPTION"},
    {-2, "ERR_INVALID_PARAMETER"}, {-4, "ERR_INVALID_HANDLE"}, {-6, "ERR_INVALID_POINTER"}, {-8, "ERR_NO_MEMORY"},
    {-12, "ERR_NOT_AVAILABLE"}, {-13, "ERR_INVALID_FLAGS"}, {-20, "ERR_NO_TMP_MEMORY"}, {-21, "ERR_INVALID_FMODE"},
    {-22, "ERR_WRONG_ORDER"}, {-23, "ERR_NO_TLS_FOR_SELF"}, {-24, "ERR_FAILED_TO_SET_SELF_TLS"},
    {-29, "ERR_THREAD_IS_DEAD"}, {-30, "ERR_THREAD_NOT_WAITABLE"}, {-35, "ERR_UNRESOLVED_ERROR"},
    {-36, "ERR_NOT_IMPLEMENTED"}, {-37, "ERR_NOT_SUPPORTED"}, {-38, "ERR_ACCESS_DENIED"}, {-39, "ERR_INTERRUPTED"},
    {-40, "ERR_TIMEOUT"}, {-41, "ERR_BUFFER_OVERFLOW"}, {-48, "ERR_MISMATCH"}, {-51, "ERR_THREAD_RUNNING"},
    {-53, "ERR_PARSE_ERROR"}, {-56, "ERR_NO_DIGITS"}, {-59, "ERR_NONCHARACTER_CODE_POINT"},
    {-60, "ERR_SURROGATE_CODE_POINT"}, {-61, "ERR_INVALID_UTF8"}, {-62, "ERR_INVALID_UTF16"},
    {-63, "ERR_CODE_POINT_TOO_BIG"}, {-64, "ERR_NO_UTF8_MEMORY"}, {-65, "ERR_NO_STR_MEMORY"},
    {-66, "ERR_NO_CODE_POINT_MEMORY"}, {-76, "ERR_TRAILING_CHARS"}, {-77, "ERR_TRAILING_SPACES"},
    {-83, "ERR_END_OF_STRING"}, {-102, "ERR_FILE_NOT_FOUND"}, {-103, "ERR_PATH_NOT_FOUND"},
    {-104, "ERR_INVALID_NAME"}, {-105, "ERR_ALREADY_EXISTS"}, {-106, "ERR_TOO_MANY_OPEN_FILES"}, {-110, "ERR_EOF"},
    {-112, "ERR_WRITE_ERROR"}, {-114, "ERR_SHARING_VIOLATION"}, {-120, "ERR_FILENAME_TOO_LONG"},
    {-125, "ERR_DIR_NOT_EMPTY"}, {-126, "ERR_NOT_A_DIRECTORY"}, {-127, "ERR_IS_A_DIRECTORY"},
    {-128, "ERR_FILE_TOO_BIG"}, {-141, "ERR_TYPE_MISMATCH"}, {-142, "ERR_PATH_NO_ROOT_SLASH"},
    {-145, "ERR_PATH_ZERO_LENGTH"}, {-152, "ERR_DISK_FULL"}, {-160, "ERR_IS_A_SYMLINK"},
    {-165, "ERR_MEDIA_NOT_PRESENT"}, {-201, "ERR_NO_MORE_FILES"}, {-225, "ERR_INTERNAL_ERROR"},
    {-226, "ERR_INTERNAL_ERROR_2"}, {-227, "ERR_INTERNAL_ERROR_3"}, {-228, "ERR_INTERNAL_ERROR_4"},
    {-229, "ERR_INTERNAL_ERROR_5"}, {-253, "ERR_INVALID_FUNCTION"}, {-257, "ERR_GENERAL_FAILURE"},
    {-304, "ERR_NO_DATA"}, {-355, "ERR_NOT_OWNER"}, {-360, "ERR_SEM_BUSY"}, {-361, "ERR_SEM_OWNER_DIED"},
    {-363, "ERR_SEM_DESTROYED"}, {-364, "ERR_SEM_NESTED"}, {-610, "ERR_MODULE_NOT_FOUND"},
    {-750, "ERR_ENV_VAR_NOT_FOUND"}, {-752, "ERR_ENV_INVALID_VAR_NAME"}, {-825, "ERR_GETOPT_UNKNOWN_OPTION"},
    {-826, "ERR_GETOPT_REQUIRED_ARGUMENT_MISSING"}, {-827, "ERR_GETOPT_INVALID_ARGUMENT_FORMAT"},
    {-829, "ERR_GETOPT_INDEX_MISSING"}, {-22401, "ERR_BUFFER_UNDERFLOW"},
};
