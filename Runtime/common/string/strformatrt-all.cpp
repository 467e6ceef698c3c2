// Every %R family: what a program formats with unless it names its own
// (see g_RTStrFmtRtFamilies). Nothing else lives in this unit, so that a
// program's own definition keeps it out of the link.
#include <pryx/strformat.h>

namespace {

constexpr RTSTRFMTRTFAMILY g_aAllFamilies[] = {
    {'A', rtStrFormatRtCpuReg}, {'C', rtStrFormatRtTypes},   {'D', rtStrFormatRtTime},
    {'G', rtStrFormatRtTypes},  {'H', rtStrFormatRtTypes},   {'I', rtStrFormatRtTypes},
    {'K', rtStrFormatRtTypes},  {'M', rtStrFormatRtEscaped}, {'R', rtStrFormatRtTypes},
    {'T', rtStrFormatRtTypes},  {'U', rtStrFormatRtTypes},   {'X', rtStrFormatRtTypes},
    {'b', rtStrFormatRtNames},  {'f', rtStrFormatRtFunction}, {'h', rtStrFormatRtHex},
    {'r', rtStrFormatRtStatus}, {'w', rtStrFormatRtWinError},
};

} // namespace

extern const RTSTRFMTRTFAMILIES g_RTStrFmtRtFamilies = {g_aAllFamilies, RT_ELEMENTS(g_aAllFamilies)};
