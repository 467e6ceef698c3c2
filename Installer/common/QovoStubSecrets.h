// Property values that stay out of the installer's own log: those of the
// properties that the command line hides (--hide-prop) or that a package
// lists in MsiHiddenProperties. They are collected once from the MSI
// parameter text and masked in every line before it is written.
#pragma once

#include "QovoStub.h"

#include <pryx/types.h>

// What stands in the log for a hidden value.
inline constexpr char QOVO_SECRET_MASK[] = "********";

// The values found, each NUL-terminated, one after another in achValues.
// Every value is no longer than the parameter text it comes from, so the
// values of one parameter text always fit.
struct SecretList
{
    char achValues[QOVO_MSI_PARAMS_MAX];
    size_t cbUsed;    // bytes of achValues in use, terminators included
    size_t cValues;
};

// Fills *pList with every non-empty value that pszParameters (the MSI
// parameter text in the Windows Installer's property syntax: NAME=VALUE or
// NAME="VA ""L"" UE", separated by blanks; other words are skipped) gives to
// a property named in pszNames (names separated by blanks, as --hide-prop
// collects them; may be empty) or in papszNames (a null-terminated array;
// null for none). Names match as the Windows Installer matches them: whole
// and case-sensitive. The same value is kept once.
void CollectSecrets(SecretList *pList, const char *pszParameters, const char *pszNames,
                    const char *const *papszNames);

// A copy of pszText in a new string (release with RTStrRelease) in
// *ppszMasked, with every occurrence of a value of pList replaced by
// QOVO_SECRET_MASK, in each form the value takes in a log line: as given;
// with its double quotes doubled (the MSI parameter text); and as it stands
// in a raw command line by the Microsoft quoting rules (each double quote
// as \" with the backslashes before it doubled, and the doubled forms of an
// --msiparams text typed in quotes: """" and \"\"). Where values overlap
// the longest match is masked. Returns the length in bytes, or -1 when
// memory runs out (*ppszMasked null).
ptrdiff_t MaskSecrets(SecretList const *pList, const char *pszText, char **ppszMasked);
