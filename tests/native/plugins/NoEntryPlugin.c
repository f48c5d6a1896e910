/* A shared object without the entry point. */
__attribute__((visibility("default"))) int notTheEntryPoint(void) {
    return 0;
}
