// The %R families the installer's messages use: status codes (%Rrc, and the
// runtime's %Rra and %Rrs), and from the type table %RTbool, %RU32, %RU64
// and %RX64 (and the runtime's %RX32 and %RTnthrd). The runtime's other
// families, and the type table's records, which nothing here prints, stay
// out of the executable.
#include <pryx/strformat.h>

namespace {

constexpr RTSTRFMTRTFAMILY g_aFamilies[] = {
    {'T', rtStrFormatRtNumbers},
    {'U', rtStrFormatRtNumbers},
    {'X', rtStrFormatRtNumbers},
    {'r', rtStrFormatRtStatus},
};

} // namespace

extern const RTSTRFMTRTFAMILIES g_RTStrFmtRtFamilies = {g_aFamilies, RT_ELEMENTS(g_aFamilies)};
