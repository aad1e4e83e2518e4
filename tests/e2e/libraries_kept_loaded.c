/* Preloaded into the application in the fault suite's leak-checking runs: a
   library that is closed stays loaded until the process ends.

   Mesa's GL driver is unloaded when the display closes, before the leak check
   at exit. What the driver still holds in its globals then looks leaked, and
   its frames have lost their names, so no suppression could name them. Kept
   loaded, its globals are scanned like every other library's. */

int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
