// A reference of the Windows NT wildcard rules for directory filters, as a
// plain backtracking matcher over upper-cased code points:
//   '*'  any run of characters;
//   '?'  exactly one character;
//   '<'  (DOS_STAR) any run of characters that does not take the name's
//        last '.';
//   '>'  (DOS_QM) one character; at a '.' or at the end of the name the
//        whole run of '>' matches nothing;
//   '"'  (DOS_DOT) a '.', or nothing at the end of the name;
// anything else itself.
#pragma once

#include <pryx/string.h>

#include <stddef.h>

inline bool ModelDirMatch(const RTUNICP *pF, size_t cF, const RTUNICP *pN, size_t cN)
{
    if (!cF)
        return !cN;
    switch (pF[0])
    {
        case '*':
            for (size_t i = 0; i <= cN; i++)
                if (ModelDirMatch(pF + 1, cF - 1, pN + i, cN - i))
                    return true;
            return false;
        case '<':
        {
            size_t offLastDot = cN;
            for (size_t i = 0; i < cN; i++)
                if (pN[i] == '.')
                    offLastDot = i;
            for (size_t i = 0; i <= cN && i <= offLastDot; i++)
                if (ModelDirMatch(pF + 1, cF - 1, pN + i, cN - i))
                    return true;
            return false;
        }
        case '>':
            if (!cN || pN[0] == '.')
            {
                size_t cQm = 0;
                while (cQm < cF && pF[cQm] == '>')
                    cQm++;
                return ModelDirMatch(pF + cQm, cF - cQm, pN, cN);
            }
            return ModelDirMatch(pF + 1, cF - 1, pN + 1, cN - 1);
        case '"':
            if (!cN)
                return ModelDirMatch(pF + 1, cF - 1, pN, cN);
            return pN[0] == '.' && ModelDirMatch(pF + 1, cF - 1, pN + 1, cN - 1);
        case '?':
            return cN && ModelDirMatch(pF + 1, cF - 1, pN + 1, cN - 1);
        default:
            return cN && pF[0] == pN[0] && ModelDirMatch(pF + 1, cF - 1, pN + 1, cN - 1);
    }
}
