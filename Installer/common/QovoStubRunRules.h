// The exit-code rules of a run: how the results of several packages make
// one, and what the process exits with.
#pragma once

// Whether the next package gets its turn after the results so far: while
// none failed (0 or 3010).
bool NextPackageGetsItsTurn(int rcSoFar);

// The results so far with one more package's result r: a success keeps what
// there was (a 3010 stays through later successes), anything else replaces
// it.
int CombinePackageResult(int rcSoFar, int r);

// What the process exits with after a run that ended with rc: 3010 becomes 0
// when the caller handles reboots itself (--ignore-reboot).
int RunExitCode(int rc, bool fIgnoreReboot);
