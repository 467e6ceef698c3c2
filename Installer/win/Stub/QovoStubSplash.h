// The splash screen of interactive runs: the product picture, centred and
// borderless, with a dot circling below its middle, on a thread of its own.
#pragma once

struct SplashScreen;

// Starts the splash thread and waits at most 5000 ms for its window.
// Returns null when there is no splash screen for this run.
SplashScreen *StartSplash();

// Ends the splash thread (waiting at most 5000 ms) and frees the record.
void StopSplash(SplashScreen *pSplash);
