// fontconfig keeps a few bytes of its parsed configuration after the first font match, which
// nothing of ours can free; leak checks in sanitizer builds ignore that library only.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
