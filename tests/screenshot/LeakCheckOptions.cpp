// The GL driver, SDL and the desktop bus keep allocations until the process ends and unload
// before a suppression could name them, so a leak report from this program would be theirs.
// Our own render code frees through owners; the headless suites keep leak checks on.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
