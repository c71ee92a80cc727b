// fontconfig 2.14 loses a few bytes of its parsed configuration on the first font match, which
// no call of ours can free; leak checks in sanitizer builds ignore that library only.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
