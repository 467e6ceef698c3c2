// Stored form of the status table: 64-bit entries whose names and messages
// point into one packed text area. Shared by the table unit, its compile-time
// packer (internal/errpack.h) and the white-box tests.
#pragma once

#include <pryx/err.h>

// One status: name offset (bits 0-16), name length (17-22), message offset
// (23-39), message length (40-47) and the value as signed 16 bits (48-63).
// Offsets and lengths count bytes of the packed area, not of the expanded text.
struct RTSTATUSENTRY
{
    uint64_t u64;
};

inline constexpr uint32_t RTERRTEXT_MAX_AREA = UINT32_C(1) << 17;
inline constexpr uint32_t RTERRTEXT_MAX_NAME = 63;
inline constexpr uint32_t RTERRTEXT_MAX_MSG = 255;

constexpr RTSTATUSENTRY rtErrMakeEntry(int iValue, uint32_t offName, uint32_t cbName,
                                       uint32_t offMsg, uint32_t cbMsg)
{
    return RTSTATUSENTRY{(uint64_t)(offName & 0x1ffff)
                         | (uint64_t)(cbName & 0x3f) << 17
                         | (uint64_t)(offMsg & 0x1ffff) << 23
                         | (uint64_t)(cbMsg & 0xff) << 40
                         | (uint64_t)(uint16_t)iValue << 48};
}

constexpr int rtErrEntryValue(const RTSTATUSENTRY &Entry) { return (int16_t)(uint16_t)(Entry.u64 >> 48); }
constexpr uint32_t rtErrEntryNameOff(const RTSTATUSENTRY &Entry) { return (uint32_t)Entry.u64 & 0x1ffff; }
constexpr uint32_t rtErrEntryNameLen(const RTSTATUSENTRY &Entry) { return (uint32_t)(Entry.u64 >> 17) & 0x3f; }
constexpr uint32_t rtErrEntryMsgOff(const RTSTATUSENTRY &Entry) { return (uint32_t)(Entry.u64 >> 23) & 0x1ffff; }
constexpr uint32_t rtErrEntryMsgLen(const RTSTATUSENTRY &Entry) { return (uint32_t)(Entry.u64 >> 40) & 0xff; }

// The packed text area. A text is a run of byte codes. pauDict has 256 words,
// one per code: length in the top 10 bits, offset into pchArea in the low 22.
// A code whose length is 0 or 1 is the byte itself; any other code expands to
// that many plain bytes at that offset. Code 255 escapes the next byte: an
// ASCII byte is written as is, a UTF-8 sequence is copied whole, a malformed
// one writes "?". A null pauDict means the texts are stored plain.
struct RTERRTEXTAREA
{
    const char     *pchArea;
    uint32_t        cbArea;
    const uint32_t *pauDict;
};

inline constexpr uint8_t RTERRTEXT_ESCAPE = 255;

constexpr uint32_t rtErrMakeWord(uint32_t off, uint32_t cch) { return cch << 22 | (off & 0x3fffff); }
constexpr uint32_t rtErrWordLen(uint32_t uWord) { return uWord >> 22; }
constexpr uint32_t rtErrWordOff(uint32_t uWord) { return uWord & 0x3fffff; }

// Measures the UTF-8 sequence at pch (cbLeft > 0 bytes available). Returns the
// bytes it occupies and sets *pfValid; a malformed sequence occupies its lead
// byte plus the continuation bytes that were acceptable before the fault, so
// that none of them is read again as a code.
constexpr uint32_t rtErrUtf8Seq(const char *pch, uint32_t cbLeft, bool *pfValid)
{
    uint8_t const bLead = (uint8_t)pch[0];
    *pfValid = false;
    if (bLead < 0x80)
    {
        *pfValid = true;
        return 1;
    }
    uint32_t cbSeq = 0;
    uint8_t bMin = 0x80, bMax = 0xbf;
    if (bLead >= 0xc2 && bLead <= 0xdf)
        cbSeq = 2;
    else if (bLead >= 0xe0 && bLead <= 0xef)
    {
        cbSeq = 3;
        if (bLead == 0xe0)
            bMin = 0xa0;          // overlong
        else if (bLead == 0xed)
            bMax = 0x9f;          // surrogates
    }
    else if (bLead >= 0xf0 && bLead <= 0xf4)
    {
        cbSeq = 4;
        if (bLead == 0xf0)
            bMin = 0x90;          // overlong
        else if (bLead == 0xf4)
            bMax = 0x8f;          // above U+10FFFF
    }
    else
        return 1;
    uint32_t i = 1;
    for (; i < cbSeq && i < cbLeft; i++)
    {
        uint8_t const b = (uint8_t)pch[i];
        if (b < bMin || b > bMax)
            return i;
        bMin = 0x80;
        bMax = 0xbf;
    }
    *pfValid = i == cbSeq;
    return i;
}

// Expands the text of cb code bytes at off into fnSink(const char *, size_t),
// handing over runs of literal bytes and whole words in single calls. Returns
// the sum of fnSink's results. A text that leaves the area yields nothing; a
// word that leaves it ends the text. constexpr so that the table unit can
// prove at compile time that every packed text expands to its source.
template <typename FnSink>
constexpr size_t rtErrExpand(const RTERRTEXTAREA &Area, uint32_t off, uint32_t cb, FnSink &&fnSink)
{
    if (off > Area.cbArea || cb > Area.cbArea - off)
        return 0;
    if (!Area.pauDict)
        return cb ? fnSink(Area.pchArea + off, (size_t)cb) : 0;

    size_t cchRet = 0;
    uint32_t const offEnd = off + cb;
    uint32_t offRun = off;
    uint32_t i = off;
    while (i < offEnd)
    {
        uint8_t const bCode = (uint8_t)Area.pchArea[i];
        uint32_t const uWord = Area.pauDict[bCode];
        if (bCode != RTERRTEXT_ESCAPE && rtErrWordLen(uWord) <= 1)
        {
            i++;
            continue;
        }
        if (i > offRun)
            cchRet += fnSink(Area.pchArea + offRun, (size_t)(i - offRun));
        i++;
        if (bCode == RTERRTEXT_ESCAPE)
        {
            if (i >= offEnd)
                return cchRet;
            bool fValid = false;
            uint32_t const cbSeq = rtErrUtf8Seq(Area.pchArea + i, offEnd - i, &fValid);
            cchRet += fValid ? fnSink(Area.pchArea + i, (size_t)cbSeq) : fnSink("?", 1);
            i += cbSeq;
        }
        else
        {
            uint32_t const offWord = rtErrWordOff(uWord);
            uint32_t const cchWord = rtErrWordLen(uWord);
            if (offWord > Area.cbArea || cchWord > Area.cbArea - offWord)
                return cchRet;
            cchRet += fnSink(Area.pchArea + offWord, (size_t)cchWord);
        }
        offRun = i;
    }
    if (i > offRun)
        cchRet += fnSink(Area.pchArea + offRun, (size_t)(i - offRun));
    return cchRet;
}

// Runtime form of rtErrExpand for an output callback of the format engine.
size_t rtErrExpandText(const RTERRTEXTAREA *pArea, uint32_t off, uint32_t cb,
                       RTFMTOUTPUTFN pfnOutput, void *pvArgOutput);

// The status table, sorted by value in ascending order, and its text area.
// Constant data for the life of the process.
const RTSTATUSENTRY *rtErrStatusTable(size_t *pcEntries);
const RTERRTEXTAREA *rtErrStatusTexts(void);
