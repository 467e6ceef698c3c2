// Exit handlers of the executable; filled in with the process start-up.
