# One small, realistic fault per target, in the code that target checks:
#   pryx_fuzz_seed(<target> <source file> <text> <text with the fault>)
# tools/fuzz.sh --seeded builds them (-DPRYX_FUZZ_SEEDED=ON) and checks that
# each target finds its own within the smoke time.

# A surrogate in a 3-byte sequence reported as plain invalid UTF-8.
pryx_fuzz_seed(utf8 Runtime/common/string/utf-8.cpp
  "return ERR_SURROGATE_CODE_POINT;"
  "return ERR_INVALID_UTF8;")

# Zero padding limited by the room alone, the prefix not counted: a wide
# zero-padded number with a sign or "0x" gets that many zeros too many.
pryx_fuzz_seed(fmtnumber Runtime/common/string/strformatnum.cpp
  "Pad.cchZeros = rtStrFmtClamp(cchPad, cchRoom - cchPrefix);"
  "Pad.cchZeros = rtStrFmtClamp(cchPad, cchRoom);")

# DOS_STAR stopping at the name's first dot instead of its last.
pryx_fuzz_seed(dirfilter Runtime/r3/dir.cpp
  "for (size_t i = cName; i-- > 0;)"
  "for (size_t i = 0; i < cName; i++)")

# The last Winsock code of the offset rule left out (10065 then unresolved).
pryx_fuzz_seed(status Runtime/common/err/RTErrConvertFromWin32.cpp
  "uCode == 10064 || uCode == 10065"
  "uCode == 10064")

# Microsoft style: a doubled quote inside quotes also ends the quoted part
# (the older runtimes' rule).
pryx_fuzz_seed(argv Runtime/common/misc/getoptargv.cpp
  "            else if (*pSplit->pszSrc == '\"')
            {
                *pSplit->pszDst++ = '\"';"
  "            else if (*pSplit->pszSrc == '\"')
            {
                fInQuotes = false;
                *pSplit->pszDst++ = '\"';")

# Case folding of long names one letter short at the end of the alphabet.
pryx_fuzz_seed(getopt Runtime/common/misc/getopt.cpp
  "uc >= 'A' && uc <= 'Z' ?"
  "uc >= 'A' && uc < 'Z' ?")

# The room for a property one byte short: a property that just fits is
# refused.
pryx_fuzz_seed(cmdline Installer/common/QovoStubCmdLine.cpp
  "sizeof(pSettings->msiParameters) - cchUsed;"
  "sizeof(pSettings->msiParameters) - cchUsed - 1;")

# A negative width from the argument list made positive without left
# justification.
pryx_fuzz_seed(strformat Runtime/common/string/strformat.cpp
  "            fFlags |= RTFMT_LEFT;
            cchWidth = cchWidth == INT32_MIN ? INT32_MAX : -cchWidth;"
  "            cchWidth = cchWidth == INT32_MIN ? INT32_MAX : -cchWidth;")
