/*
 * Enters the program by handing control to app_main, which never returns.
 */
#include "startup/app_main.h"

int main() { kalmora::app_main(); }
